// Audio files: what the plug-in leaves alone keeps its bits, and what cannot be written is
// counted, not wrapped.

#include "HostTestFolder.h"

#include <random>
#include <vector>

namespace
{
// Reads through libsndfile directly, not through AudioFileReader, so an error that the reader and
// writer share cannot cancel out. Samples come back left-justified in 32 bits, and `format`
// receives container and sample format together.
std::vector<int> integersOf (const juce::File& file, int& format)
{
    SF_INFO info {};
    SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    EXPECT_NE (handle, nullptr);
    std::vector<int> samples (static_cast<size_t> (info.frames * info.channels));
    sf_readf_int (handle, samples.data(), info.frames);
    sf_close (handle);
    format = info.format;
    return samples;
}

// Every integer value the format has at its extremes and around zero, then random ones,
// left-justified in 32 bits as libsndfile takes them.
std::vector<int> integerSamples (int bits, int channels, int frames)
{
    // For 16 bits this gives 32767 and -32768. `bits` must stay below 32, or the shift overflows,
    // and the seven fixed values need frames * channels to be at least 7.
    const int highest = (1 << (bits - 1)) - 1, lowest = -highest - 1;
    std::vector<int> values { lowest, lowest + 1, -1, 0, 1, highest - 1, highest };
    std::mt19937 random (7);
    std::uniform_int_distribution<int> any (lowest, highest);
    while (values.size() < static_cast<size_t> (frames * channels))
        values.push_back (any (random));
    // The shift goes through unsigned because the values may be negative: at 16 bits, -1 becomes
    // 0xFFFF0000.
    for (auto& value : values)
        value = static_cast<int> (static_cast<juce::uint32> (value) << (32 - bits));
    return values;
}
} // namespace

using AudioFileTest = HostTestFolder;

TEST_F (AudioFileTest, IntegerSamplesComeBackWithTheirBits)
{
    struct Case
    {
        const char* name;
        int format, bits, channels;
    };
    // Three containers, both bit depths, mono and stereo. 24 bits is the most a float's
    // significand holds exactly, so the way through a float buffer can be lossless for all four.
    for (const auto& c : { Case { "pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, 2 },
                           Case { "pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24, 1 },
                           Case { "pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24, 2 },
                           Case { "pcm16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16, 1 } })
    {
        SCOPED_TRACE (c.name);
        constexpr int frames = 3000;
        const auto original = integerSamples (c.bits, c.channels, frames);
        SF_INFO info { frames, 48000, c.channels, c.format, 0, 0 };
        SNDFILE* handle = sf_open (file (c.name).getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        ASSERT_NE (handle, nullptr);
        sf_writef_int (handle, original.data(), frames);
        sf_close (handle);

        juce::String error;
        AudioFileReader reader (file (c.name), error);
        ASSERT_TRUE (reader.isOpen()) << error;
        EXPECT_EQ (reader.format().integerBits(), c.bits);
        juce::AudioBuffer<float> audio (c.channels, frames);
        ASSERT_EQ (reader.read (audio, frames), frames);

        // The copy takes the reader's own format, so a wrong format read from the source would
        // show in the last comparison too.
        const auto copy = file (juce::String ("copy-") + c.name);
        AudioFileWriter writer (copy, reader.format(), error);
        ASSERT_TRUE (writer.isOpen()) << error;
        ASSERT_TRUE (writer.write (audio, frames));
        // The file has to be closed before it is read back, since libsndfile completes it on
        // closing.
        ASSERT_TRUE (writer.close());
        // The data holds both integer extremes, and neither may count as clipped.
        EXPECT_EQ (writer.clippedSamples(), 0);

        int format = 0;
        EXPECT_EQ (integersOf (copy, format), original);
        EXPECT_EQ (format, c.format);
    }
}

TEST_F (AudioFileTest, SamplesBeyondFullScaleAreClippedAndCountedInIntegerFilesOnly)
{
    juce::AudioBuffer<float> audio (1, 6);
    // 1.5, -2.0 and 40.0 lie beyond full scale, which makes the count 3. -1.0 does not count,
    // because 16 bits can hold it as -32768.
    const float samples[] { 0.5f, 1.5f, -2.0f, -1.0f, 0.99f, 40.0f };
    audio.copyFrom (0, 0, samples, 6);

    juce::String error;
    AudioFileWriter pcm (file ("clipped.wav"), { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000.0, 6 }, error);
    ASSERT_TRUE (pcm.write (audio, 6) && pcm.close());
    EXPECT_EQ (pcm.clippedSamples(), 3);
    int format = 0;
    const auto written = integersOf (file ("clipped.wav"), format);
    // Shifting right by 16 undoes the left-justification. An overshoot must stop at the extreme on
    // its own side; wrapping would flip its sign.
    EXPECT_EQ (written[1] >> 16, 32767);
    EXPECT_EQ (written[2] >> 16, -32768);
    EXPECT_EQ (written[5] >> 16, 32767);

    AudioFileWriter floats (file ("float.wav"), { SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000.0, 6 }, error);
    ASSERT_TRUE (floats.write (audio, 6) && floats.close());
    EXPECT_EQ (floats.clippedSamples(), 0);
    AudioFileReader reader (file ("float.wav"), error);
    juce::AudioBuffer<float> back (1, 6);
    ASSERT_EQ (reader.read (back, 6), 6);
    // A float file keeps 40.0 as it is, with nothing clipped or scaled.
    EXPECT_EQ (back.getSample (0, 5), 40.0f);
}

TEST_F (AudioFileTest, OutputFormatsKeepTheSampleFormatWhereTheContainerCanHoldIt)
{
    const AudioFileFormat pcm24 { SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000.0, 10 };
    AudioFileFormat result;
    // The flag before `result` asks for float samples. Without it the 24-bit format moves to FLAC
    // unchanged; with it float replaces PCM even though WAV could hold the 24 bits.
    ASSERT_TRUE (outputFormatFor (pcm24, containerForExtension (".flac"), false, result));
    EXPECT_EQ (result.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    ASSERT_TRUE (outputFormatFor (pcm24, containerForExtension (".wav"), true, result));
    EXPECT_EQ (result.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // An unknown extension is answered with 0 instead of a container.
    EXPECT_EQ (containerForExtension (".xyz"), 0);
}
