#pragma once
#include <optional>

// Bounds of a slider. With divisions > 0 the slider runs in QML over the steps
// 0..divisions and C++ turns the step into a value; with 0 it is continuous and
// hands over its value as is.
struct SliderRange {
    double from = 0.0;
    double to = 1.0;
    int divisions = 0;

    bool continuous() const { return divisions <= 0; }
};

// The value of step k (clamped to 0..divisions), computed as
// from + (to - from) * k / divisions so that a stop whose exact value is whole
// is exactly whole (never 19.999...).
double sliderStepValue(const SliderRange &range, int step);

// What a slider hands to its handler, from what QML reports: the step reached
// for a discrete slider (rounded to the nearest step), the value itself for a
// continuous one. Non-finite input gives nothing.
std::optional<double> sliderValueFromInput(const SliderRange &range, double input);

// Where QML puts the thumb for a stored value. Discrete slider: the first
// step whose value truncates to the stored value (so after a rebuild the thumb
// stands on the stop that stored it, e.g. level 10 on step 1, Grimheart 1 at
// the left end); a value no step gives (only a build record brings one) sits
// at its real, possibly fractional, step (value - from) / (to - from) * divisions.
// Continuous slider: the value. Both are clamped to the track: a value outside
// it is shown clamped and never written back.
double sliderThumbPosition(const SliderRange &range, double storedValue);

// The integer a slider stores: the value with its fraction dropped (toward
// zero). Nothing when the value is not finite or does not fit an int.
std::optional<int> truncateSliderValue(double value);
