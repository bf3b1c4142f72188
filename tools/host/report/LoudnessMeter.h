#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

// A file's integrated loudness (EBU R 128, in LUFS), through libebur128.
class LoudnessMeter
{
public:
    LoudnessMeter (int channels, double sampleRate);
    ~LoudnessMeter();
    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    void add (const juce::AudioBuffer<float>& audio, int frames);

    // Nothing for a file too quiet or too short to gate.
    std::optional<double> integratedLufs() const;

private:
    struct State;
    std::unique_ptr<State> state;
};
