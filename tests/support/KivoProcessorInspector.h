#pragma once

#include "PluginProcessor.h"

// Read access to the processor's thread-private state, for tests only.
struct KivoProcessorInspector
{
    KivoAudioProcessor& processor;

    Analyzer& analyzer() const { return processor.analyzer; }
    const std::vector<float>& window() const { return analyzer().window; }
    const std::vector<float>& fftData() const { return analyzer().fftData; }
    const std::vector<float>& inputSpectrumDb() const { return analyzer().inputSpectrumDb; }
    const std::vector<float>& outputSpectrumDb() const { return analyzer().outputSpectrumDb; }
    const std::vector<float>& medianScratch() const { return analyzer().medianScratch; }
    const auto& displayBands() const { return analyzer().displayBands; }
    double bandTableSampleRate() const { return analyzer().bandTableSampleRate; }
    const auto& slotDsp() const { return processor.slotEngine.slotDsp; }
    const auto& slotTrackers() const { return analyzer().slotTrackers; }
    const auto& fullAutoTargets() const { return analyzer().fullAutoTargets; }
    const SibilanceDetector& sibilance() const { return analyzer().sibilance; }
    float broadbandAttackCoeff() const { return processor.slotEngine.broadbandAttackCoeff; }
    float broadbandReleaseCoeff() const { return processor.slotEngine.broadbandReleaseCoeff; }
    const juce::Thread* analyzerThread() const { return processor.analyzerThread.get(); }
    uint32_t lastFrameMs() const { return analyzer().lastFrameMs; }

    // For deterministic analysis: stop the thread, then poll by hand.
    void stopAnalyzer() const { processor.analyzerThread->stopThread (2000); }
    void pollAnalyzer() const { analyzer().poll(); }
    void analyzeSlot (int slot) const { analyzer().analyzeSlot (slot, processor.analysisSampleRate.load()); }
    void setMillisecondClock (Analyzer::MillisecondClock clock) const { analyzer().millisecondClock = clock; }
    std::vector<float>& inputSpectrum() const { return analyzer().inputSpectrumDb; }
    SibilanceDetector& sibilanceState() const { return analyzer().sibilance; }
    FullAutoTarget& target (int slot) const { return analyzer().fullAutoTargets[slot]; }
};
