#pragma once

#include "formats/format_config.h"
#include "formats/menu_item.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class PosList;

// One code generator of a format. A maker reports a failure by throwing (see FormatError);
// an empty `double_click` means the rule has no double-click reaction.
struct ScriptRule
{
    using Maker = std::function<QString(const PosList &poslist, const FormatConfig &config)>;
    using DoubleClick = std::function<std::optional<QString>(
        const QString &code, int rule_number, const PosList &poslist, const FormatConfig &config)>;

    Maker maker;
    DoubleClick double_click;
    std::optional<QList<MenuItem>> menu;
    QString description;
};
