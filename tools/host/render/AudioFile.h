#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <vector>

// Audio files through libsndfile: WAV, AIFF, FLAC, Ogg and the other containers it knows.
// Integer samples are converted exactly both ways, so a sample that passes through
// unchanged is written back with the same bits.
struct AudioFileFormat
{
    int format = 0; // libsndfile's container | sample format
    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 frames = 0;

    // The bits of an integer sample format; 0 for float and lossy formats.
    int integerBits() const;
    // "FLAC 24-bit", "WAV 32-bit float", "Ogg Vorbis"
    juce::String describe() const;
};

class AudioFileReader
{
public:
    // Opens `file`; on failure isOpen() is false and `error` says why.
    AudioFileReader (const juce::File& file, juce::String& error);
    ~AudioFileReader();
    AudioFileReader (const AudioFileReader&) = delete;
    AudioFileReader& operator= (const AudioFileReader&) = delete;

    bool isOpen() const { return handle != nullptr; }
    const AudioFileFormat& format() const { return info; }

    // Reads up to `frames` frames into the start of `buffer`'s channels; returns how many.
    int read (juce::AudioBuffer<float>& buffer, int frames);

private:
    SNDFILE* handle = nullptr;
    AudioFileFormat info;
    std::vector<int> integerSamples;
    std::vector<float> floatSamples;
};

class AudioFileWriter
{
public:
    // Creates `file` in `format`; on failure isOpen() is false and `error` is libsndfile's reason.
    AudioFileWriter (const juce::File& file, const AudioFileFormat& format, juce::String& error);
    ~AudioFileWriter();
    AudioFileWriter (const AudioFileWriter&) = delete;
    AudioFileWriter& operator= (const AudioFileWriter&) = delete;

    bool isOpen() const { return handle != nullptr; }

    // Writes `frames` frames of `buffer`, rounding to the file's integer format with
    // samples beyond full scale clipped and counted; false when the write failed.
    bool write (const juce::AudioBuffer<float>& buffer, int frames);

    // Finishes the file; false when that failed.
    bool close();

    juce::int64 clippedSamples() const { return clipped; }

private:
    SNDFILE* handle = nullptr;
    AudioFileFormat info;
    juce::int64 clipped = 0;
    std::vector<int> integerSamples;
    std::vector<float> floatSamples;
};

// The container libsndfile writes for a file name's extension ("flac" -> FLAC), or 0.
int containerForExtension (const juce::String& extension);

// The format for an output in `container` that keeps `source`'s sample format where the
// container can hold it; `wantFloat` asks for 32-bit float. False when no format fits.
bool outputFormatFor (const AudioFileFormat& source, int container, bool wantFloat, AudioFileFormat& result);

// Whether libsndfile reads files with this extension (for picking audio files in folders).
bool isAudioFileExtension (const juce::String& extension);
