#pragma once

#include <cmath>

// A number read from outside (a JSON file, a script argument) as an integer within [low, high]:
// truncated toward zero, NaN read as 0 and anything beyond the range held at its edge, so the
// conversion is never undefined and arithmetic on bounded values cannot overflow.
template <typename Int> Int bounded_integer(double value, Int low, Int high)
{
    if (std::isnan(value))
        return low <= 0 && 0 <= high ? Int(0) : low;
    const double truncated = std::trunc(value);
    if (truncated <= double(low))
        return low;
    if (truncated >= double(high))
        return high;
    return Int(truncated);
}
