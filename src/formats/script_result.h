#pragma once

#include "formats/script_rule.h"

#include <QString>

// The text one rule generated, with the rule and its position (counting from 0).
struct ScriptResult
{
    QString code;
    ScriptRule rule;
    int index = 0;
};
