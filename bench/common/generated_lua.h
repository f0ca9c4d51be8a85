/*
 * Builds a Lua script of exactly `lines` lines: a header line, then whole 21-line blocks (the 20
 * template lines with every %1 set to the block's number, plus a closing end), then comment lines
 * to make up the count.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace bench {

// A Lua 5.1 script of `lines` lines as script authors write them: modules, tables, global and
// local functions, loops, comments and strings, in `do` blocks of 21 lines (Lua allows 200 locals
// per function). It compiles.
inline QString generated_lua(int lines)
{
    // Static, so the template list is built once and shared by every call.
    static const QStringList block = {
        QStringLiteral("do -- step %1: wait for the screen, then tap"),
        QStringLiteral("    local mod%1 = require(\"mod%1\")"),
        QStringLiteral("    config%1 = {"),
        QStringLiteral("        x = %1, y = 200, color = 0x1A2B3C, name = \"点%1\","),
        QStringLiteral("    }"),
        QStringLiteral("    local function check%1(points, timeout)"),
        QStringLiteral("        local ok = true"),
        QStringLiteral("        for i, p in ipairs(points) do"),
        QStringLiteral("            if p.color ~= config%1.color then ok = false end"),
        QStringLiteral("        end"),
        QStringLiteral("        return ok, timeout or 3000"),
        QStringLiteral("    end"),
        QStringLiteral("    function M.step%1(ctx)"),
        QStringLiteral("        local t = { %1, %1 * 2, \"text %1\" }"),
        QStringLiteral("        while not check%1(t, 100) do"),
        QStringLiteral("            ctx.count = (ctx.count or 0) + 1"),
        QStringLiteral("            if ctx.count > 10 then break end"),
        QStringLiteral("        end"),
        QStringLiteral("        return mod%1, t"),
        QStringLiteral("    end"),
    };
    QString text = QStringLiteral("local M = {}\n");
    int written = 1;
    // A block is added only while all its 21 lines still fit: for lines = 50, the header and
    // blocks 0 and 1 reach 43, block 2 would reach 64, so 7 padding lines follow.
    for (int n = 0; written + block.size() + 1 <= lines; ++n) {
        const QString number = QString::number(n);
        for (const QString &line : block)
            text += QString(line).replace(QLatin1String("%1"), number) + QLatin1Char('\n');
        text += QStringLiteral("end\n");
        written += int(block.size()) + 1;
    }
    // Padding makes up the exact count; a `lines` of 1 or less leaves only the header.
    for (; written < lines; ++written)
        text += QStringLiteral("-- padding\n");
    return text;
}

} // namespace bench
