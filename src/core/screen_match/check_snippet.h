#pragma once

#include <QByteArray>
#include <QString>

// Check code as the picker generates it, or as an author types it, made into the body of a check
// function. The generated forms are incomplete on purpose: "if (screen.is_colors(...)) then"
// opens a block, "x, y = screen.find_color(...)" answers through two variables.
namespace check_snippet {

// The first form that compiles: the code as an expression ("return <code>"); an opened if block
// closed to answer true or false; the code followed by "return x, y" (with x and y local to the
// check, so nothing carries over between images); the code alone (it returns by itself). When
// none compiles, the code alone, whose compiler message then names the right lines.
QByteArray to_body(const QString &code);

// The picker's image search leaves two placeholders: the template's hexadecimal text and the
// search region. Both are replaced; code without them is returned unchanged.
QString fill_image_placeholders(const QString &code, const QString &hex, const QString &region);

} // namespace check_snippet
