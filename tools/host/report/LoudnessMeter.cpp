/*
 * Measures integrated loudness by handing interleaved blocks to libebur128, which gathers them
 * until the result is asked for. If the library can't create its meter, add does nothing and
 * integratedLufs returns nothing.
 */
#include "report/LoudnessMeter.h"

#include <ebur128.h>

#include <cmath>
#include <vector>

struct LoudnessMeter::State
{
    ebur128_state* meter = nullptr;
    std::vector<float> interleaved;
};

LoudnessMeter::LoudnessMeter (int channels, double sampleRate) : state (std::make_unique<State>())
{
    state->meter =
        ebur128_init (static_cast<unsigned> (channels), static_cast<unsigned long> (sampleRate), EBUR128_MODE_I);
}

LoudnessMeter::~LoudnessMeter()
{
    if (state->meter != nullptr)
        ebur128_destroy (&state->meter);
}

void LoudnessMeter::add (const juce::AudioBuffer<float>& audio, int frames)
{
    if (state->meter == nullptr)
        return;
    const int channels = audio.getNumChannels();

    state->interleaved.resize (static_cast<size_t> (frames * channels));
    // Sample i of channel c goes to i * channels + c: in stereo, sample 3 of channel 1 lands at
    // index 7.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            state->interleaved[static_cast<size_t> (i * channels + c)] = audio.getSample (c, i);
    ebur128_add_frames_float (state->meter, state->interleaved.data(), static_cast<size_t> (frames));
}

std::optional<double> LoudnessMeter::integratedLufs() const
{
    double lufs = 0.0;
    // When no block passes the gate, the library reports success with minus infinity, so the value
    // needs its own check.
    if (state->meter == nullptr || ebur128_loudness_global (state->meter, &lufs) != EBUR128_SUCCESS ||
        ! std::isfinite (lufs))
        return std::nullopt;
    return lufs;
}
