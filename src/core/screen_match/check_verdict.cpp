/*
 * Maps outcomes to words for files and display, and turns a check's first two results into a
 * verdict.
 */
#include "core/screen_match/check_verdict.h"

#include <cmath>

namespace screen_match {

QString outcome_word(CheckVerdict::Outcome outcome)
{
    switch (outcome) {
    case CheckVerdict::Outcome::MATCH:
        return QStringLiteral("match");
    case CheckVerdict::Outcome::NO_MATCH:
        return QStringLiteral("nomatch");
    case CheckVerdict::Outcome::ERROR:
        break;
    }
    return QStringLiteral("error");
}

QString outcome_text(const CheckVerdict &verdict)
{
    switch (verdict.outcome) {
    case CheckVerdict::Outcome::MATCH:
        return QStringLiteral("匹配");
    case CheckVerdict::Outcome::NO_MATCH:
        return QStringLiteral("不匹配");
    case CheckVerdict::Outcome::ERROR:
        break;
    }
    return QStringLiteral("出错: ") + verdict.error;
}

CheckVerdict verdict_from_values(const QVariant &first, const QVariant &second)
{
    CheckVerdict verdict;
    // A boolean first result decides alone: true is a match, and false leaves the default no match
    // whatever follows.
    if (first.typeId() == QMetaType::Bool) {
        if (first.toBool())
            verdict.outcome = CheckVerdict::Outcome::MATCH;
        return verdict;
    }
    if (first.typeId() == QMetaType::Double && second.typeId() == QMetaType::Double) {
        const double x = first.toDouble(), y = second.toDouble();
        // Both numbers must be finite and non-negative: (12, 40) matches at that place, while (-1,
        // -1) or a lone number stays no match.
        if (x >= 0 && y >= 0 && std::isfinite(x) && std::isfinite(y)) {
            verdict.outcome = CheckVerdict::Outcome::MATCH;
            verdict.position = QPointF(x, y);
        }
    }
    return verdict;
}

CheckVerdict verdict_from_results(lua_State *L, int count)
{
    // lua_type, not lua_isnumber: a numeric text is not a number here.
    const auto value = [L, count](int i) -> QVariant {
        if (i >= count)
            return {};
        // The count results sit at the top: with top 7 and count 3, result 0 is at index 5 and
        // result 1 at index 6.
        const int index = lua_gettop(L) - count + 1 + i;
        switch (lua_type(L, index)) {
        case LUA_TBOOLEAN:
            return bool(lua_toboolean(L, index));
        case LUA_TNUMBER:
            return double(lua_tonumber(L, index));
        default:
            return {};
        }
    };
    return verdict_from_values(value(0), value(1));
}

} // namespace screen_match
