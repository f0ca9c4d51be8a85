#pragma once

#include "core/outline/code_symbol.h"

#include <QList>
#include <QString>

// The outline of a Lua text from declarations that open a line, not from a Lua grammar: it knows
// no comments, strings or scopes. A line whose first word starts
//
//   local NAME = require ( | " | '     a module
//   function FNAME (                   a function (FNAME may hold "." and ":")
//   local function NAME (              a local function
//   local NAME = {                     a table
//   NAME = {                           a table
//
// gives one entry at that line; whitespace between the parts may run over line breaks. A function
// or a global table is left out when the ten characters before its run of leading whitespace hold
// "local" (so "local" alone on the line above hides it).
//
// One pass, linear in the text: every line's first word is tried against the rules once.
class LuaParser
{
public:
    // The entries sorted by line.
    static QList<CodeSymbol> parse(const QString &text);
};
