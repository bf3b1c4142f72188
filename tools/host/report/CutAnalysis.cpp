/*
 * Turns two sample-aligned signals into spectra, grid cells and a summary of what was removed.
 * Incoming blocks slide through one history per channel, and each full hop triggers a frame:
 * windowed FFT, bin powers averaged over channels, then powers on logarithmic rows. Frames add to
 * per-column sums, while the summary figures are updated as frames pass, so audio has to arrive in
 * file order. The dB grids stay empty until finish() has flushed the tail and averaged the sums,
 * so cells can be read only after that, and finish() belongs once, after the last add().
 */
#include "report/CutAnalysis.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double frameSeconds = 0.0427; // 2048 samples at 48 kHz: 23 Hz bins, 43 ms frames
constexpr int shortestHopSamples = 64;
constexpr float silentPower = 1.0e-10f;        // -100 dB: below it nothing is counted as cut
constexpr float audibleBelowLoudest = 1.0e-6f; // -60 dB under the frame's (or column's) loudest row
// Floor of -200 dB for the output, which keeps a cut finite where the output is fully silent.
constexpr float tinyPower = 1.0e-20f;

int fftOrderFor (double sampleRate)
{
    return std::clamp (static_cast<int> (std::lround (std::log2 (sampleRate * frameSeconds))), 8, 15);
}

float powerToDb (double power)
{
    return power > 0.0 ? static_cast<float> (10.0 * std::log10 (power)) : -std::numeric_limits<float>::infinity();
}

float loudestOf (const float* power, int count)
{
    float loudest = 0.0f;
    for (int i = 0; i < count; ++i)
        loudest = std::max (loudest, power[i]);
    return loudest;
}

// Both comparisons are strict, so zero power is never audible, even when the loudest is zero too.
bool audible (float power, float loudest) { return power > silentPower && power > loudest * audibleBelowLoudest; }
} // namespace

CutAnalysis::CutAnalysis (double sampleRateIn, int channels, juce::int64 totalFrames, int columnsIn, int rowsIn)
    : sampleRate (sampleRateIn)
    , numChannels (channels)
    , numColumns (columnsIn)
    , numRows (rowsIn)
    , samplesPerColumn (std::max (1.0, static_cast<double> (totalFrames) / columnsIn))
    , fileFrames (totalFrames)
    , fft (fftOrderFor (sampleRateIn))
{
    const int fftSize = fft.getSize();
    // About one frame per column where possible: 480000 samples over 1010 columns give a hop of
    // 475. Longer files stop at half a window, so frames overlap by at least half and several
    // share a column; very short files stop at 64, which leaves some columns without a frame.
    hopSamples = std::clamp (static_cast<int> (samplesPerColumn), shortestHopSamples, fftSize / 2);

    window.resize (static_cast<size_t> (fftSize));
    // Periodic Hann window, dividing by fftSize rather than fftSize - 1: its sum is fftSize / 2,
    // which spectrumOf() relies on for its scale.
    for (int i = 0; i < fftSize; ++i)
        window[static_cast<size_t> (i)] =
            static_cast<float> (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / fftSize));
    // JUCE's real-only transform works in place and needs room for twice the FFT size.
    fftBuffer.resize (static_cast<size_t> (2 * fftSize));

    const double binHz = sampleRate / fftSize;
    const int lastBin = fftSize / 2;
    rowBins.resize (static_cast<size_t> (numRows));
    for (int r = 0; r < numRows; ++r)
    {
        auto& row = rowBins[static_cast<size_t> (r)];
        const double lowHz = lowestHz * std::pow (highestHz / lowestHz, static_cast<double> (r) / numRows);
        const double highHz = lowestHz * std::pow (highestHz / lowestHz, static_cast<double> (r + 1) / numRows);
        row.beyondNyquist = lowHz >= sampleRate / 2.0;
        // Bin ranges are half-open and neighbouring rows share an edge, so no bin counts in two
        // rows. At 48 kHz bins are 23.4 Hz apart; with 230 rows, row 0 spans 20 to 20.6 Hz and
        // gets firstBin = endBin = 1, an empty range that rowPowers() interpolates instead.
        row.firstBin = std::min (lastBin + 1, static_cast<int> (std::ceil (lowHz / binHz)));
        row.endBin = std::min (lastBin + 1, static_cast<int> (std::ceil (highHz / binHz)));
        // Capped one below the last bin so that lowerBin + 1 is still a valid index.
        const double position = std::min (rowHz (r) / binHz, static_cast<double> (lastBin - 1));
        row.lowerBin = static_cast<int> (position);
        row.fraction = static_cast<float> (position - row.lowerBin);
    }

    inputHistory.assign (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (fftSize)));
    outputHistory = inputHistory;
    inputBins.resize (static_cast<size_t> (lastBin + 1));
    outputBins = inputBins;
    inputRows.resize (static_cast<size_t> (numRows));
    outputRows = inputRows;
    inputSums.resize (static_cast<size_t> (numColumns * numRows));
    outputSums = inputSums;
    framesPerColumn.resize (static_cast<size_t> (numColumns));
    removedPerRow.resize (static_cast<size_t> (numRows));
    inputBands.resize (static_cast<size_t> (bandsPerFrame));
    outputBands = inputBands;
}

double CutAnalysis::rowHz (int row) const { return lowestHz * std::pow (highestHz / lowestHz, (row + 0.5) / numRows); }

void CutAnalysis::add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int frames)
{
    const auto size = window.size();
    int done = 0;
    while (done < frames)
    {
        // Stops at the hop boundary, so frames fall at the same samples however the caller splits
        // its blocks. The count is at least 1 and at most half a window, so it fits the history.
        const int n = std::min (frames - done, hopSamples - samplesSinceFrame);
        const auto count = static_cast<size_t> (n);
        for (int c = 0; c < numChannels; ++c)
        {
            auto append = [&] (std::vector<float>& history, const float* samples)
            {
                // Shifts the oldest samples out to the left; the ranges overlap, which std::move
                // permits because the destination starts first.
                std::move (history.begin() + static_cast<std::ptrdiff_t> (count), history.end(), history.begin());
                std::copy (samples, samples + n, history.begin() + static_cast<std::ptrdiff_t> (size - count));
            };
            append (inputHistory[static_cast<size_t> (c)], input.getReadPointer (c, done));
            append (outputHistory[static_cast<size_t> (c)], output.getReadPointer (c, done));
        }
        done += n;
        samplesSeen += n;
        samplesSinceFrame += n;
        if (samplesSinceFrame == hopSamples)
        {
            analyseFrame();
            samplesSinceFrame = 0;
        }
    }
}

void CutAnalysis::spectrumOf (const std::vector<std::vector<float>>& history, std::vector<float>& binPower)
{
    const auto size = window.size();
    const double sumOfWindow = static_cast<double> (size) / 2.0;
    // A sine of amplitude A on a bin centre peaks at A times sumOfWindow / 2, so this scale yields
    // A squared, averaged over the channels. For 2048 samples and A = 1: 512 squared times 4 /
    // 1024 squared is 1, or 0 dB.
    const auto scale = static_cast<float> (4.0 / (sumOfWindow * sumOfWindow) / numChannels);
    std::fill (binPower.begin(), binPower.end(), 0.0f);
    for (const auto& channel : history)
    {
        for (size_t i = 0; i < size; ++i)
            fftBuffer[i] = channel[i] * window[i];
        // The previous transform left its result across the whole buffer, so the upper half is
        // cleared again for each channel.
        std::fill (fftBuffer.begin() + static_cast<std::ptrdiff_t> (size), fftBuffer.end(), 0.0f);
        fft.performRealOnlyForwardTransform (fftBuffer.data(), true);
        for (size_t b = 0; b < binPower.size(); ++b)
        {
            const float re = fftBuffer[2 * b], im = fftBuffer[2 * b + 1];
            binPower[b] += (re * re + im * im) * scale;
        }
    }
}

void CutAnalysis::rowPowers (const std::vector<float>& binPower, std::vector<float>& rowPower) const
{
    for (size_t r = 0; r < rowBins.size(); ++r)
    {
        const auto& row = rowBins[r];
        if (row.beyondNyquist)
            rowPower[r] = 0.0f;
        else if (row.endBin > row.firstBin)
        {
            // The mean, not the sum: high rows span more bins and would otherwise read louder just
            // for being wider.
            float sum = 0.0f;
            for (int b = row.firstBin; b < row.endBin; ++b)
                sum += binPower[static_cast<size_t> (b)];
            rowPower[r] = sum / static_cast<float> (row.endBin - row.firstBin);
        }
        else
        {
            const auto lower = static_cast<size_t> (row.lowerBin);
            rowPower[r] = binPower[lower] + row.fraction * (binPower[lower + 1] - binPower[lower]);
        }
    }
}

void CutAnalysis::analyseFrame()
{
    spectrumOf (inputHistory, inputBins);
    spectrumOf (outputHistory, outputBins);
    rowPowers (inputBins, inputRows);
    rowPowers (outputBins, outputRows);

    // The history ends at samplesSeen, so the frame's middle lies half a window earlier, which is
    // negative for the first frames.
    const double centreSample = static_cast<double> (samplesSeen) - static_cast<double> (window.size()) / 2.0;
    const double seconds = std::max (0.0, centreSample / sampleRate);
    // A hop is at most half a window, so the first frame is centred at or before sample 0 and
    // lands in column 0. That column therefore has a frame for later empty ones to copy. Frames
    // centred past the end go to the last column.
    const int column = std::clamp (static_cast<int> (std::floor (centreSample / samplesPerColumn)), 0, numColumns - 1);
    ++framesPerColumn[static_cast<size_t> (column)];
    for (int r = 0; r < numRows; ++r)
    {
        inputSums[cell (column, r)] += inputRows[static_cast<size_t> (r)];
        outputSums[cell (column, r)] += outputRows[static_cast<size_t> (r)];
    }

    // The summary judges only frames that lie wholly inside the file: one that reaches past
    // its start or its end (into the padding) spreads the sound cut off there over the whole
    // spectrum, differently in the input and the output.
    const bool insideFile = samplesSeen >= static_cast<juce::int64> (window.size()) && samplesSeen <= fileFrames;
    // The grids already hold this frame; only the summary skips it. A file shorter than one window
    // has no judged frame and keeps the summary's zeros.
    if (! insideFile)
        return;
    ++framesJudged;
    double removedInFrame = 0.0;
    for (size_t r = 0; r < inputRows.size(); ++r)
    {
        // Clamped per row, so a boost in one row cannot hide a cut in another.
        const double removed = std::max (0.0f, inputRows[r] - outputRows[r]);
        removedPerRow[r] += removed;
        removedInFrame += removed;
    }
    int largestCutBand = 0;
    // Also raises loudestBandOfFile, so it has to run once for each judged frame, in order. The
    // band index is written only when a cut above 0 is found.
    const float largestCutInFrame = largestBandCut (largestCutBand);
    if (largestCutInFrame > 1.0f)
        ++framesCutOver1Db;
    if (largestCutInFrame > result.largestCutDb)
    {
        result.largestCutDb = largestCutInFrame;
        // The row in the middle of the band: with 230 rows, band 15 covers rows 115 to 121 and
        // gives 31 * 230 / 60 = 118.
        result.largestCutHz = rowHz ((2 * largestCutBand + 1) * numRows / (2 * bandsPerFrame));
        result.largestCutSeconds = seconds;
    }
    if (removedInFrame > mostRemovedInFrame)
    {
        mostRemovedInFrame = removedInFrame;
        result.mostRemovedSeconds = seconds;
    }
}

// The frame's cut is judged in third-octave bands: a single row between two harmonics
// holds little more than the window's leakage. A band counts where it is audible against the
// frame's loudest band and against the file's loudest so far, so that a quiet passage's faint
// bands, down among the window's leakage, do not read as cut.
float CutAnalysis::largestBandCut (int& band)
{
    for (int b = 0; b < bandsPerFrame; ++b)
    {
        // Integer division splits the rows without gaps or overlaps even when they do not divide
        // evenly: 230 rows give band 0 rows 0 to 6 and band 1 rows 7 to 14. With fewer than 30
        // rows some bands are empty, sum to 0 and are not audible.
        const int first = b * numRows / bandsPerFrame, end = (b + 1) * numRows / bandsPerFrame;
        float in = 0.0f, out = 0.0f;
        for (int r = first; r < end; ++r)
        {
            in += inputRows[static_cast<size_t> (r)];
            out += outputRows[static_cast<size_t> (r)];
        }
        inputBands[static_cast<size_t> (b)] = in;
        outputBands[static_cast<size_t> (b)] = out;
    }
    loudestBandOfFile = std::max (loudestBandOfFile, loudestOf (inputBands.data(), bandsPerFrame));
    const float loudest = loudestBandOfFile;
    float largest = 0.0f;
    for (int b = 0; b < bandsPerFrame; ++b)
    {
        const auto i = static_cast<size_t> (b);
        if (! audible (inputBands[i], loudest))
            continue;
        const float cut = powerToDb (inputBands[i]) - powerToDb (std::max (outputBands[i], tinyPower));
        if (cut > largest)
        {
            largest = cut;
            band = b;
        }
    }
    return largest;
}

void CutAnalysis::finish()
{
    // Silence after the end, until the last frame is centred past the last sample.
    juce::AudioBuffer<float> silence (numChannels, hopSamples);
    silence.clear();
    // Each pass feeds one whole hop and so completes exactly one frame, whatever was left over
    // from the last block. A window of 2048 and a hop of 475 take three passes.
    for (int padded = 0; padded < static_cast<int> (window.size()) / 2; padded += hopSamples)
        add (silence, silence, hopSamples);

    const auto cells = static_cast<size_t> (numColumns * numRows);
    inputGridDb.assign (cells, -std::numeric_limits<float>::infinity());
    outputGridDb = inputGridDb;
    cutGridDb.assign (cells, 0.0f);
    int source = -1; // a column without frames of its own shows the one before it
    for (int c = 0; c < numColumns; ++c)
    {
        const int count = framesPerColumn[static_cast<size_t> (c)];
        if (count > 0)
            source = c;
        if (source < 0)
            continue;
        const int frames = framesPerColumn[static_cast<size_t> (source)];
        // Mean power of the column's loudest row, the reference for which of its cells are
        // audible.
        const float loudest = static_cast<float> (
            *std::max_element (inputSums.begin() + static_cast<std::ptrdiff_t> (cell (source, 0)),
                               inputSums.begin() + static_cast<std::ptrdiff_t> (cell (source, 0) + numRows)) /
            frames);
        for (int r = 0; r < numRows; ++r)
        {
            // Keeps the initial -infinity levels and a cut of 0.
            if (rowBins[static_cast<size_t> (r)].beyondNyquist)
                continue;
            const double in = inputSums[cell (source, r)] / frames;
            const double out = outputSums[cell (source, r)] / frames;
            inputGridDb[cell (c, r)] = powerToDb (in);
            outputGridDb[cell (c, r)] = powerToDb (out);
            // Negative where the output is louder than the input, unlike the summary's cut, which
            // starts from 0. An input of 1e-4 and an output of 1e-5 give 10 dB.
            if (audible (static_cast<float> (in), loudest))
                cutGridDb[cell (c, r)] = powerToDb (in) - powerToDb (std::max (out, static_cast<double> (tinyPower)));
        }
    }

    const auto mostRemovedRow = std::max_element (removedPerRow.begin(), removedPerRow.end()) - removedPerRow.begin();
    // With nothing removed, max_element would still point at row 0, so 0 Hz is reported instead.
    result.mostRemovedHz = mostRemovedInFrame > 0.0 ? rowHz (static_cast<int> (mostRemovedRow)) : 0.0;
    result.shareOfTimeCutOver1Db =
        framesJudged > 0 ? static_cast<double> (framesCutOver1Db) / static_cast<double> (framesJudged) : 0.0;
}
