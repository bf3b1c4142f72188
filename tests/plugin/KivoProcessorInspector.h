/*
 * Wraps a processor by reference and forwards to its members, so tests see the live analysis state
 * instead of a copy. Nothing here takes a lock, so values hold still only while no other thread is
 * changing them. For repeatable results a test first calls stopAnalyzer, then drives the work from
 * its own thread with pollAnalyzer or analyzeSlot and reads the outcome through the accessors.
 */
#pragma once

#include "PluginProcessor.h"

// Read access to the processor's thread-private state, for tests only.
struct KivoProcessorInspector
{
    // Not owned: the processor must outlive the inspector. Const methods can still change it,
    // since constness stops at the reference.
    KivoAudioProcessor& processor;

    const std::vector<float>& window() const { return processor.window; }
    const std::vector<float>& fftData() const { return processor.fftData; }
    const std::vector<float>& inputSpectrumDb() const { return processor.inputSpectrumDb; }
    const std::vector<float>& outputSpectrumDb() const { return processor.outputSpectrumDb; }
    const std::vector<float>& medianScratch() const { return processor.medianScratch; }
    const auto& displayBands() const { return processor.displayBands; }
    double bandTableSampleRate() const { return processor.bandTableSampleRate; }
    const auto& slotDsp() const { return processor.slotDsp; }
    const auto& slotTrackers() const { return processor.slotTrackers; }
    const auto& fullAutoTargets() const { return processor.fullAutoTargets; }
    const SibilanceDetector& sibilance() const { return processor.sibilance; }
    float broadbandAttackCoeff() const { return processor.broadbandAttackCoeff; }
    float broadbandReleaseCoeff() const { return processor.broadbandReleaseCoeff; }
    const juce::Thread* analyzerThread() const { return processor.analyzerThread.get(); }
    uint32_t lastFrameMs() const { return processor.lastFrameMs; }

    // For deterministic analysis: stop the thread, then poll by hand.
    void stopAnalyzer() const { processor.analyzerThread->stopThread (2000); }
    void pollAnalyzer() const { processor.analyzerPoll(); }
    // Uses the analysis rate as it stands at the call; the slot index is passed on unchecked.
    void analyzeSlot (int slot) const { processor.analyzeSlot (slot, processor.analysisSampleRate.load()); }
    // The same vector as inputSpectrumDb(), but writable.
    std::vector<float>& inputSpectrum() const { return processor.inputSpectrumDb; }
    SibilanceDetector& sibilanceState() const { return processor.sibilance; }
    FullAutoTarget& target (int slot) const { return processor.fullAutoTargets[slot]; }
};
