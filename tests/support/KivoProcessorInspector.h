#pragma once

#include "Analyzer.h"
#include "PluginProcessor.h"

// Access to the processor's thread-private state, for tests only: the exchange between the
// threads, and what the analysis keeps between passes.
struct KivoProcessorInspector
{
    KivoAudioProcessor& processor;

    ThreadExchange& exchange() const { return processor.exchange; }
    Analyzer& analyzer() const { return *processor.analyzer; }
    const auto& slotDsp() const { return processor.slotEngine.slotDsp; }
    float broadbandAttackCoeff() const { return processor.slotEngine.broadbandAttackCoeff; }
    float broadbandReleaseCoeff() const { return processor.slotEngine.broadbandReleaseCoeff; }

    const std::vector<float>& window() const { return analyzer().window; }
    const auto& displayBands() const { return analyzer().displayBands; }
    double bandTableSampleRate() const { return analyzer().bandTableSampleRate; }
    std::vector<float>& inputSpectrum() const { return analyzer().inputSpectrumDb; }
    SibilanceDetector& sibilanceState() const { return analyzer().sibilance; }
    FullAutoTarget& target (int slot) const { return analyzer().fullAutoTargets[slot]; }
    bool restingOnSilence() const { return analyzer().restingOnSilence; }

    // For deterministic analysis: stop the thread, then poll by hand.
    void stopAnalyzer() const { processor.analyzerThread->stopThread (2000); }
    void pollAnalyzer() const { analyzer().poll(); }
    void setMillisecondClock (Analyzer::MillisecondClock clock) const { analyzer().millisecondClock = clock; }
};

inline ThreadExchange& exchangeOf (KivoAudioProcessor& processor)
{
    return KivoProcessorInspector { processor }.exchange();
}
