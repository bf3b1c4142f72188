// Checks through the built bundle, loaded by kivo-host the way a DAW loads it.
#include "BundleFixture.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstring>
#include <iostream>
#include <thread>

namespace
{
// Amplitude of the `hz` component of samples [start, start + length), by correlation.
double toneAmplitude (const juce::AudioBuffer<float>& audio, double hz, double rate, int start, int length)
{
    // The result is the amplitude of channel 0 alone; the other channels are not read. The phase
    // uses the absolute index i, but the magnitude below drops the phase, so a window may start
    // anywhere in a tone's cycle.
    double re = 0.0, im = 0.0;
    for (int i = start; i < start + length; ++i)
    {
        const double phase = 6.283185307179586 * hz * i / rate;
        re += audio.getSample (0, i) * std::cos (phase);
        im += audio.getSample (0, i) * std::sin (phase);
    }
    // A sine of amplitude A correlates to A * length / 2, so the factor 2 / length gives A back.
    // That is exact when the window holds whole cycles, as the callers choose: 4000 Hz over 2400
    // samples at 48 kHz is 200 cycles. A length of zero would divide zero by zero.
    return 2.0 * std::sqrt (re * re + im * im) / length;
}

} // namespace

TEST_F (BundleTest, InfoShowsTheIdentityBusesAndParameters)
{
    const auto result = runHost ({ "info", bundle });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto& out = result.output;

    // Each fragment is searched for on its own, so one run reports every missing one. A closing
    // newline pins the end of a value: "parameters: 41\n" does not match 410. Fragments without it
    // leave the rest of their line open.
    for (const auto* line : {
             "factory vendor: Ostrel Audio\n",
             "factory email: \n",
             "factory flags: 16\n",
             "class 0 category: Audio Module Class\n",
             "class 0 id: ABCDEF019182FAEB4D616E7551786377\n",
             "class 0 name: OA VoRidod\n",
             "class 0 subcategories: Fx|Mastering\n",
             "class 0 vendor: Ostrel Audio\n",
             "class 0 version: 1.1.0\n",
             "class 0 cardinality: 7fffffff\n",
             "class 0 flags: 0\n",
             "class 1 category: Component Controller Class\n",
             "class 1 id: ABCDEF011234ABCD4D616E7551786377\n",
             "class 1 name: OA VoRidod\n",
             "class 1 subcategories: Fx|Mastering\n",
             "class 1 version: 1.1.0\n",
             "input buses: 1\n",
             "input bus 0: Input, Stereo, 2 channels\n",
             "output buses: 1\n",
             "output bus 0: Output, Stereo, 2 channels\n",
             "midi input: no\n",
             "midi output: no\n",
             "latency: 0 samples\n",
             "tail: 0.000 s\n",
             "parameters: 41\n",
             "\"Slot 1 On\", default 0.000000 (\"Off\")",
             "\"Slot 3 Low Cut\", default ",
             "(\"1.50 kHz\")",
             "parameter 40: id ",
             ", \"Bypass\", default 0.000000",
         })
        EXPECT_TRUE (out.contains (line)) << "missing: " << line << "\n" << out;

    // Only the major version of the SDK is pinned, so a newer VST 3 SDK does not fail the test.
    EXPECT_TRUE (out.contains ("class 0 sdk: VST 3.")) << out;
    // This cuts out the rest of one parameter's line, so the name and the default text must belong
    // to the same parameter. If the index is not listed the string is empty and both checks fail.
    const auto slot3LowCut =
        out.fromFirstOccurrenceOf ("parameter 25: ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (slot3LowCut.contains ("\"Slot 3 Low Cut\"")) << slot3LowCut;
    EXPECT_TRUE (slot3LowCut.contains ("(\"1.50 kHz\")")) << slot3LowCut;
}

TEST_F (BundleTest, RenderWithAllSlotsOffIsBitIdentical)
{
    for (const int channels : { 1, 2 })
    {
        // 44177 samples do not divide by the block size of 333: 132 full blocks leave 221 samples.
        // The render thus ends on a partial block, which must be neither dropped nor padded in the
        // output.
        const auto in = writeWav ("in" + juce::String (channels) + ".wav", channels, 44100.0, 44100 + 77);
        const auto out = dir.getChildFile ("out" + juce::String (channels) + ".wav");
        const auto result =
            runHost ({ "render", bundle, in.getFullPathName(), out.getFullPathName(), "--block", "333" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("rendered 1.00 s")) << result.output;

        SF_INFO format {};
        const auto original = readAudioFile (in);
        const auto rendered = readAudioFile (out, &format);
        EXPECT_EQ (format.samplerate, 44100);
        // These two assertions stop the test before the comparison below could read past a missing
        // channel or a shorter buffer.
        ASSERT_EQ (rendered.getNumChannels(), channels);
        ASSERT_EQ (rendered.getNumSamples(), original.getNumSamples());
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as
        // different.
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ (std::memcmp (rendered.getReadPointer (c), original.getReadPointer (c),
                                    sizeof (float) * static_cast<size_t> (original.getNumSamples())),
                       0)
                << channels;
    }
}

TEST_F (BundleTest, SettingsAndStatesReachThePlugin)
{
    const auto in = writeWav ("in.wav", 2, 48000.0, 4800);
    const auto out = dir.getChildFile ("out.wav");
    const auto state = dir.getChildFile ("state.bin");
    // The settings name parameters both by id and by display name. Ids count slots from 0 and
    // names from 1, so "Slot 1 On" must come back as on0 below. The "1.5k" also checks that the
    // suffix is read as 1500.
    auto result = runHost ({ "render", bundle, in.getFullPathName(), out.getFullPathName(), "--set", "lo2=1.5k",
                             "--set", "Slot 1 On=on", "--set", "q3=12", "--save-state", state.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::MemoryBlock saved;
    ASSERT_TRUE (state.loadFileAsData (saved));
    // The XML text starts 8 bytes into the saved block. fromUTF8 reads up to the first null, so
    // the wrapper's binary data after the text stays out of the string.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8);
    EXPECT_TRUE (text.contains (R"(<PARAM id="on0" value="1.0"/>)")) << text;
    // getFloatValue reads the leading number and stops at the closing quote. An id that is not in
    // the text gives an empty string and so 0, which fails both checks below.
    const auto valueOf = [&text] (const char* id)
    {
        return text.fromFirstOccurrenceOf (R"(<PARAM id=")" + juce::String (id) + R"(" value=")", false, false)
            .getFloatValue();
    };
    // VST3 passes parameters as normalised values from 0 to 1, so a plain value can pick up
    // rounding on its way to the state; hence the small tolerances.
    EXPECT_NEAR (valueOf ("q3"), 12.0f, 1.0e-4f) << text;
    EXPECT_NEAR (valueOf ("lo2"), 1500.0f, 0.01f) << text;

    // The state comes back through IComponent::setState.
    const auto again = dir.getChildFile ("again.bin");
    // This run has no --set, so the settings in the second state can only have come from the first
    // one.
    result = runHost ({ "render", bundle, in.getFullPathName(), out.getFullPathName(), "--state",
                        state.getFullPathName(), "--save-state", again.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    juce::MemoryBlock restored;
    ASSERT_TRUE (again.loadFileAsData (restored));
    // The comparison covers the size and every byte, the wrapper's trailer included.
    EXPECT_EQ (restored, saved);
}

TEST_F (BundleTest, ACorruptPrivateDataSizeIsIgnoredNotFollowed)
{
    const auto in = writeWav ("in.wav", 2, 48000.0, 2000);
    const auto out = dir.getChildFile ("out.wav");
    const auto saved = savedState (in, out);
    ASSERT_GT (saved.getSize(), 15u);
    // The tag is the last 15 bytes, without a terminating null. Asserting it here proves that the
    // offsets used to corrupt the size below point at the size field.
    const auto text = juce::String (static_cast<const char*> (saved.getData()) + saved.getSize() - 15, 15);
    ASSERT_EQ (text, "JUCEPrivateData");

    // The sizes are the largest signed 64-bit value, one that is -256 when read as signed, and the
    // size of the whole block, which is more than the bytes in front of the size field. Each
    // defeats a different careless bounds check.
    for (const juce::uint64 size :
         { juce::uint64 { 0x7fffffffffffffff }, juce::uint64 { 0xffffffffffffff00 }, juce::uint64 { saved.getSize() } })
    {
        auto corrupt = saved;
        // The size is the 8 bytes just before the tag, so it starts 23 bytes from the end.
        // Everything else in the block stays as it was saved; memcpy is used because the field
        // need not be aligned.
        std::memcpy (static_cast<char*> (corrupt.getData()) + corrupt.getSize() - 15 - 8, &size, sizeof (size));
        const auto corruptFile = dir.getChildFile ("corrupt.bin");
        ASSERT_TRUE (corruptFile.replaceWithData (corrupt.getData(), corrupt.getSize()));

        const auto after = dir.getChildFile ("after.bin");
        const auto result = runHost ({ "render", bundle, in.getFullPathName(), out.getFullPathName(), "--state",
                                       corruptFile.getFullPathName(), "--save-state", after.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        juce::MemoryBlock restored;
        ASSERT_TRUE (after.loadFileAsData (restored));
        // Equality needs two things: the settings in front of the trailer were still restored, and
        // the new state carries a correct size in place of the corrupt one.
        EXPECT_EQ (restored, saved) << "size " << size;
    }
}

TEST_F (BundleTest, DamagedPrivateDataNeitherHangsNorCrashes)
{
    const auto in = writeWav ("in.wav", 2, 48000.0, 2000);
    const auto out = dir.getChildFile ("out.wav");
    const auto saved = savedState (in, out);
    // 23 bytes are the 8 of the size and the 15 of the tag; with fewer, the read below would start
    // before the block.
    ASSERT_GT (saved.getSize(), 23u);

    // The wrapper's trailer: [our block][0 as uint64][value tree][its size as uint64]["JUCEPrivateData"].
    juce::uint64 treeSize = 0;
    std::memcpy (&treeSize, static_cast<const char*> (saved.getData()) + saved.getSize() - 23, sizeof (treeSize));
    // The trailer takes 31 bytes besides the tree: 8 zero bytes, 8 of size and 15 of tag. The
    // sizes are unsigned, so the subtraction below would wrap round to a huge value without this
    // check.
    ASSERT_LT (treeSize + 31, saved.getSize());
    // This is the plug-in's own part of the state. In a block of 1000 bytes with a tree of 60, it
    // would be the first 909.
    const juce::MemoryBlock ours (saved.getData(), saved.getSize() - 31 - treeSize);

    // std::string keeps embedded nulls when it is appended, which the nested units below rely on.
    // Units that contain a null must therefore be built with an explicit length.
    const auto repeated = [] (const std::string& unit, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += unit;
        return text;
    };
    // The explicit length keeps the terminating null in the data: 15 letters and the null.
    const std::string tree ("JUCEPrivateData\0", 16);
    // The literal is split because a hex escape takes in every hex digit that follows it. Joined
    // up, the B of "Bypass" would become part of the escape before it.
    const std::string bypass ("\x01\x01"
                              "Bypass\0",
                              9);
    const std::string huge ("\x04\xff\xff\xff\x7f", 5); // 2^31 - 1 as a compressed int
    // The first four cases announce a huge count or size and then end, so a reader that trusts the
    // number would loop or allocate far beyond the data. The last two really are nested: 300000
    // levels of 5 bytes make about 1.5 MB, and a reader that recurses without a limit would need a
    // stack frame or more for each level.
    const std::pair<const char*, std::string> cases[] {
        { "2^31 properties", tree + huge },
        { "2^31 children", tree + std::string ("\0", 1) + huge },
        { "2^31 array elements", tree + bypass + std::string ("\x01\x01\x07", 3) + huge },
        { "a 2 GiB binary value", tree + bypass + huge + "\x08" },
        { "300000 nested children",
          tree + std::string ("\0\x01\x01", 3) + repeated (std::string ("X\0\0\x01\x01", 5), 300000) },
        { "300000 nested arrays", tree + bypass + repeated ("\x01\x05\x07\x01\x01", 300000) },
    };

    for (const auto& [what, privateData] : cases)
    {
        // The trailer is rebuilt with a truthful size and the right tag, so the wrapper finds the
        // private data and has to parse it. Here the contents are bad, not the size as in the test
        // above.
        juce::MemoryOutputStream damaged;
        damaged.write (ours.getData(), ours.getSize());
        damaged.writeInt64 (0);
        damaged.write (privateData.data(), privateData.size());
        damaged.writeInt64 (static_cast<juce::int64> (privateData.size()));
        damaged.write ("JUCEPrivateData", 15);
        const auto damagedFile = dir.getChildFile ("damaged.bin");
        ASSERT_TRUE (damagedFile.replaceWithData (damaged.getData(), damaged.getDataSize()));

        const auto after = dir.getChildFile ("after.bin");
        const auto result = runHost ({ "render", bundle, in.getFullPathName(), out.getFullPathName(), "--state",
                                       damagedFile.getFullPathName(), "--save-state", after.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << what << ": " << result.output;
        juce::MemoryBlock restored;
        ASSERT_TRUE (after.loadFileAsData (restored));
        // More bytes than our block must come back, which also keeps the copy of its first bytes
        // below within the restored data.
        ASSERT_GT (restored.getSize(), ours.getSize()) << what;
        // Only the plug-in's own block has to survive. What the wrapper saves after it, once its
        // data was damaged, is left open.
        EXPECT_EQ (juce::MemoryBlock (restored.getData(), ours.getSize()), ours) << what;
    }
}

TEST_F (BundleTest, BadInputsFailClearlyAndLeaveNoOutput)
{
    const auto in = writeWav ("in.wav", 2, 48000.0, 1000);
    const auto notWav = dir.getChildFile ("text.wav");
    notWav.replaceWithText ("this is not audio");
    const auto surround = writeWav ("six.wav", 6, 48000.0, 100);
    const auto brokenBundle = dir.getChildFile ("Broken.vst3");
    // The bundle has the folder layout of a real one with a garbage library inside. It therefore
    // gets past the check for a missing bundle and fails at loading, which has its own message.
    brokenBundle.getChildFile ("Contents/x86_64-linux").createDirectory();
    brokenBundle.getChildFile ("Contents/x86_64-linux/Broken.so").replaceWithText ("garbage");
    const auto out = dir.getChildFile ("out.wav");

    // The message is a fragment that the host's output must contain, so its exact wording around
    // the fragment can change.
    struct Case
    {
        const char* what;
        juce::StringArray args;
        const char* message;
    };
    // Apart from the first two, each command is complete except for one bad item, so the expected
    // message can only come from that item. Keep it so when adding a case, or an earlier error may
    // hide the one meant.
    const Case cases[] {
        { "no arguments", {}, "usage" },
        { "unknown command", { "play" }, "unknown command" },
        { "missing bundle",
          { "render", dir.getChildFile ("None.vst3").getFullPathName(), in.getFullPathName(), out.getFullPathName() },
          "no VST3 bundle" },
        { "broken bundle",
          { "render", brokenBundle.getFullPathName(), in.getFullPathName(), out.getFullPathName() },
          "not a loadable VST3 plug-in" },
        { "broken bundle info", { "info", brokenBundle.getFullPathName() }, "cannot load" },
        { "missing input",
          { "render", bundle, dir.getChildFile ("none.wav").getFullPathName(), out.getFullPathName() },
          "no input file" },
        { "not audio",
          { "render", bundle, notWav.getFullPathName(), out.getFullPathName() },
          "not a readable audio file" },
        { "six channels", { "render", bundle, surround.getFullPathName(), out.getFullPathName() }, "mono or stereo" },
        { "unknown parameter",
          { "render", bundle, in.getFullPathName(), out.getFullPathName(), "--set", "lo9=100" },
          "unknown parameter lo9" },
        { "out of range",
          { "render", bundle, in.getFullPathName(), out.getFullPathName(), "--set", "lo0=30000" },
          "outside the range" },
        { "not a number",
          { "render", bundle, in.getFullPathName(), out.getFullPathName(), "--set", "q0=loud" },
          "not a number" },
        { "bad switch",
          { "render", bundle, in.getFullPathName(), out.getFullPathName(), "--set", "on0=2" },
          "on or off" },
        { "bad block", { "render", bundle, in.getFullPathName(), out.getFullPathName(), "--block", "0" }, "--block" },
        { "bad rate", { "render", bundle, in.getFullPathName(), out.getFullPathName(), "--rate", "fast" }, "--rate" },
        { "unknown option",
          { "render", bundle, in.getFullPathName(), out.getFullPathName(), "--loud" },
          "unknown option" },
        { "missing state",
          { "render", bundle, in.getFullPathName(), out.getFullPathName(), "--state",
            dir.getChildFile ("none.bin").getFullPathName() },
          "cannot read the state" },
        { "unwritable output",
          { "render", bundle, in.getFullPathName(), dir.getChildFile ("no/such/dir/out.wav").getFullPathName() },
          "cannot write" },
        { "float into FLAC", // FLAC has no float samples: refused, not written as 24-bit
          { "render", bundle, in.getFullPathName(), dir.getChildFile ("out.flac").getFullPathName(), "--float" },
          "out.flac cannot hold 32-bit float audio: name a .wav" },
    };
    // The cases share one folder and the same output names, so a file left by one case would fail
    // the later ones too. The first case reported is the one to look at.
    for (const auto& c : cases)
    {
        const auto result = runHost (c.args);
        EXPECT_NE (result.exitCode, 0) << c.what;
        EXPECT_TRUE (result.output.contains (c.message)) << c.what << ": " << result.output;
        EXPECT_FALSE (out.exists()) << c.what;
        EXPECT_FALSE (dir.getChildFile ("out.flac").exists()) << c.what;
        // The three files are in.wav, text.wav and six.wav, written above. The count also catches
        // a stray .wav under another name; a case that adds an input file of that type must raise
        // it.
        EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 3) << c.what;
    }
}

TEST_F (BundleTest, LoudBurstsInASlotsBandAreCutAndAQuietToneIsNot)
{
    // A quiet 200 Hz tone throughout, and 4 kHz bursts of 200 ms every 500 ms.
    constexpr double rate = 48000.0;
    constexpr int length = 3 * 48000;
    const auto audio = burstsOverATone (2, rate, 3.0, 0.01, 0.0f);
    const auto in = dir.getChildFile ("bursts.wav");
    writeAudioFile (in, audio, rate);
    const auto out = dir.getChildFile ("cut.wav");
    // The geometric centre of the band is sqrt (2000 * 8000) = 4000 Hz, exactly the frequency of
    // the bursts, while the 200 Hz tone lies far below its lower edge.
    const auto result = runHost ({ "render", bundle, in.getFullPathName(), out.getFullPathName(), "--set", "on0=on",
                                   "--set", "lo0=2000", "--set", "hi0=8000", "--set", "depth0=12" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto rendered = readAudioFile (out);
    // The full length keeps every window below in range: the last burst's ends at sample 5 * 24000
    // + 4800 + 2400 = 127200 of 144000.
    ASSERT_EQ (rendered.getNumSamples(), length);

    // Band-pass loss at the centre (-1.05 dB), the two-octave band's share (-6.99 dB) and
    // 3 dB of headroom leave 2.94 dB of excess; depth 12 cuts 2 dB per dB of excess. The
    // render is an export, so the analysis runs: the bell's centre follows the tracked tone,
    // and in some bursts has not quite reached it by their middle (up to 0.35 dB less cut).
    const double expectedCutDb = 2.0 * (-1.05 + 6.99 - 3.0);
    for (int burst = 0; burst < 6; ++burst)
    {
        // Bursts start every 24000 samples and last 9600. The window covers samples 4800 to 7200
        // of each, after the attack has settled and before the burst ends.
        const int start = burst * 24000 + 4800; // the steady middle of the burst
        const double before = toneAmplitude (audio, 4000.0, rate, start, 2400);
        const double after = toneAmplitude (rendered, 4000.0, rate, start, 2400);
        // The expected change is -5.88 dB. The tolerance of 0.4 dB has to cover the 0.35 dB that a
        // bell still on its way to the tone can cost.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (after / before), -expectedCutDb, 0.4) << "burst " << burst;
    }
    // The tone is measured over the whole file, bursts and gaps alike, so a cut that spilled over
    // to 200 Hz during the bursts would show here.
    const double toneBefore = toneAmplitude (audio, 200.0, rate, 0, length);
    const double toneAfter = toneAmplitude (rendered, 200.0, rate, 0, length);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (toneAfter / toneBefore), 0.0, 0.05);
}

namespace
{
// Energy per frame of 1024 samples in two bands: [0] 300 .. 3000 Hz, [1] 4.5 .. 11 kHz.
std::vector<std::array<double, 2>> bandEnergies (const juce::AudioBuffer<float>& audio, double rate)
{
    constexpr int order = 10, size = 1 << order;
    juce::dsp::FFT fft (order);
    // JUCE's frequency-only transform works in place and needs room for twice the FFT size.
    std::vector<float> data (2 * size);
    std::vector<std::array<double, 2>> frames;
    // Frames do not overlap, and a remainder shorter than 1024 samples is left out. Audio shorter
    // than one frame gives an empty result.
    for (int start = 0; start + size <= audio.getNumSamples(); start += size)
    {
        // The buffer still holds the magnitudes of the previous frame, so it is cleared before the
        // new samples go into its first half.
        std::fill (data.begin(), data.end(), 0.0f);
        // The Hann window keeps a strong component in one band from leaking into the other, which
        // would blur the comparison of the two.
        for (int i = 0; i < size; ++i)
            data[static_cast<size_t> (i)] =
                audio.getSample (0, start + i) * (0.5f - 0.5f * std::cos (6.2831855f * static_cast<float> (i) / size));
        fft.performFrequencyOnlyForwardTransform (data.data());
        std::array<double, 2> e { 0.0, 0.0 };
        // Bin 0, the constant offset, is left out. At 48 kHz the bins are 46.875 Hz apart, so the
        // low band takes bins 7 to 63 and the high band 96 to 234; bin 64 is exactly 3000 Hz and
        // belongs to neither.
        for (int k = 1; k < size / 2; ++k)
        {
            const double hz = k * rate / size;
            // The energies are not scaled for the window or the FFT size, so only ratios between
            // them have a meaning.
            const double p = double (data[static_cast<size_t> (k)]) * data[static_cast<size_t> (k)];
            if (hz >= 300.0 && hz < 3000.0)
                e[0] += p;
            else if (hz >= 4500.0 && hz < 11000.0)
                e[1] += p;
        }
        frames.push_back (e);
    }
    return frames;
}
} // namespace

namespace
{
// How much the hiss bursts lost, in dB: 4.5 .. 11 kHz energy of the frames in a burst.
double hissChangeDb (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after, double rate)
{
    const auto in = bandEnergies (before, rate);
    const auto out = bandEnergies (after, rate);
    double energyIn = 0.0, energyOut = 0.0;
    for (size_t f = 0; f < in.size(); ++f)
        if ((f * 1024) % 19200 < 3600)
        {
            energyIn += in[f][1];
            energyOut += out[f][1];
        }
    return 10.0 * std::log10 (energyOut / energyIn);
}
} // namespace

namespace
{
// Both buffers must have two channels, as the loop does not check it. The lengths are compared
// first so that memcmp stays within both, and the samples must match bit for bit.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * size_t (a.getNumSamples())) != 0)
            return false;
    return true;
}

struct Setting
{
    const char* name;
    std::vector<const char*> settings; // --set values
    bool measuresHiss;                 // otherwise the 1250 Hz tone
};

// The order matters: ExportsAreTheSameAtEveryBlockSize takes the first two entries by index. The
// names become test names, so they must stay distinct after spaces and hyphens turn into
// underscores.
const Setting settings[] {
    { "de-ess", { "on0=on", "deess0=on", "depth0=24" }, true },
    { "full auto", { "on0=on", "full0=on", "on1=on", "full1=on" }, false },
    { "auto", { "on0=on", "auto0=on", "lo0=1000", "hi0=1600" }, false },
    { "four manual slots",
      { "on0=on", "lo0=1000", "hi0=1600", "depth0=12", "on1=on", "on2=on", "on3=on", "depth3=18" },
      false },
    { "all off", {}, false },
};

struct Renders : BundleTest
{
    static constexpr double rate = 48000.0;
    juce::AudioBuffer<float> audio = resonanceAndHiss (2 * 48000, rate);
    juce::File in;

    void SetUp() override
    {
        // The base class creates the scratch folder, so it has to run before a file is placed in
        // it.
        BundleTest::SetUp();
        in = dir.getChildFile ("material.wav");
        writeAudioFile (in, audio, rate);
    }

    juce::AudioBuffer<float> render (const Setting& setting, const juce::String& name, juce::StringArray options,
                                     bool underX = false, juce::String plugin = {})
    {
        // A non-static member cannot be a default argument, so an empty string stands for the VST3
        // bundle.
        if (plugin.isEmpty())
            plugin = bundle;
        // A second render under the same name replaces the file. Callers keep the returned
        // samples, not the file, so "export" and "played" must be read before the next render, as
        // they are here.
        const auto out = dir.getChildFile (name + ".wav");
        juce::StringArray command;
        // xvfb-run has to come first, with the host as the command it runs. That is why the whole
        // line is built here and not through runHost, which puts the host first.
        if (underX)
            command.addArray ({ "xvfb-run", "-a", "-s", "-screen 0 1920x1200x24" });
        command.addArray ({ environment ("KIVO_HOST"), "render", plugin, in.getFullPathName(), out.getFullPathName() });
        command.addArray (options);
        for (const auto& value : setting.settings)
            command.addArray ({ "--set", value });
        // Only runs under xvfb-run are repeated, at most twice. Without a display a failure counts
        // at once, so a host that fails now and then is not hidden.
        auto result = runCommand (command);
        // Two xvfb-run -a starting at once (CTest runs the editor tests beside this) may
        // pick the same display; the loser fails before kivo-host starts.
        for (int retry = 0; underX && result.exitCode != 0 && retry < 2; ++retry)
            result = runCommand (command);
        // An ASSERT cannot be used in a function that returns a value, so the test goes on and
        // reads the file even after a failed run.
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readAudioFile (out);
    }

    // The tone's or the hiss bursts' change, in dB.
    double measure (const Setting& setting, const juce::AudioBuffer<float>& out) const
    {
        if (setting.measuresHiss)
            return hissChangeDb (audio, out, rate);
        const int start = 48000, length = 48000; // the second second, once everything has settled
        return juce::Decibels::gainToDecibels (toneAmplitude (out, 1250.0, rate, start, length) /
                                               toneAmplitude (audio, 1250.0, rate, start, length));
    }
};

struct PlaybackThroughTheBundle : Renders, ::testing::WithParamInterface<Setting>
{
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Setting. Failure messages then show the name of the setting.
void PrintTo (const Setting& setting, std::ostream* out) { *out << setting.name; }
} // namespace

// kivo-host renders offline, as a DAW exports: in both formats, with De-Ess and with Full Auto,
// a render at any block size (one sample, sizes that cut every 32-sample chunk, sizes drawn from
// 1 .. 4096 block by block) is the render at 512, bit for bit. Half a second of the material
// (two bursts of hiss, 47 frame passes) keeps one-sample blocks quick under the sanitizers.
TEST_F (Renders, ExportsAreTheSameAtEveryBlockSize)
{
    const auto shortInput = resonanceAndHiss (24000, rate);
    // This replaces the two-second file from SetUp, while the member audio keeps the long
    // material. The comparison below therefore uses shortInput.
    writeAudioFile (in, shortInput, rate);
    for (const juce::String& plugin : { bundle, juce::String (KIVO_LV2_BUNDLE_PATH) })
        for (const auto& setting : { settings[0], settings[1] })
        {
            const auto what = juce::String (setting.name) + (plugin.endsWith (".lv2") ? " (LV2)" : " (VST3)");
            const auto exported = render (setting, "export", { "--block", "512" }, false, plugin);
            // Without this check a plug-in that passes the audio through unchanged would satisfy
            // every comparison below.
            EXPECT_FALSE (sameSamples (exported, shortInput)) << what << " cuts";
            // Against chunks of 32 samples, 33 leaves one sample over and 1000 leaves 8, so the
            // block edges move through the chunks.
            for (const auto* block : { "1", "33", "random", "1000" })
                EXPECT_TRUE (sameSamples (render (setting, "other", { "--block", block }, false, plugin), exported))
                    << what << ", blocks of " << block;
        }
}

// Playback is the export: kivo-host at the pace of playback (--realtime), at any block size
// (a mixing buffer size, 1000, sizes drawn from 1 .. 4096 block by block), with the editor open
// or not, gives the export's samples bit for bit. One case plays while this process burns a
// core.
TEST_P (PlaybackThroughTheBundle, SoundsLikeTheExport)
{
    const auto& setting = GetParam();
    const auto exported = render (setting, "export", { "--block", "512" });
    // Without xvfb-run the editor cases still run, only with the editor closed, and the label in
    // the messages says which it was.
    const bool haveX = juce::File ("/usr/bin/xvfb-run").existsAsFile();

    struct Playback
    {
        const char* block;
        bool editor;
        bool loaded;
    };
    for (const auto& playback :
         { Playback { "64", false, false }, Playback { "2048", true, false }, Playback { "4096", false, false },
           Playback { "1000", false, true }, Playback { "random", true, false } })
    {
        const bool editor = playback.editor && haveX;
        const auto what = juce::String (setting.name) + ", blocks of " + playback.block +
                          (editor ? ", editor open" : "") + (playback.loaded ? ", a core busy" : "");
        // The flag is set before the thread starts. The thread is created for each playback, and
        // when no load is wanted it finds false and ends at once.
        std::atomic<bool> busy { playback.loaded };
        std::thread burner (
            [&busy]
            {
                // volatile keeps the compiler from removing a loop whose result is not used, so
                // the core stays busy.
                volatile double x = 1.0;
                while (busy.load (std::memory_order_relaxed))
                    x = x * 1.0000001 + 1.0e-9;
            });
        juce::StringArray options { "--realtime", "--block", playback.block };
        if (editor)
            options.add ("--editor");
        const auto played = render (setting, "played", options, editor);
        // The flag must be cleared before join, or join would wait forever. Both come before the
        // ASSERT below, since leaving the scope with a thread still joinable would terminate the
        // process.
        busy = false;
        burner.join();

        ASSERT_EQ (played.getNumSamples(), exported.getNumSamples()) << what;
        EXPECT_TRUE (sameSamples (played, exported)) << what;
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, PlaybackThroughTheBundle, ::testing::ValuesIn (settings),
                          [] (const auto& test) {
                              // GoogleTest allows only letters, digits and underscores in these
                              // names: "de-ess" becomes "de_ess".
                              return juce::String (test.param.name).replace (" ", "_").replace ("-", "_").toStdString();
                          });

TEST_F (BundleTest, DeEssingSpeechLowersTheSibilantsAndLeavesTheVoice)
{
    const auto speech = dir.getChildFile ("speech.wav");
    juce::ChildProcess espeak;
    if (! espeak.start (
            juce::StringArray { "espeak-ng", "-v", "en-us", "-s", "140", "-w", speech.getFullPathName(),
                                "Sister Susie sits and sews shirts for soldiers; such skill at sewing shirts." }))
        GTEST_SKIP() << "espeak-ng is not installed";
    // The speech file has to be complete before the host reads it, so the test waits for the
    // synthesiser to end, for up to 30 seconds.
    espeak.waitForProcessToFinish (30000);
    ASSERT_TRUE (speech.existsAsFile());

    const auto out = dir.getChildFile ("deessed.wav");
    const auto result = runHost ({ "render", bundle, speech.getFullPathName(), out.getFullPathName(), "--set", "on0=on",
                                   "--set", "deess0=on", "--set", "depth0=24" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    SF_INFO format {};
    // The rate comes from the speech file itself, because bandEnergies needs it to place the band
    // limits on the right bins.
    const auto before = readAudioFile (speech, &format);
    const double rate = format.samplerate;
    const auto after = readAudioFile (out);
    const auto in = bandEnergies (before, rate);
    const auto processed = bandEnergies (after, rate);
    // Frame f must be the same stretch of time in both files, and the loop below indexes both with
    // one counter.
    ASSERT_EQ (in.size(), processed.size());

    double sibilantIn = 0.0, sibilantOut = 0.0, voiceIn = 0.0, voiceOut = 0.0;
    int sibilantFrames = 0;
    for (size_t f = 0; f < in.size(); ++f)
    {
        voiceIn += in[f][0];
        voiceOut += processed[f][0];
        // The input alone decides which frames are sibilant, and the same frames are summed on the
        // output side. Judging the output by itself would drop the very frames that were cut most.
        // The voice band is summed over all frames.
        if (in[f][1] > in[f][0]) // a frame whose hiss outweighs its voice
        {
            sibilantIn += in[f][1];
            sibilantOut += processed[f][1];
            ++sibilantFrames;
        }
    }
    // At least six frames are needed for the average to mean something. It also means sibilantIn
    // is above zero, so the division below is defined.
    ASSERT_GT (sibilantFrames, 5);
    const double sibilantChangeDb = 10.0 * std::log10 (sibilantOut / sibilantIn);
    const double voiceChangeDb = 10.0 * std::log10 (voiceOut / voiceIn);
    // These are energy ratios, so -3 dB means that about half of the hiss energy is gone, while 1
    // dB allows the voice band a change of roughly a quarter at most.
    EXPECT_LT (sibilantChangeDb, -3.0) << sibilantFrames << " sibilant frames";
    EXPECT_LT (std::abs (voiceChangeDb), 1.0);
    std::cout << "sibilant frames " << sibilantFrames << ": " << sibilantChangeDb << " dB; voice: " << voiceChangeDb
              << " dB" << std::endl;
}
