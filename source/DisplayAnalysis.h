#pragma once

#include "DisplayFrame.h"
#include "FrameFft.h"
#include "ThreadExchange.h"
#include "analysis/DisplayBand.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace kivo
{
// What only a display shows, worked out off the audio thread while a display is open: the
// smoothed input and output spectra, and their display band levels, from the frames the audio
// thread hands over; while no new frame comes, or only digital silence, the spectra hold
// through 150 ms, then fall.
class DisplayAnalysis
{
public:
    explicit DisplayAnalysis (ThreadExchange& exchange);

    // Takes the newest frame, or holds and falls; publishes the band levels.
    void poll() noexcept;

    // No display is open: the spectra start afresh with the next frame.
    void pause() noexcept { following = false; }

    // The millisecond clock of the hold and the 30 ms decay steps. Tests replace it, with
    // the thread stopped, to step through time without sleeping.
    using MillisecondClock = juce::uint32 (*)();
    MillisecondClock millisecondClock = &juce::Time::getMillisecondCounter;

private:
    bool takeFrame (const DisplayFrame& frame) noexcept; // false for no news: silence, no rate
    bool transform (const std::array<float, fftPoints>& samples) noexcept;
    void follow (std::array<float, spectrumSize>& spectrumDb) noexcept;
    void decay (juce::uint32 nowMs) noexcept;
    void publishBandLevels() noexcept;

    ThreadExchange& exchange;
    FrameFft fft;
    std::vector<float> magnitudes; // bins 0 .. 1024 of the frame transformed last
    std::array<float, spectrumSize> inputSpectrumDb;
    std::array<float, spectrumSize> outputSpectrumDb;
    std::array<DisplayBand, numDisplayBands> displayBands {};
    double bandTableSampleRate = 0.0;
    juce::uint32 lastFrameMs = 0;
    juce::uint32 decayStepsDone = 0; // since the last frame
    bool following = false;          // the spectra took part in the last frame

    friend struct KivoProcessorInspector;

    JUCE_DECLARE_NON_COPYABLE (DisplayAnalysis)
};
} // namespace kivo
