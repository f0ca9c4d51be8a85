#include "ui/modules/lua_editor/lua_editor.h"

#include "core/editor/text_file.h"
#include "ui/modules/lua_editor/completion_popup.h"
#include "ui/modules/lua_editor/lua_lexer.h"
#include "ui/skin/code_themes.h"
#include "ui/skin/skin_manager.h"

#include <Qsci/qsciapis.h>

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lc_lua_editor, "qrv.editor")

const QList<QPair<QChar, QChar>> LuaEditor::BRACKET_PAIRS = {
    {QLatin1Char('('), QLatin1Char(')')},   {QLatin1Char('['), QLatin1Char(']')},
    {QLatin1Char('{'), QLatin1Char('}')},   {QLatin1Char('"'), QLatin1Char('"')},
    {QLatin1Char('\''), QLatin1Char('\'')},
};

LuaEditor::LuaEditor(QWidget *parent) : QsciScintilla(parent)
{
    set_up_component();

    m_lexer = new LuaLexer(this);
    setLexer(m_lexer);
    set_up_api_words();

    relay_signals();
    bind_shortcuts();
    set_up_completion();

    skin_manager().add_listener(this, [this] { apply_theme(); });
    code_theme_manager().add_listener(this, [this] { apply_theme(); });
    apply_theme();
}

LuaEditor::~LuaEditor()
{
    // The word list may still be preparing on its worker thread, which calls into the lexer;
    // it has to finish before the lexer goes.
    delete m_api;
    m_api = nullptr;
    m_lexer->setAPIs(nullptr);
    try {
        skin_manager().remove_listener(this);
        code_theme_manager().remove_listener(this);
    } catch (...) {
    }
}

void LuaEditor::set_up_component()
{
    // File drops belong to the main window.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setFrameStyle(QFrame::NoFrame);
    setUtf8(true);
    // Text is kept with LF line ends; saving writes the platform's.
    setEolMode(EolUnix);
    setFont(get_font(QStringLiteral("code")));

    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    fit_line_number_margin();
    setFolding(BoxedTreeFoldStyle, 2);
    markerDefine(Circle, BOOKMARK_MARKER);
    setMarginMarkerMask(1, 1 << BOOKMARK_MARKER);
    setMarginWidth(1, 14);
    setMarginSensitivity(1, false);

    setCaretLineVisible(true);
    setBraceMatching(SloppyBraceMatch);
    setIndentationsUseTabs(true);
    setTabWidth(4);
    setAutoIndent(true);
    setIndentationGuides(true);
    setWhitespaceVisibility(WsInvisible);
    setWhitespaceSize(1);
    setWrapMode(WrapNone);

    setAutoCompletionSource(AcsNone);
    setCallTipsStyle(CallTipsNoContext);
    setCallTipsVisible(0);
}

void LuaEditor::relay_signals()
{
    connect(this, &QsciScintilla::textChanged, this, &LuaEditor::text_changed);
    connect(this, &QsciScintilla::cursorPositionChanged, this, &LuaEditor::cursor_position_changed);
    connect(this, &QsciScintilla::modificationChanged, this, [this](bool modified) {
        if (!m_loading)
            Q_EMIT modification_changed(modified);
    });
    connect(this, &QsciScintilla::selectionChanged, this, &LuaEditor::on_selection_changed);
    connect(this, &QsciScintilla::linesChanged, this, &LuaEditor::fit_line_number_margin);
    // Zooming scales the digits but not the margin.
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        m_margin_digits = 0;
        fit_line_number_margin();
    });
    // The highlight covers the lines on screen, so it follows the view. The component sets its
    // scroll bar with signals blocked; its update notification is what reports a scroll.
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if ((updated & SC_UPDATE_V_SCROLL) && !m_highlighted_word.isEmpty())
            highlight_word();
    });
}

bool LuaEditor::load_file(const QString &path)
{
    QString text;
    QString error;
    text_file::TextFormat format;
    bool read = text_file::read_text(path, &text, &error, text_file::MAX_TEXT_BYTES, &format);
    qsizetype long_line = 0;
    const qsizetype longest = read ? text_file::longest_line(text, &long_line) : 0;
    if (longest > MAX_LINE_LENGTH) {
        // The component lays a line out whole on every edit and caret move in it: beyond this
        // length each one would hold the window for longer than anyone waits for a key.
        error = QStringLiteral("第 %1 行有 %2 个字符，一行最多 %3 个")
                    .arg(long_line + 1)
                    .arg(longest)
                    .arg(MAX_LINE_LENGTH);
        read = false;
    }
    if (!read) {
        m_last_error = error;
        qCWarning(lc_lua_editor).noquote()
            << QStringLiteral("[LuaEditor] Load file error: ") + error;
        return false;
    }
    // Replacing the text flips the document to modified and back; only the net change is told.
    const bool was_modified = isModified();
    m_loading = true;
    setText(text);
    // A freshly opened file has nothing to undo.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    m_loading = false;
    m_file_path = path;
    *m_format = format;
    if (was_modified)
        Q_EMIT modification_changed(false);
    return true;
}

bool LuaEditor::save_file(const QString &path)
{
    return save_file_as(path, *m_format);
}

bool LuaEditor::save_file_as(const QString &path, const text_file::TextFormat &format)
{
    const QString target = path.isEmpty() ? m_file_path : path;
    if (target.isEmpty()) {
        m_last_error = QStringLiteral("没有文件名");
        return false;
    }
    QString error;
    if (!text_file::write_text(target, text(), &error, format)) {
        m_last_error = error;
        qCWarning(lc_lua_editor).noquote()
            << QStringLiteral("[LuaEditor] Save file error: ") + error;
        return false;
    }
    m_file_path = target;
    *m_format = format;
    setModified(false);
    return true;
}

void LuaEditor::share_format_with(const LuaEditor *other)
{
    if (other && other != this)
        m_format = other->m_format;
}

void LuaEditor::focusOutEvent(QFocusEvent *e)
{
    // The popup stays while the focus moves into it (its list asks for the focus when shown).
    QWidget *now = QApplication::focusWidget();
    if (m_popup && m_popup->isVisible() && !(now && m_popup->isAncestorOf(now)))
        m_popup->hide();
    QsciScintilla::focusOutEvent(e);
}

void LuaEditor::focusInEvent(QFocusEvent *e)
{
    QsciScintilla::focusInEvent(e);
    Q_EMIT focus_received();
}

void LuaEditor::mousePressEvent(QMouseEvent *e)
{
    // A click puts the caret somewhere the list was not made for.
    cancel_completion();
    QsciScintilla::mousePressEvent(e);
}

void LuaEditor::hideEvent(QHideEvent *e)
{
    if (m_popup)
        m_popup->hide();
    QsciScintilla::hideEvent(e);
}
