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
// output spectrum, and the display band levels of both spectra from the frames the audio
// thread hands over; while no new frame comes, the spectra hold through 150 ms, then fall.
class DisplayAnalysis
{
public:
    explicit DisplayAnalysis (ThreadExchange& exchange);

    // Takes the newest frame, or holds and falls; publishes the band levels.
    void poll() noexcept;

    // No display is open: the output spectrum starts afresh with the next frame.
    void pause() noexcept { outputFollows = false; }

    // The millisecond clock of the hold and the 30 ms decay steps. Tests replace it, with
    // the thread stopped, to step through time without sleeping.
    using MillisecondClock = juce::uint32 (*)();
    MillisecondClock millisecondClock = &juce::Time::getMillisecondCounter;

private:
    void takeFrame (const DisplayFrame& frame) noexcept;
    void decay (juce::uint32 nowMs) noexcept;
    void publishBandLevels() noexcept;

    ThreadExchange& exchange;
    FrameFft fft;
    std::vector<float> window = FrameFft::window();
    std::vector<float> fftData;
    std::array<float, spectrumSize> inputSpectrumDb;
    std::array<float, spectrumSize> outputSpectrumDb;
    std::array<DisplayBand, numDisplayBands> displayBands {};
    double bandTableSampleRate = 0.0;
    juce::uint32 lastFrameMs = 0;
    juce::uint32 decayStepsDone = 0; // since the last frame
    bool outputFollows = false;      // the output spectrum took part in the last frame

    friend struct KivoProcessorInspector;

    JUCE_DECLARE_NON_COPYABLE (DisplayAnalysis)
};
} // namespace kivo
