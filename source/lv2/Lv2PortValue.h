#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace kivo::lv2
{
// The value a control port carries for a parameter at `normalised`: the shortest decimal that
// gives the parameter that value back, so that a host shows and writes 12 and 80, not
// 12.0000019 and 79.99999 (the float arithmetic of a skewed range).
inline float portValueFor (const juce::RangedAudioParameter& parameter, float normalised) noexcept
{
    const auto plain = parameter.convertFrom0to1 (normalised);
    for (int digits = 1; digits <= 8 && ! juce::exactlyEqual (plain, 0.0f); ++digits)
    {
        const auto scale = std::pow (10.0, digits - 1 - std::floor (std::log10 (std::abs ((double)plain))));
        const auto rounded = (float)(std::round ((double)plain * scale) / scale);
        if (juce::exactlyEqual (parameter.convertTo0to1 (rounded), normalised))
            return rounded;
    }
    return plain;
}
} // namespace kivo::lv2
