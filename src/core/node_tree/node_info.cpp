#include "core/node_tree/node_info.h"

namespace {

constexpr int LABEL_CHARS = 18;

// Rounds toward minus infinity, as the centre of a node left of the screen needs.
int floor_half(qint64 value)
{
    return int(value >= 0 ? value / 2 : -((-value + 1) / 2));
}

} // namespace

QString NodeInfo::short_type() const
{
    return type.mid(type.lastIndexOf(QLatin1Char('.')) + 1);
}

QString NodeInfo::label() const
{
    if (!text.isEmpty())
        return text.left(LABEL_CHARS);
    if (!desc.isEmpty())
        return desc.left(LABEL_CHARS);
    return QLatin1Char('[') + short_type() + QLatin1Char(']');
}

int NodeInfo::centre_x() const
{
    return has_bounds ? int(x + qint64(floor_half(width))) : 0;
}

int NodeInfo::centre_y() const
{
    return has_bounds ? int(y + qint64(floor_half(height))) : 0;
}

qint64 NodeInfo::area() const
{
    return has_bounds ? qint64(width) * height : 0;
}
