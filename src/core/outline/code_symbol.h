#pragma once

#include <QList>
#include <QString>

// The kinds of entry an outline can list. The Lua parser yields only MODULE, FUNCTION,
// LOCAL_FUNCTION and TABLE; the other two are names kept for outlines that know scopes.
enum class SymbolType
{
    FUNCTION,
    LOCAL_FUNCTION,
    LOCAL_VAR,
    GLOBAL_VAR,
    TABLE,
    MODULE
};

// "function", "local_function", "local_var", "global_var", "table" or "module".
QString symbol_type_value(SymbolType type);

// One outline entry. Lines are 1-based; end_line and children are not filled by the line-start
// parser and stay 0 and empty.
struct CodeSymbol
{
    QString name;
    SymbolType type = SymbolType::FUNCTION;
    int line = 0;
    int end_line = 0;
    QList<CodeSymbol> children;

    bool operator==(const CodeSymbol &other) const;
    bool operator!=(const CodeSymbol &other) const { return !(*this == other); }
};
