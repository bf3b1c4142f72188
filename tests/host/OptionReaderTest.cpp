// Reading a command line: values, switches and settings, and the usage failures for what
// is not one.

#include "cli/OptionReader.h"
#include "cli/SettingsOptions.h"
#include "hosting/Failure.h"

#include <gtest/gtest.h>

namespace
{
// The usage failure `read` throws, or "" when it throws none.
template <typename Read>
juce::String usageFailureOf (Read&& read)
{
    try
    {
        read();
    }
    catch (const Failure& failure)
    {
        // EXPECT rather than ASSERT, because a fatal assertion needs a void function and this one
        // returns the message. An exception of another type is not caught here and fails the
        // calling test.
        EXPECT_EQ (failure.exitCode, exitUsage) << failure.message;
        return failure.message;
    }
    return {};
}

PluginSettings settingsFrom (const juce::StringArray& args)
{
    PluginSettings settings;
    // The loop has no step of its own: takeSettingsOption moves the reader on, and a word it does
    // not take goes to rejectNext, which must throw or the loop would never end.
    for (OptionReader reader (args, 0); reader.more();)
        if (! takeSettingsOption (reader, settings))
            reader.rejectNext();
    return settings;
}
} // namespace

TEST (OptionReader, WholeNumbersOutsideTheirRangeOrNotWholeAreRefused)
{
    // Both ends of the range are allowed, and a leading zero does not mean octal: "0512" is 512.
    for (const juce::String value : { "1", "65536", "0512" })
        EXPECT_EQ (blockSizeFrom (value), value.getIntValue());
    // 4294967808 is 2^32 + 512, so cut to 32 bits it would pass as a block of 512. A bare
    // getIntValue() would also read "1.5" as 1.
    for (const juce::String value : { "0", "65537", "-1", "1.5", "abc", "", "4294967808", "99999999999" })
        EXPECT_EQ (usageFailureOf ([&] { blockSizeFrom (value); }),
                   "--block takes a block size from 1 to 65536 samples, not " + value);
}

TEST (OptionReader, SwitchesValuesAndArgumentsAreTakenInAnyOrder)
{
    OptionReader reader ({ "in.wav", "--float", "--out", "dir", "other.wav" }, 0);
    juce::String argument, value;
    bool floatOutput = false;
    // Only the next word counts: "in.wav" is in front, so the later "--float" is not found yet.
    EXPECT_FALSE (reader.takeSwitch ("--float", floatOutput));
    EXPECT_TRUE (reader.takeArgument (argument));
    EXPECT_EQ (argument, "in.wav");
    // An option in front is not handed out as an argument, so a caller can try the kinds in any
    // order.
    EXPECT_FALSE (reader.takeArgument (argument));
    EXPECT_TRUE (reader.takeSwitch ("--float", floatOutput) && floatOutput);
    EXPECT_TRUE (reader.takeValue ("--out", value));
    EXPECT_EQ (value, "dir");
    EXPECT_TRUE (reader.takeArgument (argument));
    EXPECT_FALSE (reader.more());

    EXPECT_EQ (usageFailureOf ([] { settingsFrom ({ "--bogus" }); }), "unknown option --bogus");
    EXPECT_EQ (usageFailureOf ([] { settingsFrom ({ "--set" }); }), "missing value after --set");
}

TEST (SettingsOptions, OneStartingPointAndChangesOnTopComeBackAsArguments)
{
    // The preset stands between two changes but comes back first, with the changes after it in
    // their given order and "1.5k" still as typed.
    const auto settings = settingsFrom ({ "--set", "lo2=1.5k", "--preset", "voice-deess", "--set", "on1=on" });
    EXPECT_EQ (settings.presetName, "voice-deess");
    EXPECT_EQ (settingsArguments (settings),
               juce::StringArray ({ "--preset", "voice-deess", "--set", "lo2=1.5k", "--set", "on1=on" }));

    const auto hostPreset = settingsFrom ({ "--plugin-preset", "Voice De-Ess", "--set", "on1=on" });
    EXPECT_EQ (settingsArguments (hostPreset),
               juce::StringArray ({ "--plugin-preset", "Voice De-Ess", "--set", "on1=on" }));

    // Two starting points are refused whichever comes first; the cases below put --preset both
    // before and after the other option.
    const juce::String twoStarts =
        "--preset, --plugin-preset, --state and --vstpreset each give the starting point: use one";
    EXPECT_EQ (usageFailureOf ([] { settingsFrom ({ "--preset", "voice-deess", "--state", "s.bin" }); }), twoStarts);
    EXPECT_EQ (usageFailureOf (
                   [] {
                       settingsFrom ({ "--plugin-preset", "Gentle Mix", "--preset", "gentle-mix" });
                   }),
               twoStarts);
    EXPECT_EQ (usageFailureOf (
                   [] {
                       settingsFrom ({ "--vstpreset", "a.vstpreset", "--preset", "gentle-mix" });
                   }),
               twoStarts);
    EXPECT_EQ (usageFailureOf (
                   [] {
                       // The name is checked while the option is read, before anything uses the
                       // settings.
                       settingsFrom ({ "--preset", "nosuch" });
                   }),
               "no preset nosuch (kivo-host presets lists them)");
    EXPECT_EQ (usageFailureOf ([] { settingsFrom ({ "--set", "lo2" }); }), "--set takes ID=VALUE, not lo2");

    // The field is set directly, so that only the check of format against preset is tested, not
    // the reading of options.
    PluginSettings vstPreset;
    vstPreset.vstPreset = juce::File ("/p/a.vstpreset");
    EXPECT_EQ (usageFailureOf ([&] { requireVst3ForVstPresets (PluginFormatKind::lv2, vstPreset, {}); }),
               "--vstpreset is for VST3 plug-ins (--state takes an LV2 state)");
    EXPECT_EQ (usageFailureOf ([&] { requireVst3ForVstPresets (PluginFormatKind::vst3, vstPreset, {}); }), "");
}
