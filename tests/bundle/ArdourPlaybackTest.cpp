// Playback is the export in a real DAW: Ardour 7's headless Lua session plays and exports one
// session with the plug-in (VST3, De-Ess at 24 dB) on a voice track, at several buffer sizes,
// and they give the same samples.
#include "BitIdentical.h"
#include "BundleFixture.h"

#include <juce_dsp/juce_dsp.h>

#include <iostream>

namespace
{
constexpr double rate = 48000.0;
constexpr int lead = 48000; // the silence before the voice

// Energy above 4 kHz of samples [start, start + length) of the first channel.
double energyAbove4kHz (const juce::AudioBuffer<float>& audio, int start, int length)
{
    constexpr int order = 10, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size);
    double energy = 0.0;
    for (int frame = start; frame + size <= start + length; frame += size)
    {
        std::fill (data.begin(), data.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            data[static_cast<size_t> (i)] =
                audio.getSample (0, frame + i) * (0.5f - 0.5f * std::cos (6.2831855f * static_cast<float> (i) / size));
        fft.performFrequencyOnlyForwardTransform (data.data());
        for (int k = static_cast<int> (4000.0 * size / rate); k < size / 2; ++k)
            energy += double (data[static_cast<size_t> (k)]) * data[static_cast<size_t> (k)];
    }
    return energy;
}

// The RMS level in dBFS of a - b over [start, start + length), b read `lag` samples later.
double differenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int lag, int start,
                     int length)
{
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = start; i < start + length; ++i)
        {
            const double d = a.getSample (c, i) - b.getSample (c, i + lag);
            sum += d * d;
        }
    return 10.0 * std::log10 (sum / (2.0 * length) + 1.0e-30);
}

// The first sample at which `take`, read `lag` samples later, differs from `reference`; -1 if
// none does where both have samples.
int firstDifference (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& take, int lag)
{
    for (int i = std::max (0, -lag); i < reference.getNumSamples() && i + lag < take.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            if (reference.getSample (c, i) != take.getSample (c, i + lag))
                return i;
    return -1;
}

// Where `capture` best lines up with `reference`: the lag, within 8192 samples, that leaves the
// least difference over a quarter of a second of the voice.
int alignment (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& capture)
{
    int best = 0;
    double bestDb = 1.0e9;
    for (int lag = -8192; lag <= 8192; ++lag)
        if (const double db = differenceDb (reference, capture, lag, lead + 48000, 12000); db < bestDb)
        {
            bestDb = db;
            best = lag;
        }
    return best;
}

struct ArdourPlayback : BundleTest
{
    juce::String ardourLua = KIVO_ARDOUR_LUA;
    juce::File home, session;
    // The session's plug-in: its format and "label=value,..." settings (empty: De-Ess on slot 1).
    juce::String format = "VST3", settings;
    juce::StringArray extraEnvironment; // for one step

    void SetUp() override
    {
        BundleTest::SetUp();
        if (ardourLua.isEmpty())
            GTEST_SKIP() << "no Ardour Lua session tool in this build";
        home = dir.getChildFile ("home");
        session = dir.getChildFile ("session");
        const juce::File hosts (KIVO_HOSTS_DIR);
        const auto config = home.getChildFile (".config/ardour7");
        ASSERT_TRUE (config.getChildFile ("scripts").createDirectory());
        ASSERT_TRUE (config.getChildFile ("export").createDirectory());
        ASSERT_TRUE (hosts.getChildFile ("scripts/kivo_test_voice.lua")
                         .copyFileTo (config.getChildFile ("scripts/kivo_test_voice.lua")));
        ASSERT_TRUE (hosts.getChildFile ("export/kivo-float.preset")
                         .copyFileTo (config.getChildFile ("export/kivo-float.preset")));

        // Ardour lists a VST3 plug-in once its scanner has described it, by the bundle's full path.
        const auto vst3 = home.getChildFile (".vst3");
        ASSERT_TRUE (vst3.createDirectory());
        const auto link = vst3.getChildFile (juce::File (bundle).getFileName());
        ASSERT_TRUE (juce::File (bundle).createSymbolicLink (link, true));
        runCommand ({ "env", "HOME=" + home.getFullPathName(), "LD_LIBRARY_PATH=/usr/lib/ardour7",
                      "/usr/lib/ardour7/ardour-vst3-scanner", "--force", link.getFullPathName() });
    }

    // One step of the session script; its output, once it printed `done` (Ardour 7.3 itself
    // sometimes crashes while closing a session, after the work: such a run counts).
    juce::String step (const juce::String& name, int buffer, const juce::String& done, const juce::File& out = {})
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (out != juce::File())
                out.deleteRecursively(); // nothing half-written by a crashed attempt
            juce::StringArray command { "env",
                                        "HOME=" + home.getFullPathName(),
                                        "KIVO_SESSION=" + session.getFullPathName(),
                                        "KIVO_STEP=" + name,
                                        "KIVO_BUFFER=" + juce::String (buffer),
                                        "KIVO_OUT=" + out.getFullPathName(),
                                        "KIVO_FORMAT=" + format,
                                        "LV2_PATH=" +
                                            juce::File (KIVO_LV2_BUNDLE_PATH).getParentDirectory().getFullPathName() };
            if (settings.isNotEmpty())
                command.add ("KIVO_SETTINGS=" + settings);
            command.addArray (extraEnvironment);
            command.addArray (
                { ardourLua, juce::File (KIVO_HOSTS_DIR).getChildFile ("ArdourPlayback.lua").getFullPathName() });
            const auto result = runCommand (command);
            if (result.output.contains (done))
            {
                EXPECT_TRUE (result.output.contains ("block size " + juce::String (buffer)) || name == "material")
                    << result.output;
                return result.output;
            }
            if (result.output.contains ("Error:"))
            {
                ADD_FAILURE() << result.output;
                return {};
            }
        }
        ADD_FAILURE() << name << " at " << buffer << " crashed three times";
        return {};
    }

    // Ardour 7.3 now and then overwrites a few samples of an export, with or without a
    // plug-in (README: scripted exports in Ardour 7.3), so a take counts once a second export
    // gave the same samples, as the README advises users.
    juce::AudioBuffer<float> exported (int buffer, const juce::String& name)
    {
        std::vector<juce::AudioBuffer<float>> takes;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto folder = dir.getChildFile (name + "-" + juce::String (attempt));
            step ("export", buffer, "exported", folder);
            takes.push_back (readAudioFile (folder.getChildFile ("take.wav")));
            for (size_t i = 0; i + 1 < takes.size(); ++i)
                if (bitIdentical (takes[i], takes.back()))
                    return takes.back();
        }
        ADD_FAILURE() << "three exports at " << buffer << " gave three different files";
        return takes.front();
    }

    // A real-time capture of at least `samples` samples without xruns; on a loaded machine
    // the dummy backend may fall behind, so a capture with xruns or a short one is taken again.
    juce::AudioBuffer<float> captured (int buffer, int samples)
    {
        juce::StringArray attempts;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto output = step ("capture", buffer, "captured");
            juce::StringArray files;
            int xruns = -1;
            for (const auto& line : juce::StringArray::fromLines (output))
            {
                if (line.startsWith ("captured "))
                    files.add (line.fromFirstOccurrenceOf ("captured ", false, false));
                if (line.startsWith ("xruns "))
                    xruns = line.fromFirstOccurrenceOf ("xruns ", false, false).getIntValue();
            }
            if (files.size() != 2)
            {
                attempts.add ("no stereo recording");
                continue;
            }
            const auto left = readAudioFile (juce::File (files[0])), right = readAudioFile (juce::File (files[1]));
            juce::AudioBuffer<float> stereo (2, std::min (left.getNumSamples(), right.getNumSamples()));
            stereo.copyFrom (0, 0, left, 0, 0, stereo.getNumSamples());
            stereo.copyFrom (1, 0, right, 0, 0, stereo.getNumSamples());
            if (xruns != 0)
                attempts.add (juce::String (xruns) + " xruns");
            else if (stereo.getNumSamples() < samples)
                attempts.add ("short: " + juce::String (stereo.getNumSamples()) + " of " + juce::String (samples));
            else
                return stereo;
        }
        ADD_FAILURE() << "no clean capture at " << buffer << ": " << attempts.joinIntoString (", ");
        return {};
    }
};
} // namespace

// Exports at buffers of 256, 1024 and 2048 and real-time captures at 1024 and 2048 are the
// same samples, however Ardour splits its cycles (a capture once lined up: Ardour's cycles
// start where it likes).
TEST_F (ArdourPlayback, PlaysAndExportsTheSameSamplesAtEveryBufferSize)
{
    ASSERT_TRUE (step ("material", 1024, "material ready").isNotEmpty());
    const auto reference = exported (256, "export-256");
    ASSERT_GE (reference.getNumSamples(), lead + 4 * 48000);
    const int start = lead + 12000, length = 3 * 48000; // the voice, clear of both ends
    ASSERT_GE (start, 8192);
    const double referenceEnergy = energyAbove4kHz (reference, start, length);

    struct Take
    {
        juce::String what;
        juce::AudioBuffer<float> audio;
        bool aligned;
    };
    std::vector<Take> takes;
    takes.push_back ({ "export at 1024", exported (1024, "export-1024"), false });
    takes.push_back ({ "export at 2048", exported (2048, "export-2048"), false });
    takes.push_back ({ "export at 256, again", exported (256, "export-256-again"), false });
    // Room for a capture that starts up to 8192 samples early.
    const int captureSamples = reference.getNumSamples() + 8192;
    takes.push_back ({ "playback at 1024", captured (1024, captureSamples), true });
    takes.push_back ({ "playback at 2048", captured (2048, captureSamples), true });

    for (const auto& take : takes)
    {
        ASSERT_GE (take.audio.getNumSamples(), start + length + 8192) << take.what;
        const int lag = take.aligned ? alignment (reference, take.audio) : 0;
        const double levelDb = 10.0 * std::log10 (energyAbove4kHz (take.audio, start + lag, length) / referenceEnergy);
        const int first = firstDifference (reference, take.audio, lag);
        EXPECT_EQ (first, -1) << take.what << ": above 4 kHz " << levelDb << " dB against the export at 256";
        std::cout << take.what << ": above 4 kHz " << levelDb << " dB against the export at 256, difference "
                  << differenceDb (reference, take.audio, lag, start, length) << " dBFS RMS from sample " << first
                  << " (lag " << lag << ")" << std::endl;
    }
}

// Dense automation on a parameter of a slot that is off (an event every 7 ms; Ardour cuts the
// LV2 version's runs at every one) changes nothing: in both formats, with De-Ess on slot 1 or
// Full Auto on slots 1 to 3, the export with it is the export without it, and so is a capture of
// its real-time playback at 1024; and the export is kivo-host's render of the same audio.
TEST_F (ArdourPlayback, AutomationOnASlotThatIsOffChangesNothing)
{
    // Ardour takes a VST3 parameter as 0 .. 1 (1: 24 dB), an LV2 port in its own range.
    const char* fullAuto =
        "Slot 1 On=1,Slot 1 Full Auto=1,Slot 2 On=1,Slot 2 Full Auto=1,Slot 3 On=1,Slot 3 Full Auto=1";
    const juce::StringArray deEssOptions { "--set", "on0=on", "--set", "deess0=on", "--set", "depth0=24" };
    const juce::StringArray fullAutoOptions { "--set", "on0=on",   "--set", "full0=on", "--set", "on1=on",
                                              "--set", "full1=on", "--set", "on2=on",   "--set", "full2=on" };
    const struct
    {
        const char* format;
        const char* settings;
        juce::StringArray kivoHostOptions; // the same settings
        const char* name;
    } cases[] { { "VST3", "Slot 1 On=1,Slot 1 De-Ess=1,Slot 1 Depth=1", deEssOptions, "VST3, De-Ess" },
                { "VST3", fullAuto, fullAutoOptions, "VST3, Full Auto" },
                { "LV2", "Slot 1 On=1,Slot 1 De-Ess=1,Slot 1 Depth=24", deEssOptions, "LV2, De-Ess" },
                { "LV2", fullAuto, fullAutoOptions, "LV2, Full Auto" } };
    for (const auto& c : cases)
    {
        format = c.format;
        settings = c.settings;
        const juce::String what (c.name);
        session.deleteRecursively();
        ASSERT_TRUE (step ("material", 1024, "material ready").isNotEmpty()) << what;
        const auto plain = exported (1024, what + " plain");
        ASSERT_GE (plain.getNumSamples(), lead + 4 * 48000) << what;
        extraEnvironment = { "KIVO_DRY=1" };
        const auto dry = exported (1024, what + " dry");
        extraEnvironment = { "KIVO_AUTOMATE=Slot 4 Attack" };
        ASSERT_TRUE (step ("automate", 1024, "automated").isNotEmpty()) << what;
        extraEnvironment.clear();
        const auto automated = exported (1024, what + " automated");
        const auto played = captured (1024, plain.getNumSamples() + 8192);
        ASSERT_GT (played.getNumSamples(), 0) << what;

        const int start = lead + 12000, length = 3 * 48000;
        const double cutDb =
            10.0 * std::log10 (energyAbove4kHz (plain, start, length) / energyAbove4kHz (dry, start, length));
        EXPECT_LT (cutDb, -1.0) << what << ": the plug-in cuts";
        // What Ardour exports is what kivo-host renders of the same audio with the same settings.
        const auto dryFile = dir.getChildFile ("dry.wav"), renderedFile = dir.getChildFile ("rendered.wav");
        writeAudioFile (dryFile, dry, rate);
        juce::StringArray render { "render", format == "LV2" ? juce::String (KIVO_LV2_BUNDLE_PATH) : bundle,
                                   dryFile.getFullPathName(), renderedFile.getFullPathName(), "--float" };
        render.addArray (c.kivoHostOptions);
        const auto result = runHost (render);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (firstDifference (plain, readAudioFile (renderedFile), 0), -1) << what << ", kivo-host's render";

        EXPECT_EQ (firstDifference (plain, automated, 0), -1) << what << ", the export with automation";
        EXPECT_EQ (plain.getNumSamples(), automated.getNumSamples()) << what;
        const int lag = alignment (plain, played);
        EXPECT_EQ (firstDifference (plain, played, lag), -1)
            << what << ", playback with automation (lag " << lag << ")";
        std::cout << what << ": above 4 kHz " << cutDb << " dB against the plug-in switched off" << std::endl;
    }
}
