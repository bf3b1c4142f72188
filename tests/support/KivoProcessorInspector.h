#pragma once

#include "PluginProcessor.h"

namespace kivo
{
// Access to the processor's thread-private state, for tests only: the exchange between the
// threads, what the analysis keeps between passes, and the display's work.
struct KivoProcessorInspector
{
    KivoAudioProcessor& processor;

    ThreadExchange& exchange() const { return processor.exchange; }
    AnalysisState& analysis() const { return processor.stream.analysis; }
    FrameAnalysis& analysisTools() const { return processor.analysis; }
    StreamState& stream() const { return processor.stream; }
    DisplayAnalysis& display() const { return processor.display; }
    const auto& slotDsp() const { return processor.stream.engine.slotDsp; }
    float broadbandAttackCoeff() const { return processor.stream.engine.broadbandAttackCoeff; }
    float broadbandReleaseCoeff() const { return processor.stream.engine.broadbandReleaseCoeff; }
    int samplesToNextPass() const { return processor.stream.samplesToNextPass; }
    // The latest 2048 input and output samples, as the analysis and the display take them.
    std::vector<float> inputFrame() const { return frameOf (analysis().input); }
    std::vector<float> outputFrame() const { return frameOf (processor.displayOutput); }

    auto& inputSpectrum() const { return analysis().spectrumDb; }
    SibilanceDetector& sibilanceState() const { return analysis().sibilance; }
    FullAutoTarget& target (int slot) const { return analysis().fullAutoTargets[slot]; }
    bool restingOnSilence() const { return analysis().restingOnSilence; }
    bool dormant() const { return analysis().dormant; }
    TrackingValues& tracking (int slot) const { return analysis().trackings[static_cast<size_t> (slot)]; }
    DeEssValues& deEss() const { return analysis().deEssBand; }

    const auto& displayBands() const { return display().displayBands; }
    double bandTableSampleRate() const { return display().bandTableSampleRate; }
    const auto& displayOutputSpectrum() const { return display().outputSpectrumDb; }

    // For a deterministic display: stop the thread, then poll by hand.
    void stopDisplayThread() const { processor.displayThread->stopThread (2000); }
    bool displayThreadRunning() const { return processor.displayThread->isThreadRunning(); }
    void pollDisplay() const { display().poll(); }
    void setMillisecondClock (DisplayAnalysis::MillisecondClock clock) const { display().millisecondClock = clock; }

    static std::vector<float> frameOf (const FrameHistory& history)
    {
        std::vector<float> frame (FrameHistory::length);
        history.copyFrame (frame.data());
        return frame;
    }
};

inline ThreadExchange& exchangeOf (KivoAudioProcessor& processor)
{
    return KivoProcessorInspector { processor }.exchange();
}
} // namespace kivo
