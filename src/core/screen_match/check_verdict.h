#pragma once

#include <QPointF>
#include <QString>
#include <QVariant>

#include <optional>

#include <lua.hpp>

namespace screen_match {

// How a check answered for one image.
struct CheckVerdict
{
    enum class Outcome
    {
        MATCH,
        NO_MATCH,
        ERROR
    };
    Outcome outcome = Outcome::NO_MATCH;
    std::optional<QPointF> position; // when the check answered a place
    QString error;
    double ms = 0;

    bool operator==(const CheckVerdict &) const = default;
};

// "match", "nomatch", "error": the words of the labels file and of qrv-check's output.
QString outcome_word(CheckVerdict::Outcome outcome);
// "匹配", "不匹配", or "出错: " with the message: how the lab and qrv-check's table say it.
QString outcome_text(const CheckVerdict &verdict);

// A check's first two results as the rules read them: booleans as bool, numbers as double,
// anything else (nil, text, tables, no result) as an invalid QVariant.
// `true` is a match; a number >= 0 followed by a number >= 0 is a match at that place; anything
// else (false, nil, -1, no result) is no match.
CheckVerdict verdict_from_values(const QVariant &first, const QVariant &second);

// The same for the `count` values on top of the stack, read without running any Lua.
CheckVerdict verdict_from_results(lua_State *L, int count);

} // namespace screen_match
