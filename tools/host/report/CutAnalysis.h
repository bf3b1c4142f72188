#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

// What an effect did to a file, from the audio alone: the input's and the output's
// spectrograms on a logarithmic frequency grid (20 Hz to 20 kHz), the cut between them
// per grid cell, and where and how much was removed. Both signals go in block by block
// as the render produces them, sample-aligned.
class CutAnalysis
{
public:
    static constexpr double lowestHz = 20.0;
    static constexpr double highestHz = 20000.0;

    struct Summary
    {
        double mostRemovedHz = 0.0;      // the frequency row from which the most power was removed
        double mostRemovedSeconds = 0.0; // the moment at which the most power was removed
        double largestCutDb = 0.0;       // the largest cut in any audible third octave of one frame inside the file
        double largestCutHz = 0.0;
        double largestCutSeconds = 0.0;
        double shareOfTimeCutOver1Db = 0.0; // frames with a cut of more than 1 dB somewhere, 0..1
    };

    // `columns` time columns over `totalFrames` samples, `rows` frequency rows.
    CutAnalysis (double sampleRate, int channels, juce::int64 totalFrames, int columns, int rows);

    void add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int frames);

    // Analyses the last frames (the tail is padded with silence) and fills the grids.
    void finish();

    int columns() const { return numColumns; }
    int rows() const { return numRows; }
    // Level in dB (0 dB: a full-scale sine) of a cell, row 0 the lowest frequency; or
    // nullopt-like -infinity where the file has no such frequency or nothing was there.
    float inputDb (int column, int row) const { return inputGridDb[cell (column, row)]; }
    float outputDb (int column, int row) const { return outputGridDb[cell (column, row)]; }
    // Input minus output in dB where the input was audible, else 0.
    float cutDb (int column, int row) const { return cutGridDb[cell (column, row)]; }
    double rowHz (int row) const; // the centre frequency of a row
    const Summary& summary() const { return result; }

private:
    struct RowBins
    {
        int firstBin = 0, endBin = 0; // bins whose centres lie in the row
        int lowerBin = 0;             // else: interpolated between lowerBin and lowerBin + 1
        float fraction = 0.0f;
        bool beyondNyquist = false;
    };

    size_t cell (int column, int row) const { return static_cast<size_t> (column * numRows + row); }
    void analyseFrame();
    float largestBandCut (int& band); // of the current frame, in dB
    void rowPowers (const std::vector<float>& binPower, std::vector<float>& rowPower) const;
    void spectrumOf (const std::vector<std::vector<float>>& history, std::vector<float>& binPower);

    double sampleRate;
    int numChannels, numColumns, numRows;
    double samplesPerColumn;
    juce::int64 fileFrames;
    int hopSamples;
    juce::dsp::FFT fft;
    std::vector<float> window, fftBuffer;
    std::vector<RowBins> rowBins;

    std::vector<std::vector<float>> inputHistory, outputHistory; // the last fftSize samples per channel
    int samplesSinceFrame = 0;
    juce::int64 samplesSeen = 0;

    static constexpr int bandsPerFrame = 30; // third octaves from 20 Hz to 20 kHz
    std::vector<float> inputBins, outputBins, inputRows, outputRows, inputBands, outputBands;
    std::vector<double> inputSums, outputSums; // per cell, summed power
    std::vector<int> framesPerColumn;
    std::vector<double> removedPerRow;
    double mostRemovedInFrame = 0.0;
    juce::int64 framesJudged = 0, framesCutOver1Db = 0; // frames wholly inside the file
    float loudestBandOfFile = 0.0f;

    std::vector<float> inputGridDb, outputGridDb, cutGridDb;
    Summary result;
};
