/*
 * Reads and writes audio through libsndfile, converting between its interleaved samples and JUCE's
 * separate float channels. integerBits() decides for both reader and writer whether samples travel
 * as integers or as floats. Both use the same left-justified 32-bit scale, so integer samples of
 * up to 24 bits survive a round trip. The free functions choose an output's container and sample
 * format by asking libsndfile what it supports. Test isOpen() before reading or writing.
 */
#include "render/AudioFile.h"

#include <cmath>

namespace
{
constexpr double fullScaleOfInt32 = 2147483648.0; // libsndfile's integer samples are left-justified in 32 bits

// A null handle asks for the error of the last failed open, when there is no handle to query.
juce::String sndfileError (SNDFILE* handle) { return juce::String::fromUTF8 (sf_strerror (handle)); }

// `format` carries the index in and is overwritten with the format code. The handle is null
// because the query concerns the library, not a file.
SF_FORMAT_INFO formatInfo (int command, int index)
{
    SF_FORMAT_INFO info {};
    info.format = index;
    sf_command (nullptr, command, &info, sizeof (info));
    return info;
}

int countOf (int command)
{
    int count = 0;
    sf_command (nullptr, command, &count, sizeof (count));
    return count;
}

// `mask` picks the container or the sample format out of `format`, and has to match the list being
// searched. Containers are named by their extension, the shorter form.
juce::String nameOf (int format, int listCommand, int countCommand, int mask)
{
    for (int i = 0; i < countOf (countCommand); ++i)
    {
        const auto info = formatInfo (listCommand, i);
        if (info.format == (format & mask))
            return juce::String::fromUTF8 (listCommand == SFC_GET_FORMAT_MAJOR ? info.extension : info.name);
    }
    return "unknown";
}
} // namespace

// Zero sends read and write down their float path, which lossy formats such as Vorbis take too.
int AudioFileFormat::integerBits() const
{
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
        return 16;
    case SF_FORMAT_ALAC_20:
        return 20;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
        return 32;
    default:
        return 0;
    }
}

juce::String AudioFileFormat::describe() const
{
    return nameOf (format, SFC_GET_FORMAT_MAJOR, SFC_GET_FORMAT_MAJOR_COUNT, SF_FORMAT_TYPEMASK).toUpperCase() + ", " +
           nameOf (format, SFC_GET_FORMAT_SUBTYPE, SFC_GET_FORMAT_SUBTYPE_COUNT, SF_FORMAT_SUBMASK);
}

AudioFileReader::AudioFileReader (const juce::File& file, juce::String& error)
{
    SF_INFO sfInfo {};
    handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &sfInfo);
    if (handle == nullptr)
    {
        error = file.getFullPathName() + " is not a readable audio file (" + sndfileError (nullptr) + ")";
        return;
    }
    info = { sfInfo.format, sfInfo.channels, static_cast<double> (sfInfo.samplerate), sfInfo.frames };
}

AudioFileReader::~AudioFileReader()
{
    if (handle != nullptr)
        sf_close (handle);
}

// `buffer` needs at least the file's channel count and room for `frames` samples. Near the end of
// the file fewer frames arrive, and the rest of `buffer` keeps its old contents.
int AudioFileReader::read (juce::AudioBuffer<float>& buffer, int frames)
{
    const auto channels = static_cast<size_t> (info.channels);
    const auto wanted = static_cast<size_t> (frames);
    size_t got = 0;
    if (info.integerBits() > 0)
    {
        // The vector is a member so that repeated reads of one size reuse its memory.
        integerSamples.resize (wanted * channels);
        got = static_cast<size_t> (sf_readf_int (handle, integerSamples.data(), frames));
        for (size_t c = 0; c < channels; ++c)
        {
            auto* out = buffer.getWritePointer (static_cast<int> (c));
            // A 16-bit 16384 arrives as 1073741824 and becomes 0.5. Dividing by a power of two
            // loses nothing, and a float's 24 significant bits hold samples of up to 24 bits
            // exactly.
            for (size_t i = 0; i < got; ++i)
                out[i] = static_cast<float> (integerSamples[i * channels + c] / fullScaleOfInt32);
        }
    }
    else
    {
        floatSamples.resize (wanted * channels);
        got = static_cast<size_t> (sf_readf_float (handle, floatSamples.data(), frames));
        for (size_t c = 0; c < channels; ++c)
        {
            auto* out = buffer.getWritePointer (static_cast<int> (c));
            for (size_t i = 0; i < got; ++i)
                out[i] = floatSamples[i * channels + c];
        }
    }
    return static_cast<int> (got);
}

AudioFileWriter::AudioFileWriter (const juce::File& file, const AudioFileFormat& format, juce::String& error)
    : info (format)
{
    // The frame count is not passed on, as the length follows from what is written.
    SF_INFO sfInfo {};
    sfInfo.format = format.format;
    sfInfo.channels = format.channels;
    sfInfo.samplerate = static_cast<int> (format.sampleRate);
    handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &sfInfo);
    if (handle == nullptr)
        error = sndfileError (nullptr);
    else // its peak chunk carries the time of writing: two renders of one file would differ
        sf_command (handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

AudioFileWriter::~AudioFileWriter() { close(); }

bool AudioFileWriter::write (const juce::AudioBuffer<float>& buffer, int frames)
{
    const auto channels = static_cast<size_t> (info.channels);
    const auto count = static_cast<size_t> (frames);
    const int bits = info.integerBits();
    if (bits > 0)
    {
        // Rounded at the file's own depth: libsndfile would truncate the low bits instead.
        const double scale = std::ldexp (1.0, bits - 1), toLeftJustified = std::ldexp (1.0, 32 - bits);
        // The integer range is lopsided: at 16 bits `scale` is 32768, so values run from -32768 to
        // 32767. An input of 1.0 therefore clips to 32767 and is counted, while -1.0 fits.
        const double highest = scale - 1.0, lowest = -scale;
        integerSamples.resize (count * channels);
        for (size_t c = 0; c < channels; ++c)
        {
            const auto* in = buffer.getReadPointer (static_cast<int> (c));
            for (size_t i = 0; i < count; ++i)
            {
                double value = std::nearbyint (static_cast<double> (in[i]) * scale);
                // NaN fails both comparisons below and has no defined conversion to int, so it
                // becomes silence and is not counted as clipped. Infinities are clipped and
                // counted.
                if (std::isnan (value))
                    value = 0.0;
                if (value > highest || value < lowest)
                {
                    value = value > highest ? highest : lowest;
                    ++clipped;
                }
                // Moves the value to the top bits: at 16 bits, 16384 times 65536 is 1073741824.
                // Clipping beforehand ensures the product fits an int.
                integerSamples[i * channels + c] = static_cast<int> (value * toLeftJustified);
            }
        }
        return sf_writef_int (handle, integerSamples.data(), frames) == frames;
    }

    // Float samples are stored as they are, so values beyond full scale are kept and the clip
    // count stays at 0.
    floatSamples.resize (count * channels);
    for (size_t c = 0; c < channels; ++c)
    {
        const auto* in = buffer.getReadPointer (static_cast<int> (c));
        for (size_t i = 0; i < count; ++i)
            floatSamples[i * channels + c] = in[i];
    }
    return sf_writef_float (handle, floatSamples.data(), frames) == frames;
}

// May be called twice: the second call finds a null handle and returns true. The destructor relies
// on this but discards the result, so call close() yourself to learn of a failure.
bool AudioFileWriter::close()
{
    if (handle == nullptr)
        return true;
    const bool closed = sf_close (handle) == 0;
    handle = nullptr;
    return closed;
}

int containerForExtension (const juce::String& extension)
{
    // ".WAV" and "wav" are treated alike. The list gives one extension per container, so other
    // common spellings are mapped by hand before it is searched.
    const auto ext = extension.trimCharactersAtStart (".").toLowerCase();
    if (ext == "ogg" || ext == "opus")
        return SF_FORMAT_OGG;
    if (ext == "aif")
        return SF_FORMAT_AIFF;
    if (ext == "wave")
        return SF_FORMAT_WAV;
    for (int i = 0; i < countOf (SFC_GET_FORMAT_MAJOR_COUNT); ++i)
    {
        const auto info = formatInfo (SFC_GET_FORMAT_MAJOR, i);
        if (ext == juce::String::fromUTF8 (info.extension))
            return info.format & SF_FORMAT_TYPEMASK;
    }
    return 0;
}

// Tries the source's sample format first, then the fallbacks in order. Float WAV to FLAC is
// refused as float and settles on 24-bit; 16-bit PCM to Ogg falls through to Vorbis. `result` is
// untouched on failure.
bool outputFormatFor (const AudioFileFormat& source, int container, bool wantFloat, AudioFileFormat& result)
{
    const int sourceSubtype = source.format & SF_FORMAT_SUBMASK;
    const int candidates[] { wantFloat ? SF_FORMAT_FLOAT : sourceSubtype, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                             SF_FORMAT_FLOAT, SF_FORMAT_VORBIS };
    for (const int subtype : candidates)
    {
        SF_INFO check {};
        check.format = container | subtype;
        check.channels = source.channels;
        check.samplerate = static_cast<int> (source.sampleRate);
        // Channel count and sample rate take part in the check, so a sample format can be refused
        // because of them.
        if (sf_format_check (&check) == SF_TRUE)
        {
            result = { check.format, source.channels, source.sampleRate, source.frames };
            return true;
        }
        // A request for float has no fallback, so the loop ends after its first candidate.
        if (wantFloat)
            return false;
    }
    return false;
}

bool isAudioFileExtension (const juce::String& extension)
{
    const int container = containerForExtension (extension);
    // Raw files have no header, so libsndfile can't tell their layout from the file itself.
    return container != 0 && container != SF_FORMAT_RAW;
}
