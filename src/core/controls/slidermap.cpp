/*
 * Converts between slider steps, real values and stored integers. Input becomes a value through
 * sliderValueFromInput, truncateSliderValue gives the integer to store, and sliderThumbPosition
 * goes back from a stored number to a place on the track.
 */
#include "core/controls/slidermap.h"

#include <algorithm>
#include <cmath>
#include <limits>

double sliderStepValue(const SliderRange &range, int step)
{
    if (range.continuous())
        return range.from;
    const int k = std::clamp(step, 0, range.divisions);
    // The last step returns the upper bound itself, free of rounding error.
    if (k == range.divisions)
        return range.to;
    return range.from + (range.to - range.from) * k / range.divisions;
}

std::optional<double> sliderValueFromInput(const SliderRange &range, double input)
{
    if (!std::isfinite(input))
        return std::nullopt;
    // Bounds may be given in descending order, and std::clamp needs the lower one first.
    if (range.continuous())
        return std::clamp(input, std::min(range.from, range.to), std::max(range.from, range.to));
    // Clamping before the conversion to int keeps a huge input from overflowing it.
    const double step = std::clamp(std::round(input), 0.0, double(range.divisions));
    return sliderStepValue(range, int(step));
}

double sliderThumbPosition(const SliderRange &range, double storedValue)
{
    const double lo = std::min(range.from, range.to);
    const double hi = std::max(range.from, range.to);
    // NaN would pass through std::clamp unchanged, so it is sent to the lower end.
    if (range.continuous())
        return std::isnan(storedValue) ? lo : std::clamp(storedValue, lo, hi);
    // Equal bounds would divide by zero below.
    if (range.to == range.from || !std::isfinite(storedValue))
        return 0.0;
    const double pos = std::clamp((storedValue - range.from) / (range.to - range.from) * range.divisions,
                                  0.0, double(range.divisions));
    // Truncation loses the fraction, so the plain position can fall short of the stop that stored
    // the value. With 1 to 90 in 9 divisions, step 1 is 10.89 and stores 10; 10 lies at position
    // 0.91, steps 0 to 2 are tried, and step 1 matches.
    const std::optional<int> stored = truncateSliderValue(storedValue);
    if (stored && double(*stored) == storedValue) {
        const int first = std::max(0, int(std::floor(pos)) - 1);
        const int last = std::min(range.divisions, int(std::ceil(pos)) + 1);
        for (int k = first; k <= last; ++k)
            if (truncateSliderValue(sliderStepValue(range, k)) == stored)
                return k;
    }
    return pos;
}

std::optional<int> truncateSliderValue(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double t = std::trunc(value);
    // The range is checked on the double because converting an out-of-range value to int is
    // undefined.
    if (t < double(std::numeric_limits<int>::min()) || t > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(t);
}
