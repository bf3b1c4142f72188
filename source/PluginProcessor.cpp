#include "PluginProcessor.h"

#include "ParameterLayout.h"
#include "SavedState.h"
#include "core/SupportedSampleRate.h"
#include "ui/PluginEditor.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
juce::AudioProcessorValueTreeState::ParameterLayout KivoAudioProcessor::createLayout()
{
    return createParameterLayout();
}

//==============================================================================
KivoAudioProcessor::DisplayThread::DisplayThread (DisplayAnalysis& displayIn, ThreadExchange& exchangeIn)
    : juce::Thread ("KIVO_FFT")
    , display (displayIn)
    , exchange (exchangeIn)
{
}

void KivoAudioProcessor::DisplayThread::run()
{
    // A display takes a frame every 512 samples (10.7 ms at 48 kHz): polled at twice that.
    constexpr int pollMs = 5;
    juce::ScopedNoDenormals noDenormals;
    while (! threadShouldExit())
    {
        if (exchange.openDisplays.load() <= 0)
        {
            display.pause();
            wait (-1); // until a display opens, or the instance goes
            continue;
        }
        exchange.displayPolls.fetch_add (1, std::memory_order_relaxed);
        display.poll();
        wait (pollMs);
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

    // The parameter tree polls the parameters on a timer (2 to 50 times a second, for the
    // instance's life) to copy their values into its properties. Nothing of ours reads those
    // but a saved state, and copyState() brings them up to date first: the timer would only
    // wake the host's message thread and JUCE's timer thread. (The cast reaches the tree's
    // private Timer base, which C++ allows a cast to do.)
    ((juce::Timer&)parameters).stopTimer();

    // Last: from here on the display thread reads the exchange.
    displayThread = std::make_unique<DisplayThread> (display, exchange);
    displayThread->startThread (juce::Thread::Priority::low);
}

KivoAudioProcessor::~KivoAudioProcessor()
{
    // First: no member may go while the display thread still reads it.
    if (displayThread != nullptr)
        displayThread->stopThread (2000);
}

//==============================================================================
const juce::String KivoAudioProcessor::getName() const { return "OA VoRidod"; }

void KivoAudioProcessor::prepareToPlay (double sampleRate, int)
{
    preparedSampleRate = sampleRate;
    freshStream.engine.prepare (static_cast<float> (sampleRate));
    restart();
    offlineStartDue = true;
    setLatencySamples (0);
}

void KivoAudioProcessor::releaseResources() {}

// Hosts call it when they stop and start processing: what follows starts as after prepareToPlay.
void KivoAudioProcessor::reset() { restart(); }

void KivoAudioProcessor::restart() noexcept
{
    stream = freshStream;
    settingsDue = true;
}

void KivoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;

    // The host may switch between real time and offline between any two blocks; every export
    // starts where a fresh instance would, whatever played before it.
    if (isNonRealtime())
    {
        if (offlineStartDue)
            restart();
        offlineStartDue = false;
    }
    else
    {
        offlineStartDue = true;
    }

    // Two channels are a linked pair: one detection signal and one gain for both.
    float* left = buffer.getWritePointer (0);
    float* right = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;

    // Every decision falls on the stream's grid, not where the host's blocks begin or end: a
    // pass after every 512 input samples, and a chunk's settings and gain ramps at its first
    // sample. So any split of the stream gives the same samples, in real time as offline.
    followHostTimeline();
    readSlotParams();
    followDisplays();
    for (int pos = 0; pos < numSamples;)
    {
        const int offset = stream.chunkOffset();
        if (offset == 0 || ! stream.chunkPlanned)
            beginChunk();
        const int n = std::min (numSamples - pos, chunkSamples - offset);
        processPiece (left + pos, right != nullptr ? right + pos : nullptr, offset, n);
        pos += n;
        stream.samplesToNextPass -= n;
        if (stream.samplesToNextPass == 0)
        {
            stream.samplesToNextPass = FrameAnalysis::hopSamples;
            framePass();
        }
    }
    publishStatus();
}

// While the host plays, the passes fall where its timeline is at a multiple of 512 samples, so
// that a stretch of a project is analysed at the same positions in every playback and export,
// however much the host processed before it (a pre-roll split, a locate, a loop). Otherwise
// they go on counting from prepareToPlay. A stream that resumes elsewhere on the grid decides
// the chunk it lands in afresh. When the host starts playing, the stream starts afresh, as an
// export from the same position does: what the instance heard while the transport stood (the
// host's silence, for however long) never reaches the sound. A block without news of the
// timeline (LV2 hosts send the position only when it changes, and Ardour cuts its cycles at
// automation events) goes on as the blocks before it.
void KivoAudioProcessor::followHostTimeline() noexcept
{
    const auto* host = getPlayHead();
    if (host == nullptr)
        return;
    const auto position = host->getPosition();
    if (! position.hasValue())
        return;
    const bool playing = position->getIsPlaying();
    if (playing && ! hostWasPlaying)
        restart();
    hostWasPlaying = playing;
    if (! playing)
        return;
    const auto timeInSamples = position->getTimeInSamples();
    if (! timeInSamples.hasValue())
        return;
    constexpr juce::int64 hop = FrameAnalysis::hopSamples;
    const auto toNextPass = static_cast<int> (hop - ((*timeInSamples % hop) + hop) % hop);
    if (toNextPass != stream.samplesToNextPass)
        stream.chunkPlanned = false;
    stream.samplesToNextPass = toNextPass;
}

void KivoAudioProcessor::readSlotParams() noexcept
{
    for (size_t s = 0; s < numSlots; ++s)
        for (size_t p = 0; p < numSlotParams; ++p)
            blockParams[s][p] = exchange.rawParams[s][p]->load (std::memory_order_relaxed);
    settingsDue = true;
}

// The output is kept for a display only while one is open. One that opens starts from the
// latest input, which is the output as long as the slots are at rest, and is live at once.
void KivoAudioProcessor::followDisplays() noexcept
{
    const bool open = exchange.openDisplays.load (std::memory_order_relaxed) > 0;
    if (open && ! displayFed)
        displayOutput = stream.analysis.input;
    displayFed = open;
}

void KivoAudioProcessor::beginChunk() noexcept
{
    stream.chunkPlanned = true;
    if (! isSupportedSampleRate (preparedSampleRate))
        return; // no filter can be designed: processPiece passes the audio through

    // The settings follow from the block's parameters and the analysis' results, which change
    // only at a block's start and at a pass.
    const auto fs = static_cast<float> (preparedSampleRate);
    if (settingsDue)
        for (int s = 0; s < numSlots; ++s)
            slotSettings[static_cast<size_t> (s)] = resolveSlotSettings (slotInputs (s), fs);
    settingsDue = false;
    stream.engine.beginChunk (slotSettings, fs);
}

void KivoAudioProcessor::processPiece (float* left, float* right, int firstIndex, int numSamples) noexcept
{
    stream.analysis.input.push (left, right, numSamples);
    // No filter can be designed for an unsupported rate: the audio passes untouched.
    if (isSupportedSampleRate (preparedSampleRate))
        stream.engine.process (left, right, firstIndex, numSamples);
    if (displayFed)
        displayOutput.push (left, right, numSamples);
}

void KivoAudioProcessor::framePass() noexcept
{
    analysis.pass (stream.analysis, preparedSampleRate, blockParams);
    settingsDue = true;

    // Handed over only while someone looks, and never waited for: the display works out the
    // spectra on its own thread.
    if (! displayFed)
        return;
    auto& frame = exchange.displayFeed.writeBuffer();
    stream.analysis.input.copyFrame (frame.input.data());
    displayOutput.copyFrame (frame.output.data());
    frame.sampleRate = preparedSampleRate;
    exchange.displayFeed.publish();
}

SlotInputs KivoAudioProcessor::slotInputs (int slot) const noexcept
{
    SlotInputs in;
    const auto& params = blockParams[static_cast<size_t> (slot)];
    std::copy (params.begin(), params.end(), in.params);
    in.tracking = stream.analysis.trackings[static_cast<size_t> (slot)];
    in.deEss = stream.analysis.deEssBand;
    return in;
}

// Once per block, as the block ends: the meters show where each cut stands, and an unsupported
// rate shows that nothing is cut.
void KivoAudioProcessor::publishStatus() noexcept
{
    const bool cutting = isSupportedSampleRate (preparedSampleRate);
    for (size_t s = 0; s < numSlots; ++s)
    {
        const auto& settings = cutting ? stream.engine.chunkSettings[s] : SlotSettings {};
        const auto& cut = stream.engine.slotDsp[s].cut;
        auto& status = exchange.slotStatus[s];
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
}

//==============================================================================
const SlotStatus& KivoAudioProcessor::getSlotStatus (int slot) const noexcept
{
    return exchange.slotStatus[static_cast<size_t> (slot)];
}

void KivoAudioProcessor::displayOpened() noexcept
{
    exchange.openDisplays.fetch_add (1);
    if (displayThread != nullptr)
        displayThread->notify(); // it waits for a display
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

} // namespace kivo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new kivo::KivoAudioProcessor(); }
