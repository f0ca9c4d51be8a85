#include "ui/modules/lua_editor/lua_editor.h"

#include "ui/modules/lua_editor/lua_lexer.h"
#include "ui/skin/code_themes.h"
#include "ui/skin/skin_manager.h"

#include <QPalette>
#include <QTimer>

namespace {

// Scintilla's own colour encoding: red in the low byte.
long scintilla_color(const QColor &c)
{
    return long(c.red()) | (long(c.green()) << 8) | (long(c.blue()) << 16);
}

constexpr int FOLD_MARKERS[] = {
    QsciScintillaBase::SC_MARKNUM_FOLDER,        QsciScintillaBase::SC_MARKNUM_FOLDEROPEN,
    QsciScintillaBase::SC_MARKNUM_FOLDERSUB,     QsciScintillaBase::SC_MARKNUM_FOLDERTAIL,
    QsciScintillaBase::SC_MARKNUM_FOLDEREND,     QsciScintillaBase::SC_MARKNUM_FOLDEROPENMID,
    QsciScintillaBase::SC_MARKNUM_FOLDERMIDTAIL,
};

constexpr int LAST_STYLE = 255;

} // namespace

void LuaEditor::apply_theme()
{
    const CodeTheme theme = code_theme_manager().current_theme();
    const QFont code_font = get_font(QStringLiteral("code"));
    setFont(code_font);

    const QColor fold_fg(theme.is_dark ? QStringLiteral("#c0c0c0") : QStringLiteral("#505050"));
    const QColor fold_bg(theme.is_dark ? QStringLiteral("#404040") : QStringLiteral("#d0d0d0"));

    // Installing the lexer again makes the component reload its styles.
    m_lexer->apply_theme(theme, code_font);
    setLexer(m_lexer);

    set_style_backgrounds();
    setCaretLineBackgroundColor(QColor(theme.line_highlight));
    apply_margin_and_brace_colors();
    for (const int marker : FOLD_MARKERS) {
        setMarkerForegroundColor(fold_fg, marker);
        setMarkerBackgroundColor(fold_bg, marker);
    }
    setMarkerBackgroundColor(get_qcolor(QStringLiteral("marker_selection")), BOOKMARK_MARKER);
    setMarkerForegroundColor(get_qcolor(QStringLiteral("marker_selection")), BOOKMARK_MARKER);
    setCaretForegroundColor(QColor(theme.foreground));
    setSelectionBackgroundColor(QColor(theme.selection));
    setMarginsFont(code_font);
    // The line-number margin follows the font's width.
    m_margin_digits = 0;
    fit_line_number_margin();
    // The frame round the text (the corner between the scroll bars) takes the paper as well. A
    // palette does that; a style sheet of the editor's own would restyle it and all its children,
    // which costs more than the rest of an editor's set-up. The frame is off (NoFrame).
    QPalette frame = palette();
    frame.setColor(QPalette::Window, QColor(theme.background));
    frame.setColor(QPalette::Base, QColor(theme.background));
    setPalette(frame);
    restyle();

    // Settings made while the component was still applying the lexer can be overridden by it;
    // a second pass once the event loop has run makes the paper stick.
    QTimer::singleShot(10, this, [this] {
        set_style_backgrounds();
        // The backgrounds above include the margin and brace styles; give theirs back.
        apply_margin_and_brace_colors();
        restyle();
        viewport()->update();
    });
}

// As wide as "00000" and a little room, and wider once the line numbers have more digits.
void LuaEditor::fit_line_number_margin()
{
    int digits = 1;
    for (int n = lines(); n >= 10; n /= 10)
        ++digits;
    digits = qMax(MIN_LINE_NUMBER_DIGITS, digits);
    if (digits == m_margin_digits)
        return;
    m_margin_digits = digits;
    // The component draws the number right-aligned with a little room on its right: half a digit
    // on either side keeps the first digit from touching the edge.
    const QByteArray zeros(digits + 1, '0');
    setMarginWidth(0, int(SendScintilla(SCI_TEXTWIDTH, STYLE_LINENUMBER, zeros.constData())));
}

void LuaEditor::set_style_backgrounds()
{
    const QColor paper(code_theme_manager().current_theme().background);
    const long color = scintilla_color(paper);
    for (int style = 0; style <= LAST_STYLE; ++style)
        SendScintilla(SCI_STYLESETBACK, style, color);
    setPaper(paper);
}

void LuaEditor::apply_margin_and_brace_colors()
{
    const CodeTheme theme = code_theme_manager().current_theme();
    setMarginsBackgroundColor(QColor(theme.line_number_bg));
    setMarginsForegroundColor(QColor(theme.line_number_fg));
    setFoldMarginColors(QColor(theme.line_number_bg), QColor(theme.line_number_bg));
    setMatchedBraceBackgroundColor(get_qcolor(QStringLiteral("syntax_brace_match_bg")));
    setMatchedBraceForegroundColor(get_qcolor(QStringLiteral("syntax_brace_match_fg")));
    setUnmatchedBraceBackgroundColor(get_qcolor(QStringLiteral("marker_brace_unmatch_bg")));
    setUnmatchedBraceForegroundColor(get_qcolor(QStringLiteral("marker_brace_unmatch_fg")));
    // Call tips float over the text like the completion list, in the window's colours; they
    // come after the style backgrounds, which would give them the paper.
    setCallTipsBackgroundColor(get_qcolor(QStringLiteral("bg_secondary")));
    setCallTipsForegroundColor(get_qcolor(QStringLiteral("fg_primary")));
    setCallTipsHighlightColor(get_qcolor(QStringLiteral("syntax_keyword")));
    m_whitespace_color = get_qcolor(QStringLiteral("editor_indent_guide"));
    setIndentationGuidesBackgroundColor(m_whitespace_color);
    setIndentationGuidesForegroundColor(m_whitespace_color);
}

// Styles keep their numbers when colours change, so only what is on screen needs lexing again
// now; the component lexes the rest as it comes into view. Lexing the whole of a long file here
// would cost every new editor tens of milliseconds.
void LuaEditor::restyle()
{
    const int first = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstVisibleLine()));
    const int shown = qMax(1, int(SendScintilla(SCI_LINESONSCREEN)));
    const int last = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstVisibleLine() + shown));
    recolor(line_start(first), line_end_with_eol(qMin(last, lines() - 1)));
}
