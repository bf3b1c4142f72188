// Thirty reference renders (ten inputs, three settings) held as fingerprints: the level of each
// 43 ms frame (2048 samples) in seventeen half-octave bands. A change that only rounds
// differently must keep every render within a stated tolerance of its fingerprint; a change of
// behaviour (a decision that flips, a cut that moves) shows here first, band by band.
//
// The tolerance: 0.02 dB in every band at most 30 dB below the frame's loudest band, 0.1 dB
// down to 60 dB below it. Further down, and below -100 dBFS, a band holds little but window
// leakage and the sidebands of gain changes, where a gain trajectory that moves by a millionth
// reads as tenths of a decibel: those bands are not compared.
//
// KIVO_WRITE_REFERENCE=1 writes the fingerprints afresh instead of comparing.
#include "KivoProcessorInspector.h"
#include "PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <random>
#include <sstream>

using namespace kivo;

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int frameSamples = 2048;
constexpr int numBands = 17; // half octaves from 62.5 Hz up to the Nyquist frequency
// Digital silence is stored as this finite level, 20 dB under the lowest one that is compared.
constexpr double floorDb = -120.0;
constexpr double comparedAboveDb = -100.0;

// How far a band `belowLoudestDb` under its frame's loudest band may move; negative: not compared.
double toleranceDb (double belowLoudestDb)
{
    // Each limit belongs to the stricter side. With the loudest band at -12 dB, a band at -42 dB
    // is exactly 30 dB down and may move by 0.02 dB, one at -43 dB by 0.1 dB, and one at -75 dB is
    // 63 dB down and gives -1.
    if (belowLoudestDb <= 30.0)
        return 0.02;
    return belowLoudestDb <= 60.0 ? 0.1 : -1.0;
}

using Signal = std::function<void (double t, std::mt19937& random, float& left, float& right)>;

// A signal may carry state (oscillator phase, filter memory) that advances with every sample asked
// of it. An Input therefore yields its audio once, sampled in order from t = 0; a second pass
// would carry on from where the first ended.
struct Input
{
    const char* name;
    // Has to agree with the rate built into `signal`: the filters and the phase step are tuned
    // from that one, while `t` advances by this one.
    double rate;
    Signal signal;
};

// A voice-like tone: harmonics of a gliding fundamental under a formant-ish tilt, and every
// `sibilantEverySeconds` a 120 ms burst of hiss around `hissHz`.
struct Voice
{
    double f0Hz, hissHz, gain;
    double sibilantEverySeconds = 0.5;
    double phase = 0.0;
    float hiss[2] {};

    float operator() (double t, double rate, std::mt19937& random)
    {
        // Built anew for each sample, so no spare value is kept between calls and the noise
        // depends on the seeded generator alone.
        std::normal_distribution<float> noise (0.0f, 1.0f);
        const double f0 = f0Hz * (1.0 + 0.04 * std::sin (twoPi * 0.7 * t));
        // Adding up the phase, instead of computing it from f0 * t, keeps the wave continuous
        // while the pitch glides. Each harmonic takes h times this same phase and so stays locked
        // to the fundamental.
        phase += twoPi * f0 / rate;
        double voiced = 0.0;
        // Stops at 0.45 of the rate, 21.6 kHz at 48 kHz, so that no harmonic folds back from above
        // the Nyquist frequency. At f0 = 120 Hz that makes about 180 harmonics.
        for (int h = 1; h * f0 < 0.45 * rate; ++h)
        {
            const double hz = h * f0;
            const double a = (hz - 700.0) / 400.0, b = (hz - 2400.0) / 500.0;
            const double formants = 1.0 / (1.0 + a * a) + 0.5 / (1.0 + b * b) + 0.02;
            voiced += formants * std::sin (h * phase) / h;
        }
        const bool sibilant = std::fmod (t, sibilantEverySeconds) < 0.12;
        const float excitation = sibilant ? noise (random) : 0.0f;
        // A two-pole resonator with pole radius 0.93, whose square is the 0.8649 below. After a
        // burst it runs on with zero excitation, so the hiss rings out instead of being cut off.
        const auto w = static_cast<float> (2.0 * 0.93 * std::cos (twoPi * hissHz / rate));
        const float h = excitation + w * hiss[0] - 0.8649f * hiss[1];
        hiss[1] = hiss[0];
        hiss[0] = h;
        return static_cast<float> (gain * (0.3 * voiced + 0.06 * h));
    }
};

// Noise through resonators, one of them gliding: resonances that come and go.
struct ResonantNoise
{
    double gain;
    float state[3][2] {};

    float operator() (double t, double rate, std::mt19937& random)
    {
        std::normal_distribution<float> noise (0.0f, 1.0f);
        const double centresHz[3] { 700.0, 2300.0 * (1.0 + 0.2 * std::sin (twoPi * 0.3 * t)), 5200.0 };
        const float x = 0.05f * noise (random);
        float sum = x;
        for (int r = 0; r < 3; ++r)
        {
            // The recursion of Voice with a radius of 0.995 (squared: 0.990025), which makes the
            // peaks much narrower. The middle centre moves between 1840 and 2760 Hz, so its
            // coefficient has to be worked out again for each sample.
            const auto w = static_cast<float> (2.0 * 0.995 * std::cos (twoPi * centresHz[r] / rate));
            const float y = x + w * state[r][0] - 0.990025f * state[r][1];
            state[r][1] = state[r][0];
            state[r][0] = y;
            sum += 0.02f * y;
        }
        return static_cast<float> (gain) * sum;
    }
};

std::vector<Input> inputs()
{
    // The source is copied into the lambda, which has to be mutable because each call advances
    // that copy. The right channel is the left one about 0.9 dB lower.
    auto mono = [] (auto source, double rate) -> Signal
    {
        return [source, rate] (double t, std::mt19937& random, float& left, float& right) mutable
        {
            left = source (t, rate, random);
            right = 0.9f * left;
        };
    };
    return {
        { "voice-low", 48000.0, mono (Voice { 120.0, 6500.0, 1.0 }, 48000.0) },
        { "voice-high", 48000.0, mono (Voice { 230.0, 9000.0, 1.0, 0.35 }, 48000.0) },
        { "voice-quiet", 48000.0, mono (Voice { 150.0, 7000.0, 0.01 }, 48000.0) },
        { "resonant-noise", 48000.0, mono (ResonantNoise { 1.0 }, 48000.0) },
        { "sweep", 48000.0,
          [] (double t, std::mt19937&, float& left, float& right)
          {
              // 50 Hz to 16 kHz in 3 s, at -12 dBFS.
              const double k = std::log (16000.0 / 50.0) / 3.0;
              // The phase is the integral of 50 * exp (k * t), so the frequency itself is 50 Hz at
              // t = 0 and 50 * 320 = 16 kHz at t = 3.
              left = right = static_cast<float> (0.25 * std::sin (twoPi * 50.0 * (std::exp (k * t) - 1.0) / k));
          } },
        { "tones", 48000.0,
          [] (double t, std::mt19937&, float& left, float& right)
          {
              const bool burst = std::fmod (t, 0.6) < 0.2;
              left = right =
                  static_cast<float> (0.2 * std::sin (twoPi * 1250.0 * t) + 0.1 * std::sin (twoPi * 3100.0 * t) +
                                      (burst ? 0.3 * std::sin (twoPi * 6500.0 * t) : 0.0));
          } },
        { "transients", 48000.0,
          [] (double t, std::mt19937& random, float& left, float& right)
          {
              std::normal_distribution<float> noise (0.0f, 1.0f);
              const double sinceHit = std::fmod (t, 0.25);
              // The time constant is 25 ms, so a hit has fallen by exp (-10), about 87 dB, when
              // the next one comes.
              const auto decay = static_cast<float> (std::exp (-sinceHit * 40.0));
              left = 0.5f * decay * noise (random);
              right = 0.5f * decay * noise (random);
          } },
        { "silence-burst-silence", 48000.0,
          [] (double t, std::mt19937& random, float& left, float& right)
          {
              std::normal_distribution<float> noise (0.0f, 1.0f);
              left = right = t > 1.0 && t < 1.8 ? 0.3f * noise (random) : 0.0f;
          } },
        { "stereo-apart", 48000.0,
          [voice = Voice { 180.0, 7500.0, 1.0 }, resonances = ResonantNoise { 1.0 }] (double t, std::mt19937& random,
                                                                                      float& left, float& right) mutable
          {
              // Both sources draw on the same generator, so swapping these two calls would change
              // both channels and with them the fingerprints.
              left = voice (t, 48000.0, random);
              right = resonances (t, 48000.0, random);
          } },
        { "voice-44k1", 44100.0, mono (Voice { 120.0, 6500.0, 1.0 }, 44100.0) },
    };
}

// Values are in each parameter's own units and are applied in the order listed; a parameter that
// is not named keeps the default of a new processor. The name becomes part of the fingerprint's
// file name.
struct Setting
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

// Between them every path of the analysis: tracking in Auto, the sibilance band, full auto
// with its de-ess role, and a manual band that full auto must keep clear of.
const std::vector<Setting>& settings()
{
    static const std::vector<Setting> all {
        { "deess-and-auto",
          { { "on3", 1 },
            { "deess3", 1 },
            { "depth3", 24 },
            { "on0", 1 },
            { "auto0", 1 },
            { "lo0", 1500 },
            { "hi0", 4000 } } },
        { "full-auto-x4",
          { { "on0", 1 },
            { "full0", 1 },
            { "on1", 1 },
            { "full1", 1 },
            { "on2", 1 },
            { "full2", 1 },
            { "on3", 1 },
            { "full3", 1 } } },
        { "every-mode",
          { { "on0", 1 },
            { "full0", 1 },
            { "on1", 1 },
            { "auto1", 1 },
            { "lo1", 200 },
            { "hi1", 800 },
            { "on2", 1 },
            { "lo2", 3000 },
            { "hi2", 6000 },
            { "depth2", 9 },
            { "on3", 1 },
            { "deess3", 1 } } },
    };
    return all;
}

juce::AudioBuffer<float> generate (const Input& input)
{
    const int numSamples = static_cast<int> (3.0 * input.rate);
    juce::AudioBuffer<float> audio (2, numSamples);
    // Seeded afresh for each input, so the audio does not depend on which inputs were generated
    // before.
    std::mt19937 random (7);
    for (int i = 0; i < numSamples; ++i)
    {
        float left = 0.0f, right = 0.0f;
        input.signal (i / input.rate, random, left, right);
        audio.setSample (0, i, left);
        audio.setSample (1, i, right);
    }
    return audio;
}

// Works in place on its own copy, taken by value, so the caller can use the same input for the
// next setting. A new processor for each render keeps the state of one setting out of the next.
juce::AudioBuffer<float> render (juce::AudioBuffer<float> audio, double rate, const Setting& setting)
{
    const int numSamples = audio.getNumSamples();
    KivoAudioProcessor processor;
    KivoProcessorInspector { processor }.stopDisplayThread();
    for (const auto& [id, value] : setting.values)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    // Offline, the frame passes run on the thread that calls processBlock, so the output does not
    // depend on how threads are scheduled.
    processor.setNonRealtime (true);
    processor.setPlayConfigDetails (2, 2, rate, 512);
    processor.prepareToPlay (rate, 512);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < numSamples; pos += 512)
    {
        // Refers to the samples in `audio` without copying them, so processBlock writes its result
        // there. The last block may be shorter: 144000 samples make 281 blocks of 512 and one of
        // 128.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, pos, std::min (512, numSamples - pos));
        processor.processBlock (block, midi);
    }
    return audio;
}

using Fingerprint = std::vector<std::array<double, numBands>>; // [frame][band] in dB

Fingerprint fingerprintOf (const juce::AudioBuffer<float>& audio, double rate)
{
    // Order 11 means 2^11 = 2048 points and must match frameSamples. The frequency-only transform
    // needs twice that many floats as working space.
    juce::dsp::FFT fft (11);
    std::vector<float> data (2 * frameSamples);
    Fingerprint frames;
    // Frames do not overlap, and what remains after the last whole one is left out: 144000 samples
    // give 70 frames.
    for (int start = 0; start + frameSamples <= audio.getNumSamples(); start += frameSamples)
    {
        std::array<double, numBands> power {};
        for (int c = 0; c < 2; ++c)
        {
            std::fill (data.begin(), data.end(), 0.0f);
            for (int i = 0; i < frameSamples; ++i)
                data[static_cast<size_t> (i)] = audio.getSample (c, start + i) *
                                                static_cast<float> (0.5 - 0.5 * std::cos (twoPi * i / frameSamples));
            fft.performFrequencyOnlyForwardTransform (data.data(), true);
            // Bin 0 is skipped, since the logarithm of 0 Hz is minus infinity and cannot be
            // converted to an int.
            for (int k = 1; k <= frameSamples / 2; ++k)
            {
                const double hz = k * rate / frameSamples;
                // Band 0 takes everything below 62.5 Hz, band 16 everything from about 11.3 kHz. A
                // bin at 1007.8 Hz gives 2 * log2 (16.125) = 8.02, rounded down to 8, hence band
                // 9.
                const int band =
                    std::clamp (static_cast<int> (std::floor (2.0 * std::log2 (hz / 62.5))) + 1, 0, numBands - 1);
                // The Hann window halves a sine's peak and the spectrum splits it between positive
                // and negative frequencies, so a sine of amplitude 1 centred on a bin peaks at
                // frameSamples / 4 and reads 1 here. The powers of both channels add up in one
                // band.
                const double m = data[static_cast<size_t> (k)] / (frameSamples / 4.0);
                power[static_cast<size_t> (band)] += m * m;
            }
        }
        std::array<double, numBands> levels {};
        // The small offset keeps the logarithm finite for an empty band: it gives -300 dB, which
        // the floor then lifts to -120.
        for (size_t b = 0; b < numBands; ++b)
            levels[b] = std::max (10.0 * std::log10 (power[b] + 1.0e-30), floorDb);
        frames.push_back (levels);
    }
    return frames;
}

std::string pathOf (const Input& input, const Setting& setting)
{
    return std::string (KIVO_REFERENCE_DIR) + "/" + input.name + "." + setting.name + ".txt";
}

void write (const std::string& path, const Fingerprint& fingerprint)
{
    std::ofstream out (path);
    out << "# dB per 2048-sample frame (rows) and half-octave band from 62.5 Hz (columns)\n";
    // Three decimals round by at most 0.0005 dB, a fortieth of the tightest tolerance.
    out << std::fixed << std::setprecision (3);
    for (const auto& frame : fingerprint)
    {
        for (size_t b = 0; b < numBands; ++b)
            out << (b > 0 ? " " : "") << frame[b];
        out << "\n";
    }
}

Fingerprint read (const std::string& path)
{
    // A file that cannot be opened gives no lines and so no frames; the size check in the test
    // then fails and prints the path.
    std::ifstream in (path);
    Fingerprint fingerprint;
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row (line);
        std::array<double, numBands> levels {};
        for (auto& level : levels)
            row >> level;
        fingerprint.push_back (levels);
    }
    return fingerprint;
}

struct Difference
{
    double db = 0.0, toleranceDb = 0.0; // the largest share of its tolerance
    size_t frame = 0, band = 0;
};

Difference largestDifference (const Fingerprint& reference, const Fingerprint& render)
{
    Difference largest;
    for (size_t f = 0; f < std::min (reference.size(), render.size()); ++f)
    {
        // Loudness and tolerance come from the reference alone, so the choice of compared bands
        // does not shift with the render.
        const double loudest = *std::max_element (reference[f].begin(), reference[f].end());
        for (size_t band = 0; band < numBands; ++band)
        {
            const double level = reference[f][band];
            const double tolerance = toleranceDb (loudest - level);
            if (level < comparedAboveDb || tolerance < 0.0)
                continue;
            const double d = std::abs (level - render[f][band]);
            // A tolerance of zero means that nothing has been recorded yet; testing it first also
            // keeps the division away from zero.
            if (largest.toleranceDb == 0.0 || d / tolerance > largest.db / largest.toleranceDb)
                largest = { d, tolerance, f, band };
        }
    }
    return largest;
}
} // namespace

TEST (ReferenceRenders, StayWithinTheirFingerprints)
{
    // Being set is enough, whatever the value: KIVO_WRITE_REFERENCE=0 writes as well.
    const bool rewrite = std::getenv ("KIVO_WRITE_REFERENCE") != nullptr;
    for (const auto& input : inputs())
    {
        // Generated once and shared by all settings, because the signal's state has moved on after
        // one pass.
        const auto audio = generate (input);
        for (const auto& setting : settings())
        {
            const std::string what = std::string (input.name) + " with " + setting.name;
            const auto fingerprint = fingerprintOf (render (audio, input.rate, setting), input.rate);
            const auto path = pathOf (input, setting);
            if (rewrite)
            {
                write (path, fingerprint);
                continue;
            }
            const auto reference = read (path);
            // Ends the whole test when the lengths differ, whereas the tolerance check below
            // records its failure and goes on to the next render.
            ASSERT_EQ (reference.size(), fingerprint.size()) << what << ": " << path;
            const auto largest = largestDifference (reference, fingerprint);
            EXPECT_LE (largest.db, largest.toleranceDb)
                << what << ", frame " << largest.frame << ", band " << largest.band;
            std::cout << "[ reference ] " << what << ": largest difference " << largest.db << " dB of "
                      << largest.toleranceDb << " (frame " << largest.frame << ", band " << largest.band << ")\n";
        }
    }
}
