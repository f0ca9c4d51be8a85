/*
 * Maps the Lua lexer's style numbers to colour roles of a code theme and applies them with the
 * code font. apply_theme sets the default font, colour and paper first. Then, for each style from
 * 0 to 31, it sets the paper and a regular or bold font, plus a role colour for styles up to
 * Label.
 */
#include "ui/modules/lua_editor/lua_lexer.h"

#include "ui/skin/code_themes.h"

#include <QColor>

namespace {

constexpr int LAST_STYLE = 31;

} // namespace

LuaLexer::LuaLexer(QObject *parent) : QsciLexerLua(parent) {}

QStringList LuaLexer::autoCompletionWordSeparators() const
{
    return {QStringLiteral("."), QStringLiteral(":")};
}

QString LuaLexer::role_of_style(int style)
{
    switch (style) {
    case Comment:
    case LineComment:
    case 3: // the lexer's doc-comment style, which it leaves unnamed
        return QStringLiteral("comment");
    case Number:
        return QStringLiteral("number");
    case Keyword:
    case Preprocessor:
    case Label:
        return QStringLiteral("keyword");
    case String:
    case Character:
    case LiteralString:
    case UnclosedString:
        return QStringLiteral("string");
    case Operator:
        return QStringLiteral("operator");
    case Identifier:
    case KeywordSet5:
    case KeywordSet6:
    case KeywordSet7:
    case KeywordSet8:
        return QStringLiteral("identifier");
    case BasicFunctions:
    case StringTableMathsFunctions:
    case CoroutinesIOSystemFacilities:
        return QStringLiteral("function");
    // Default and any style not listed take the plain foreground colour.
    default:
        return QStringLiteral("foreground");
    }
}

bool LuaLexer::is_bold_style(int style)
{
    return style == Keyword || style == Preprocessor || style == Label;
}

void LuaLexer::apply_theme(const CodeTheme &theme, const QFont &code_font)
{
    const QColor paper(theme.background);
    setDefaultFont(code_font);
    setDefaultColor(QColor(theme.foreground));
    setDefaultPaper(paper);

    QFont bold = code_font;
    bold.setBold(true);
    for (int style = 0; style <= LAST_STYLE; ++style) {
        setPaper(paper, style);
        setFont(is_bold_style(style) ? bold : code_font, style);
        // Styles numbered above Label get paper and font here but keep the lexer's own colour.
        if (style <= Label)
            setColor(QColor(code_theme_color(theme, role_of_style(style))), style);
    }
}
