#include "Analyzer.h"

#include "SlotParameters.h"
#include "analysis/FullAutoAssignment.h"
#include "analysis/ProposalRules.h"
#include "analysis/SpectrumLayout.h"
#include "analysis/SpectrumSmoothing.h"
#include "dsp/BandEdges.h"
#include "dsp/SupportedSampleRate.h"

#include <algorithm>
#include <cmath>

namespace
{
static_assert (FrameFft::points == fftPoints);

// While no audio comes, the spectra hold for 150 ms, then fall one step every 30 ms.
constexpr uint32_t holdMs = 151;
constexpr uint32_t decayIntervalMs = 30;

// Polls while a slot or a display uses the results as they come; and while no audio comes,
// once the last audio is this long ago.
constexpr int activePollMs = 5;
constexpr int restingPollMs = 50;
constexpr uint32_t restAfterMs = 200;

// The most new input that is analysed hop by hop in one poll: every frame it needs must still
// be in the ring, with room for 2048 samples that the audio thread writes meanwhile.
constexpr uint32_t mostSamplesInOnePoll = 4096;
static_assert (mostSamplesInOnePoll + fftPoints + 2048 <= sampleRingSize);
} // namespace

Analyzer::Analyzer (ThreadExchange& exchangeIn) : exchange (exchangeIn)
{
    // Symmetric Hann window, computed in single precision.
    window.resize (fftPoints);
    for (int i = 0; i < fftPoints; ++i)
        window[static_cast<size_t> (i)] = 0.5f - 0.5f * std::cos (static_cast<float> (i) * 6.2831855f / 2047.0f);

    fftData.assign (2 * fftPoints, 0.0f);
    inputSpectrumDb.assign (spectrumSize, silentSpectrumDb);
    outputSpectrumDb.assign (spectrumSize, silentSpectrumDb);
    medianScratch.assign (spectrumSize, 0.0f);
}

void Analyzer::beginOfflineRender() noexcept
{
    // From here on the analyzer thread leaves every pass to the audio thread; a pass it
    // has already begun ends before the lock is ours.
    passesOnAudioThread.store (true);
    const std::lock_guard lock (passLock);
    resetAnalysis();
}

void Analyzer::offlinePass() noexcept
{
    const std::lock_guard lock (passLock);
    framePass (exchange.inputWritePos.load (std::memory_order_relaxed));
}

void Analyzer::endOfflineRender() noexcept
{
    if (passesOnAudioThread.load (std::memory_order_relaxed))
        passesOnAudioThread.store (false);
}

void Analyzer::poll() noexcept
{
    const std::lock_guard lock (passLock);
    if (passesOnAudioThread.load())
        return; // an offline render analyses on the audio thread

    const uint32_t now = millisecondClock();
    const uint32_t p = exchange.inputWritePos.load (std::memory_order_acquire);
    if (p != lastSeenWritePos)
    {
        lastSeenWritePos = p;
        lastAudioMs = now;
    }

    if (p - lastAnalysedPos >= hopSamples)
    {
        catchUpDecay (now);
        if (! displayOpen() && ! anySlotOn() && p - lastAnalysedPos <= mostSamplesInOnePoll)
        {
            // Nobody uses the results at once: every hop is analysed in turn, as in an
            // export, a few at a time and with far fewer wake-ups.
            while (p - lastAnalysedPos >= hopSamples)
                framePass (lastAnalysedPos + hopSamples);
        }
        else
        {
            framePass (p);
        }
    }
    else if (displayOpen())
    {
        idleDecay (now);
    }
}

int Analyzer::pollIntervalMs() const noexcept
{
    if (displayOpen())
        return activePollMs;
    if (millisecondClock() - lastAudioMs >= restAfterMs)
        return restingPollMs; // no audio: nothing to analyse
    const double sampleRate = exchange.analysisSampleRate.load();
    if (! isSupportedSampleRate (sampleRate))
        return restingPollMs; // no pass can run at such a rate
    if (! anySlotOn())
    {
        // Every slot off: the passes only keep the analysis going, hop by hop, so a poll
        // need only come before more new audio than one frame holds has arrived.
        const double frameMs = 1000.0 * fftPoints / sampleRate;
        return std::clamp (static_cast<int> (0.9 * frameMs), activePollMs, restingPollMs);
    }
    return activePollMs;
}

bool Analyzer::displayOpen() const noexcept { return exchange.openDisplays.load (std::memory_order_relaxed) > 0; }

void Analyzer::resetAnalysis() noexcept
{
    for (auto* ring : { &exchange.inputRing, &exchange.outputRing })
        for (auto& sample : *ring)
            sample.store (0.0f, std::memory_order_relaxed);
    lastAnalysedPos = exchange.inputWritePos.load (std::memory_order_relaxed);
    decayStepsDone = 0;
    displayFollows = false;
    inputSilent = false;
    inputChanged = true;
    restingOnSilence = false;

    std::fill (inputSpectrumDb.begin(), inputSpectrumDb.end(), silentSpectrumDb);
    std::fill (outputSpectrumDb.begin(), outputSpectrumDb.end(), silentSpectrumDb);
    {
        const juce::SpinLock::ScopedLockType lock (exchange.bandLock);
        std::fill (std::begin (exchange.inputBandDb), std::end (exchange.inputBandDb), silentSpectrumDb);
        std::fill (std::begin (exchange.outputBandDb), std::end (exchange.outputBandDb), silentSpectrumDb);
    }

    slotTrackers = {};
    for (auto& target : fullAutoTargets)
        target = {};
    sibilance = {};
    for (auto& published : exchange.slotTracking)
        published.reset();
    exchange.deEssBand.reset();
}

void Analyzer::framePass (uint32_t writePos) noexcept
{
    lastAnalysedPos = writePos;
    decayStepsDone = 0;

    // A rate that is no rate (NaN, zero, infinite, tiny) leaves the analyzer idle: no bin
    // table or band can be built from it.
    const double sampleRate = exchange.analysisSampleRate.load();
    if (! isSupportedSampleRate (sampleRate))
        return;

    const auto fs = static_cast<float> (sampleRate);
    if (sampleRate != bandTableSampleRate)
    {
        buildDisplayBands (fs, displayBands.data());
        bandTableSampleRate = sampleRate;
    }

    inputSilent = readFrame (exchange.inputRing, writePos);
    const bool display = displayOpen();
    if (inputSilent && restingOnSilence && ! display && ! anySlotOn())
    {
        lastFrameMs = millisecondClock(); // a pass that changes nothing: no need to run it
        displayFollows = false;
        return;
    }

    inputChanged = updateSpectrum (inputSilent, inputSpectrumDb, Spectrum::smoothed);
    if (display)
    {
        // The output spectrum only shows; after a time without a display it starts afresh
        // from this frame, so that a display that opens is live at once.
        const bool outputSilent =
            readFrame (exchange.outputRing, exchange.outputWritePos.load (std::memory_order_acquire));
        updateSpectrum (outputSilent, outputSpectrumDb, displayFollows ? Spectrum::smoothed : Spectrum::restarted);
        updateBandLevels();
    }
    displayFollows = display;

    const auto sibilanceBefore = sibilance;
    const float binHz = binHzFor (fs);
    assignBands (binHz);
    for (int s = 0; s < numSlots; ++s)
        if (isSwitchOn (exchange.rawParams[s][slotOn]->load()))
            analyzeSlot (s, sampleRate);
    restingOnSilence = restsOnSilence (sibilanceBefore);

    lastFrameMs = millisecondClock();
}

uint32_t Analyzer::decayStepsDue (uint32_t nowMs) const noexcept
{
    const uint32_t sinceFrameMs = nowMs - lastFrameMs;
    return sinceFrameMs < holdMs ? 0 : 1 + (sinceFrameMs - holdMs) / decayIntervalMs;
}

void Analyzer::catchUpDecay (uint32_t nowMs) noexcept
{
    // The input spectrum falls during a pause as it would have with a display open: the
    // analysis that follows must not depend on whether anyone watched.
    const uint32_t due = decayStepsDue (nowMs);
    if (due > decayStepsDone)
        decaySpectrum (inputSpectrumDb.data(), due - decayStepsDone);
    decayStepsDone = due;
}

void Analyzer::idleDecay (uint32_t nowMs) noexcept
{
    const uint32_t due = decayStepsDue (nowMs);
    if (due == decayStepsDone)
        return;
    decaySpectrum (inputSpectrumDb.data(), due - decayStepsDone);
    if (displayFollows)
        decaySpectrum (outputSpectrumDb.data(), due - decayStepsDone);
    else // nobody kept it while no display was open: it shows again with the next frame
        std::fill (outputSpectrumDb.begin(), outputSpectrumDb.end(), silentSpectrumDb);
    decayStepsDone = due;
    updateBandLevels();
}

bool Analyzer::readFrame (const SampleRing& ring, uint32_t end) noexcept
{
    bool silent = true;
    for (uint32_t i = 0; i < fftPoints; ++i)
    {
        const float x = ring[(end - fftPoints + i) & sampleRingMask].load (std::memory_order_relaxed);
        // One NaN would turn every bin NaN; a broken sample counts as silence instead.
        fftData[i] = (std::isfinite (x) ? x : 0.0f) * window[i];
        silent = silent && fftData[i] == 0.0f;
    }
    return silent;
}

bool Analyzer::updateSpectrum (bool silentFrame, std::vector<float>& spectrumDb, Spectrum kind) noexcept
{
    // Silence has no spectrum to compute: every magnitude is zero.
    if (silentFrame && kind == Spectrum::smoothed)
        return smoothSpectrumOfSilence (spectrumDb.data());

    std::fill (fftData.begin() + fftPoints, fftData.end(), 0.0f);
    // Only bins 0 .. 1024 are used: their magnitudes are the same either way, and the
    // mirrored half is not worth computing.
    fft.magnitudes (fftData.data());
    if (kind == Spectrum::smoothed)
        smoothSpectrum (fftData.data(), spectrumDb.data());
    else
        setSpectrum (fftData.data(), spectrumDb.data());
    return true;
}

bool Analyzer::anySlotOn() const noexcept
{
    for (int s = 0; s < numSlots; ++s)
        if (isSwitchOn (exchange.rawParams[s][slotOn]->load()))
            return true;
    return false;
}

bool Analyzer::restsOnSilence (const SibilanceDetector& sibilanceBefore) const noexcept
{
    // Over silence the input spectrum stays put once no bin moves, and the sibilance detector
    // once a pass over that spectrum left it as it was. With no slot on, the full-auto
    // targets stay cleared and no tracker runs: another such pass would change nothing.
    if (! inputSilent || inputChanged || ! (sibilance == sibilanceBefore) || anySlotOn())
        return false;
    for (const auto& target : fullAutoTargets)
        if (! (target == FullAutoTarget {}))
            return false;
    return true;
}

void Analyzer::updateBandLevels() noexcept
{
    const juce::SpinLock::ScopedLockType lock (exchange.bandLock);
    computeDisplayBandLevels (displayBands.data(), inputSpectrumDb.data(), exchange.inputBandDb);
    computeDisplayBandLevels (displayBands.data(), outputSpectrumDb.data(), exchange.outputBandDb);
}

void Analyzer::assignBands (float binHz) noexcept
{
    sibilance.update (inputSpectrumDb.data(), binHz);
    exchange.deEssBand.store ({ sibilance.bandLowHz, sibilance.bandHighHz, sibilance.bandDepthDb });

    FullAutoSlotInputs slots[numSlots];
    for (int s = 0; s < numSlots; ++s)
    {
        slots[s].on = isSwitchOn (exchange.rawParams[s][slotOn]->load());
        slots[s].fullAuto = isSwitchOn (exchange.rawParams[s][slotFullAuto]->load());
        slots[s].deEss = isSwitchOn (exchange.rawParams[s][slotDeEss]->load());
        slots[s].lowCutHz = exchange.rawParams[s][slotLowCut]->load();
        slots[s].hiCutHz = exchange.rawParams[s][slotHiCut]->load();
    }
    FullAutoBand bands[numSlots];
    assignFullAuto (slots, sibilance, inputSpectrumDb.data(), binHz, medianScratch.data(), fullAutoTargets, bands);
    for (size_t s = 0; s < numSlots; ++s)
    {
        if (! bands[s].publish)
            continue;
        exchange.slotTracking[s].fullAutoLowHz.store (bands[s].lowHz);
        exchange.slotTracking[s].fullAutoHighHz.store (bands[s].highHz);
    }
}

void Analyzer::analyzeSlot (int slot, double sampleRate) noexcept
{
    const float binHz = binHzFor (static_cast<float> (sampleRate));
    const auto index = static_cast<size_t> (slot);
    auto& tracker = slotTrackers[index];
    auto& published = exchange.slotTracking[index];
    const auto param = [this, slot] (SlotParam p) { return exchange.rawParams[slot][p]->load(); };

    const auto mode =
        slotModeFor (isSwitchOn (param (slotAuto)), isSwitchOn (param (slotDeEss)), isSwitchOn (param (slotFullAuto)));
    BandEdges band;
    if (mode == modeFullAuto)
    {
        const auto& target = fullAutoTargets[index];
        if (target.isDeEss)
        {
            published.store (proposeForSibilance (sibilance));
            return;
        }
        if (! (target.targetHz > 0.0f))
        {
            const float prominence = fadeWithoutTarget (tracker);
            published.prominenceDb.store (prominence);
            published.proposedDepthDb.store (depthForProminence (prominence));
            return;
        }
        band = { published.fullAutoLowHz.load(), published.fullAutoHighHz.load() };
    }
    else if (mode == modeDeEss)
        band = { sibilance.bandLowHz, sibilance.bandHighHz };
    else
        band = bandEdgesFor (param (slotLowCut), param (slotHiCut));

    published.store (
        trackResonance (tracker, inputSpectrumDb.data(), binHz, band.lowHz, band.highHz, medianScratch.data()));
}
