#pragma once

#include <Qsci/qscilexerlua.h>

#include <QFont>

struct CodeTheme;

// The Lua lexer with its styles coloured from an editor colour theme. The keyword lists are the
// lexer's own.
class LuaLexer : public QsciLexerLua
{
    Q_OBJECT

public:
    explicit LuaLexer(QObject *parent = nullptr);

    // Default font, colour and paper, then every style of the lexer by its role in the theme.
    void apply_theme(const CodeTheme &theme, const QFont &code_font);

    // "." before ":". The word list splits its entries at the first separator only, so with
    // the base lexer's order (":" first) "string.format(...)" stays one word and no library
    // function ever gets its call tip.
    QStringList autoCompletionWordSeparators() const override;

    // The theme role that colours a style ("comment", "keyword", ...), and whether it is bold.
    static QString role_of_style(int style);
    static bool is_bold_style(int style);
};
