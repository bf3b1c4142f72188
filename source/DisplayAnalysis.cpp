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
    fftData.assign (2 * fftPoints, 0.0f);
    inputSpectrumDb.fill (silentSpectrumDb);
    outputSpectrumDb.fill (silentSpectrumDb);
}

void DisplayAnalysis::poll() noexcept
{
    const juce::uint32 now = millisecondClock();
    if (exchange.displayFeed.take())
    {
        takeFrame (exchange.displayFeed.readBuffer());
        lastFrameMs = now;
        decayStepsDone = 0;
        publishBandLevels();
    }
    else
    {
        decay (now);
    }
}

void DisplayAnalysis::takeFrame (const DisplayFrame& frame) noexcept
{
    if (! isSupportedSampleRate (frame.sampleRate))
        return;
    if (frame.sampleRate != bandTableSampleRate)
    {
        buildDisplayBands (static_cast<float> (frame.sampleRate), displayBands.data());
        bandTableSampleRate = frame.sampleRate;
    }
    inputSpectrumDb = frame.inputSpectrumDb;

    for (size_t i = 0; i < fftPoints; ++i)
        fftData[i] = (std::isfinite (frame.output[i]) ? frame.output[i] : 0.0f) * window[i];
    fft.magnitudes (fftData.data());
    // After a time without a display the output spectrum starts from this frame, so that a
    // display that opens is live at once.
    if (outputFollows)
        smoothSpectrum (fftData.data(), outputSpectrumDb.data());
    else
        setSpectrum (fftData.data(), outputSpectrumDb.data());
    outputFollows = true;
}

void DisplayAnalysis::decay (juce::uint32 nowMs) noexcept
{
    const juce::uint32 sinceFrameMs = nowMs - lastFrameMs;
    const juce::uint32 due = sinceFrameMs < holdMs ? 0 : 1 + (sinceFrameMs - holdMs) / decayIntervalMs;
    if (due == decayStepsDone)
        return;
    decaySpectrum (inputSpectrumDb.data(), due - decayStepsDone);
    if (outputFollows)
        decaySpectrum (outputSpectrumDb.data(), due - decayStepsDone);
    else // nobody kept it while no display was open: it shows again with the next frame
        outputSpectrumDb.fill (silentSpectrumDb);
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
