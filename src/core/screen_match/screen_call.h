#pragma once

#include "core/screen_match/color_point.h"
#include "core/screen_match/color_search.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

namespace screen_match {

// One call a check made to the screen module, as the lab shows it: what was asked and found.
struct ScreenCall
{
    enum class Kind
    {
        IS_COLORS,
        FIND_COLOR,
        FIND_IMAGE,
        GET_COLOR
    };
    Kind kind = Kind::IS_COLORS;
    QList<ColorPoint> points;        // is_colors, find_color
    double similarity = DEFAULT_SIMILARITY;
    std::optional<Region> region;    // find_color, find_image
    QString template_name;           // find_image: the path, or "十六进制 PNG"
    QSize template_size;             // find_image
    bool matched = false;
    QPoint position = NOT_FOUND;     // find_color, find_image; get_color: the pixel read
    double score = 0;                // find_image, in percent
    QList<PointReading> readings;    // is_colors: each point as met
};

// The calls of one run, the first MAX_CALLS kept and all counted.
struct ScreenTrace
{
    static constexpr qsizetype MAX_CALLS = 64;
    QList<ScreenCall> calls;
    qsizetype count = 0;

    void add(ScreenCall call)
    {
        if (calls.size() < MAX_CALLS)
            calls.append(std::move(call));
        ++count;
    }
};

} // namespace screen_match
