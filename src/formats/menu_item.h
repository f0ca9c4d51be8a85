#pragma once

#include "formats/format_config.h"

#include <QString>

#include <functional>

class PosList;

// A context-menu entry of a rule's result. The action gets the code text, the rule number
// (counting from 1), the points and a copy of the configuration.
struct MenuItem
{
    using Action = std::function<void(const QString &code, int rule_number, const PosList &poslist,
                                      const FormatConfig &config)>;

    QString name;
    Action action;
    QString description;
};
