/*
 * Gives each SymbolType its lower-case name and compares outline entries member by member,
 * children included, so two entries are equal only when their whole subtrees are.
 */
#include "core/outline/code_symbol.h"

QString symbol_type_value(SymbolType type)
{
    switch (type) {
    case SymbolType::FUNCTION:
        return QStringLiteral("function");
    case SymbolType::LOCAL_FUNCTION:
        return QStringLiteral("local_function");
    case SymbolType::LOCAL_VAR:
        return QStringLiteral("local_var");
    case SymbolType::GLOBAL_VAR:
        return QStringLiteral("global_var");
    case SymbolType::TABLE:
        return QStringLiteral("table");
    case SymbolType::MODULE:
        return QStringLiteral("module");
    }
    // Reached only for a value outside the enumerators, which gives an empty string.
    return {};
}

bool CodeSymbol::operator==(const CodeSymbol &other) const
{
    return name == other.name && type == other.type && line == other.line &&
           end_line == other.end_line && children == other.children;
}
