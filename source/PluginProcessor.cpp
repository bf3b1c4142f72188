#include "PluginProcessor.h"

#include "Analyzer.h"
#include "ParameterLayout.h"
#include "SavedState.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/Levels.h"
#include "dsp/SupportedSampleRate.h"
#include "ui/PluginEditor.h"

#include <algorithm>
#include <cmath>

juce::AudioProcessorValueTreeState::ParameterLayout KivoAudioProcessor::createLayout()
{
    return createParameterLayout();
}

//==============================================================================
KivoAudioProcessor::AnalyzerThread::AnalyzerThread (Analyzer& analyzerToPoll)
    : juce::Thread ("KIVO_FFT")
    , analyzer (analyzerToPoll)
{
}

void KivoAudioProcessor::AnalyzerThread::run()
{
    // The exit test only comes here: a pass that has started always completes.
    while (! threadShouldExit())
    {
        wait (analyzer.pollIntervalMs());
        analyzer.poll();
    }
}

//==============================================================================
KivoAudioProcessor::KivoAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, juce::Identifier (savedStateType), createLayout())
{
    for (int s = 0; s < numSlots; ++s)
        for (int p = 0; p < numSlotParams; ++p)
            exchange.rawParams[s][p] = parameters.getRawParameterValue (slotParamId (s, static_cast<SlotParam> (p)));

    analyzer = std::make_unique<Analyzer> (exchange);
    samplesToNextPass = Analyzer::hopSamples;

    // Last: from here on the analyzer reads the exchange.
    analyzerThread = std::make_unique<AnalyzerThread> (*analyzer);
    analyzerThread->startThread (juce::Thread::Priority::normal);
}

KivoAudioProcessor::~KivoAudioProcessor()
{
    // First: no member may go while the analyzer still reads it.
    if (analyzerThread != nullptr)
        analyzerThread->stopThread (2000);
}

//==============================================================================
const juce::String KivoAudioProcessor::getName() const { return "OA VoRidod"; }

void KivoAudioProcessor::prepareToPlay (double sampleRate, int)
{
    exchange.analysisSampleRate.store (sampleRate);
    slotEngine.reset (static_cast<float> (sampleRate));
    offlineStartDue = true;
    setLatencySamples (0);
}

void KivoAudioProcessor::releaseResources() {}

void KivoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;

    // Two channels are a linked pair: one detection signal and one gain for both.
    float* left = buffer.getWritePointer (0);
    float* right = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;

    // The host may switch between real time and offline between any two blocks.
    if (isNonRealtime())
    {
        processOffline (left, right, numSamples);
        return;
    }
    analyzer->endOfflineRender();
    offlineStartDue = true;
    processSection (left, right, numSamples);
}

void KivoAudioProcessor::processOffline (float* left, float* right, int numSamples) noexcept
{
    if (offlineStartDue)
    {
        startOfflineRender();
        offlineStartDue = false;
    }

    // A pass after every 512 input samples, wherever the host's blocks begin: each stretch
    // between passes is processed as a block of its own, and sees the results of the pass
    // before it, as it would with an analyzer that always kept up.
    for (int pos = 0; pos < numSamples;)
    {
        const int n = std::min (numSamples - pos, static_cast<int> (samplesToNextPass));
        processSection (left + pos, right != nullptr ? right + pos : nullptr, n);
        pos += n;
        samplesToNextPass -= static_cast<uint32_t> (n);
        if (samplesToNextPass == 0)
        {
            samplesToNextPass = Analyzer::hopSamples;
            analyzer->offlinePass();
        }
    }
}

void KivoAudioProcessor::startOfflineRender() noexcept
{
    // Every export starts where a fresh instance would, whatever played before it.
    analyzer->beginOfflineRender();
    slotEngine.reset (static_cast<float> (exchange.analysisSampleRate.load()));
    samplesToNextPass = Analyzer::hopSamples;
}

void KivoAudioProcessor::processSection (float* left, float* right, int numSamples) noexcept
{
    writeRing (exchange.inputRing, exchange.inputWritePos, left, right, numSamples);

    if (! isSupportedSampleRate (getSampleRate()))
    {
        // No filter can be designed for such a rate, so the audio passes untouched.
        writeRing (exchange.outputRing, exchange.outputWritePos, left, right, numSamples);
        return;
    }
    const auto fs = static_cast<float> (getSampleRate());
    const float detectorAttack = onePoleCoeff (broadbandAttackMs, fs);

    std::array<SlotSettings, numSlots> settings;
    for (int s = 0; s < numSlots; ++s)
    {
        settings[static_cast<size_t> (s)] = resolveSlotSettings (readSlotInputs (s), fs);
        slotEngine.handleEnable (s, settings[static_cast<size_t> (s)], fs, detectorAttack);
    }

    slotEngine.process (left, right, numSamples, settings, fs);

    writeRing (exchange.outputRing, exchange.outputWritePos, left, right, numSamples);

    for (int s = 0; s < numSlots; ++s)
        publishStatus (s, settings[static_cast<size_t> (s)]);
}

SlotInputs KivoAudioProcessor::readSlotInputs (int slot) const noexcept
{
    SlotInputs in;
    for (int p = 0; p < numSlotParams; ++p)
        in.params[p] = exchange.rawParams[slot][p]->load (std::memory_order_relaxed);

    in.tracking = exchange.slotTracking[static_cast<size_t> (slot)].load();
    in.deEss = exchange.deEssBand.load();
    return in;
}

void KivoAudioProcessor::publishStatus (int slot, const SlotSettings& settings) noexcept
{
    auto& status = exchange.slotStatus[static_cast<size_t> (slot)];
    const auto& cut = slotEngine.slotDsp[static_cast<size_t> (slot)].cut;

    status.enabled.store (settings.enabled);
    status.mode.store (settings.mode);
    status.lowHz.store (settings.lowHz);
    status.highHz.store (settings.highHz);
    status.centreHz.store (cut.smoothedCentreHz);
    const float gainDb = 20.0f * std::log10 (std::max (1.0e-4f, cut.gain));
    status.gainReductionDb.store (settings.active ? 0.0f - std::max (gainDb, -100.0f) : 0.0f);
    status.attackMs.store (settings.attackMs);
    status.releaseMs.store (settings.releaseMs);
    status.depthDb.store (settings.depthDb);
    status.q.store (settings.q);
}

//==============================================================================
const SlotStatus& KivoAudioProcessor::getSlotStatus (int slot) const noexcept
{
    return exchange.slotStatus[static_cast<size_t> (slot)];
}

void KivoAudioProcessor::displayOpened() noexcept
{
    exchange.openDisplays.fetch_add (1);
    if (analyzerThread != nullptr)
        analyzerThread->notify(); // live spectra at once, not after a resting poll
}

void KivoAudioProcessor::displayClosed() noexcept { exchange.openDisplays.fetch_sub (1); }

void KivoAudioProcessor::copyDisplayLevels (float (&inputDb)[numDisplayBands],
                                            float (&outputDb)[numDisplayBands]) const noexcept
{
    const juce::SpinLock::ScopedLockType lock (exchange.bandLock);
    std::copy (std::begin (exchange.inputBandDb), std::end (exchange.inputBandDb), inputDb);
    std::copy (std::begin (exchange.outputBandDb), std::end (exchange.outputBandDb), outputDb);
}

//==============================================================================
double KivoAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KivoAudioProcessor::acceptsMidi() const { return false; }
bool KivoAudioProcessor::producesMidi() const { return false; }
bool KivoAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* KivoAudioProcessor::createEditor() { return new KivoAudioProcessorEditor (*this); }
bool KivoAudioProcessor::hasEditor() const { return true; }

int KivoAudioProcessor::getNumPrograms() { return 1; }
int KivoAudioProcessor::getCurrentProgram() { return 0; }
void KivoAudioProcessor::setCurrentProgram (int) {}

// Hosts and Steinberg's validator expect the one program to have a name.
const juce::String KivoAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }

void KivoAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void KivoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeSavedState (parameters, editorSize.load(), destData);
}

void KivoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A block that is not ours changes nothing.
    if (auto restored = readSavedState (data, sizeInBytes, parameters))
    {
        editorSize.store (restored->editorSize);
        parameters.replaceState (restored->tree);
    }
}

bool KivoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    return input == output && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new KivoAudioProcessor(); }
