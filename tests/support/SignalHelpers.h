#pragma once

#include <cmath>
#include <functional>
#include <vector>

// Steady-state gain in dB of an in-place processor at one frequency: a sine runs through
// it for `settleSamples`, then the output's RMS is compared with the input's.
inline double measuredGainDb (const std::function<void (float*, int)>& process, double hz, double sampleRate,
                              int settleSamples = 48000, int measureSamples = 48000)
{
    constexpr double twoPi = 6.283185307179586;
    const int total = settleSamples + measureSamples;
    std::vector<float> signal (static_cast<size_t> (total));
    for (int i = 0; i < total; ++i)
        signal[static_cast<size_t> (i)] = static_cast<float> (0.5 * std::sin (twoPi * hz * i / sampleRate));
    std::vector<float> output = signal;
    for (int pos = 0; pos < total; pos += 32)
        process (output.data() + pos, std::min (32, total - pos));

    double in = 0.0, out = 0.0;
    for (int i = settleSamples; i < total; ++i)
    {
        in += double (signal[static_cast<size_t> (i)]) * signal[static_cast<size_t> (i)];
        out += double (output[static_cast<size_t> (i)]) * output[static_cast<size_t> (i)];
    }
    return 10.0 * std::log10 (out / in);
}
