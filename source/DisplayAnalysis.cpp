#include "DisplayAnalysis.h"

#include "analysis/SpectrumSmoothing.h"
#include "core/SupportedSampleRate.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
namespace
{
// While no audio comes, the spectra hold through the 150th millisecond, fall one step at the
// 151st and one every 30 ms after it.
constexpr juce::uint32 holdMs = 151; // the first millisecond that falls
constexpr juce::uint32 decayIntervalMs = 30;
} // namespace

DisplayAnalysis::DisplayAnalysis (ThreadExchange& exchangeIn) : exchange (exchangeIn)
{
    magnitudes.assign (spectrumSize + 1, 0.0f);
    inputSpectrumDb.fill (silentSpectrumDb);
    outputSpectrumDb.fill (silentSpectrumDb);
}

void DisplayAnalysis::poll() noexcept
{
    const juce::uint32 now = millisecondClock();
    if (exchange.displayFeed.take() && takeFrame (exchange.displayFeed.readBuffer()))
    {
        lastFrameMs = now;
        decayStepsDone = 0;
        publishBandLevels();
    }
    else
    {
        decay (now);
    }
}

bool DisplayAnalysis::takeFrame (const DisplayFrame& frame) noexcept
{
    if (! isSupportedSampleRate (frame.sampleRate) || ! transform (frame.input))
        return false;
    if (frame.sampleRate != bandTableSampleRate)
    {
        buildDisplayBands (static_cast<float> (frame.sampleRate), displayBands.data());
        bandTableSampleRate = frame.sampleRate;
    }
    follow (inputSpectrumDb);
    transform (frame.output);
    follow (outputSpectrumDb);
    following = true;
    return true;
}

// Whether the frame is anything but digital silence.
bool DisplayAnalysis::transform (const std::array<float, fftPoints>& samples) noexcept
{
    std::copy (samples.begin(), samples.end(), fft.frame());
    const bool heard = fft.windowFrame();
    if (heard)
        fft.magnitudes (magnitudes.data());
    else
        std::fill (magnitudes.begin(), magnitudes.end(), 0.0f);
    return heard;
}

// After a time without a display a spectrum starts from this frame, so that a display that
// opens is live at once.
void DisplayAnalysis::follow (std::array<float, spectrumSize>& spectrumDb) noexcept
{
    if (following)
        smoothSpectrum (magnitudes.data(), spectrumDb.data());
    else
        setSpectrum (magnitudes.data(), spectrumDb.data());
}

void DisplayAnalysis::decay (juce::uint32 nowMs) noexcept
{
    const juce::uint32 sinceFrameMs = nowMs - lastFrameMs;
    const juce::uint32 due = sinceFrameMs < holdMs ? 0 : 1 + (sinceFrameMs - holdMs) / decayIntervalMs;
    if (due == decayStepsDone)
        return;
    if (following)
    {
        decaySpectrum (inputSpectrumDb.data(), due - decayStepsDone);
        decaySpectrum (outputSpectrumDb.data(), due - decayStepsDone);
    }
    else // nobody kept them while no display was open: they show again with the next frame
    {
        inputSpectrumDb.fill (silentSpectrumDb);
        outputSpectrumDb.fill (silentSpectrumDb);
    }
    decayStepsDone = due;
    publishBandLevels();
}

void DisplayAnalysis::publishBandLevels() noexcept
{
    if (bandTableSampleRate == 0.0)
        return; // no frame yet: the levels stay silent
    const juce::SpinLock::ScopedLockType lock (exchange.bandLock);
    computeDisplayBandLevels (displayBands.data(), inputSpectrumDb.data(), exchange.inputBandDb);
    computeDisplayBandLevels (displayBands.data(), outputSpectrumDb.data(), exchange.outputBandDb);
}
} // namespace kivo
