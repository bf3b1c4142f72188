// --set: naming a parameter and reading a value the way users type them.

#include "hosting/ParameterLookup.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Parameters as a plug-in shows them: a frequency in Hz and kHz, a gain in dB, a switch;
// with the IDs a host shows for them, made from the string IDs by `hostedId`.
class ThreeParameterProcessor : public juce::AudioProcessor
{
public:
    // Each ID goes through hostedId; the default leaves it as it is. The order of the addParameter
    // calls fixes the indices the tests use: 0 for lo2, 1 for depth2, 2 for on2.
    explicit ThreeParameterProcessor (std::function<juce::String (const char*)> hostedId = [] (const char* id)
                                      { return juce::String (id); })
    {
        // This text also appears in the refusals expected below: the range ends 40 and 20000
        // become "40 Hz" and "20.00 kHz".
        const auto hz = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [] (float value, int) {
                return value >= 1000.0f ? juce::String (value / 1000.0f, 2) + " kHz" : juce::String (value, 0) + " Hz";
            });
        // addParameter takes ownership, so nothing here deletes the parameter. The interval of 0
        // means no snapping, and the skew of 0.3 gives low frequencies more of the 0..1 range, so
        // normalised and plain values are not proportional.
        addParameter (new juce::AudioParameterFloat ({ hostedId ("lo2"), 1 }, "Slot 2 Low",
                                                     { 40.0f, 20000.0f, 0.0f, 0.3f }, 1000.0f, hz));
        const auto db = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [] (float value, int) { return juce::String (value, 1) + " dB"; });
        addParameter (
            new juce::AudioParameterFloat ({ hostedId ("depth2"), 1 }, "Slot 2 Depth", { 0.0f, 24.0f }, 6.0f, db));
        addParameter (new juce::AudioParameterBool ({ hostedId ("on2"), 1 }, "Slot 2 On", false));
    }

    // The overrides from here on are needed because AudioProcessor declares them pure virtual.
    // They are stubs, as the tests use only the parameter list.
    const juce::String getName() const override { return "two"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

TEST (ParameterValue, AParameterIsFoundByStringIdVst3NumberIndexOrNameInEitherFormat)
{
    const auto lo2Number = juce::String (vst3IdForStringId ("lo2"));
    struct Case
    {
        const char* host;
        std::function<juce::String (const char*)> hostedId;
    };
    // As VST3 the processor shows numbers in place of the string IDs, and as LV2 a URI that ends
    // in the ID, yet "lo2" must find the same parameter in both.
    for (const auto& c : { Case { "VST3", [] (const char* id) { return juce::String (vst3IdForStringId (id)); } },
                           Case { "LV2", [] (const char* id) { return "urn:ostrel:test:" + juce::String (id); } } })
    {
        SCOPED_TRACE (c.host);
        ThreeParameterProcessor processor (c.hostedId);
        auto* lo2 = processor.getParameters()[0];
        for (const auto& key : juce::StringArray { "lo2", "0", "Slot 2 Low" })
            EXPECT_EQ (findParameter (processor, key), lo2) << key;
        // Under LV2 the number is neither an ID nor an index of the three parameters, so the
        // lookup gives null.
        EXPECT_EQ (findParameter (processor, lo2Number), juce::String (c.host) == "VST3" ? lo2 : nullptr);
        // The last valid index is 2, so "3" is one past the end. An empty key matches nothing, and
        // names are matched with their case.
        for (const auto& key : juce::StringArray { "lo9", "3", "-1", "", "slot 2 low" })
            EXPECT_EQ (findParameter (processor, key), nullptr) << key;
    }
}

TEST (ParameterValue, ValuesAreReadInTheParametersOwnUnitOrRefused)
{
    ThreeParameterProcessor processor;
    struct Case
    {
        int parameter;
        const char* text;
        float plainValue; // when accepted
        // Empty when the text is accepted; otherwise the whole refusal, and plainValue is not
        // looked at.
        const char* error;
    };
    // A refusal names the number as read, so 21k is reported as 21000. The range ends are
    // accepted: 40 and 20k pass, and so does -0, which equals the lower end 0.
    const Case cases[] {
        { 0, "1500", 1500.0f, "" },
        { 0, "1.5k", 1500.0f, "" },
        { 0, "1.50 kHz", 1500.0f, "" },
        { 0, " 40 ", 40.0f, "" },
        { 0, "20k", 20000.0f, "" },
        { 0, "30", 0.0f, "30 is outside the range 40 Hz .. 20.00 kHz" },
        { 0, "21k", 0.0f, "21000 is outside the range 40 Hz .. 20.00 kHz" },
        { 0, "abc", 0.0f, "\"abc\" is not a number" },
        { 0, "", 0.0f, "\"\" is not a number" },
        { 1, "-0", 0.0f, "" },
        { 1, "6.5", 6.5f, "" },
        { 1, "25", 0.0f, "25 is outside the range 0.0 dB .. 24.0 dB" },
        { 2, "on", 1.0f, "" },
        { 2, "TRUE", 1.0f, "" },
        { 2, "0", 0.0f, "" },
        { 2, "off", 0.0f, "" },
        { 2, "yes", 0.0f, "a switch takes on or off, not \"yes\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto& parameter = *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[c.parameter]);
        juce::String error;
        const float normalised = normalisedValueFor (parameter, c.text, error);
        EXPECT_EQ (error, c.error);
        if (error.isEmpty())
        {
            // The value went through the 0..1 range and back in float, so the tolerance grows with
            // it: about 1.5 Hz at 1500 Hz, 0.001 at 0.
            EXPECT_NEAR (parameter.convertFrom0to1 (normalised), c.plainValue, 1.0e-3f * (1.0f + c.plainValue));
        }
    }
}
