#pragma once

#include <QString>

// Completion templates: "for ${1:i} = 1, 10 do\n\t$0\nend". Placeholders become their default
// text, "$0" marks where the caret goes, later lines take the indentation of the line the
// template is inserted on.
struct TemplateExpansion
{
    QString text;
    int cursor = -1; // offset of the caret mark in `text`, -1 without one

    // Expands `template_text` for a caret line whose leading whitespace is `indent`.
    static TemplateExpansion expand(const QString &template_text, const QString &indent);

    // Where the caret goes when the text is inserted at (line, column): on the first line the
    // column moves by the offset, on a later line it is the column after the last line feed
    // before the mark. Without a mark, the end of the inserted text.
    void caret(int line, int column, int *caret_line, int *caret_column) const;
};

// The run of letters, digits, "_", "." and ":" that ends at `column` of `line_text`.
QString completion_prefix(const QString &line_text, int column);

// The leading spaces and tabs of a line.
QString leading_whitespace(const QString &line_text);
