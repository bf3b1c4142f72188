#include "FrameFft.h"

#include "FftwUser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if JUCE_DSP_USE_STATIC_FFTW
#include <fftw3.h>

#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#else
#include <juce_dsp/juce_dsp.h>
#endif

namespace kivo
{
#if JUCE_DSP_USE_STATIC_FFTW
namespace
{
// FFTW's planner is not thread-safe, and hosts create instances on several threads at once.
std::mutex plannerLock;
} // namespace

struct FrameFft::Engine
{
    FftwUser fftwUser; // outlives the plan
    float* input = fftwf_alloc_real (points);
    fftwf_complex* output = fftwf_alloc_complex (points / 2 + 1);
    fftwf_plan plan = nullptr;

    Engine()
    {
        // Estimated, never measured: the plan, and so every rounding, is the same on every
        // machine and in every run.
        const std::lock_guard lock (plannerLock);
        plan = fftwf_plan_dft_r2c_1d (points, input, output, FFTW_ESTIMATE);
    }

    ~Engine()
    {
        const std::lock_guard lock (plannerLock);
        fftwf_destroy_plan (plan);
        fftwf_free (output);
        fftwf_free (input);
    }

    float* frame() noexcept { return input; }

    void magnitudes (float* data) noexcept
    {
        fftwf_execute (plan);
        // Four bins per instruction where SSE2 is there: within about an ulp of hypotf.
        // A magnitude beyond the float range (absurd samples) comes out infinite, which the
        // smoothing takes for a broken bin and restarts from silence.
        const auto* interleaved = reinterpret_cast<const float*> (output);
        int k = 0;
#if defined(__SSE2__)
        for (; k + 4 <= points / 2 + 1; k += 4)
        {
            const __m128 a = _mm_loadu_ps (interleaved + 2 * k), b = _mm_loadu_ps (interleaved + 2 * k + 4);
            const __m128 re = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
            const __m128 im = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
            _mm_storeu_ps (data + k, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im))));
        }
#endif
        for (; k <= points / 2; ++k)
        {
            const float re = interleaved[2 * k], im = interleaved[2 * k + 1];
            data[k] = std::sqrt (re * re + im * im);
        }
    }
};
#else
// JUCE's own engine, for builds without FFTW: it needs no buffer beyond the caller's.
struct FrameFft::Engine
{
    static constexpr int order = 11;
    static_assert ((1 << order) == points);
    juce::dsp::FFT fft { order };
    std::vector<float> buffer = std::vector<float> (2 * points, 0.0f);

    float* frame() noexcept { return buffer.data(); }

    void magnitudes (float* data) noexcept
    {
        std::fill (buffer.begin() + points, buffer.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
        std::copy (buffer.begin(), buffer.begin() + points / 2 + 1, data);
    }
};
#endif

FrameFft::FrameFft() : engine (std::make_unique<Engine>()) {}

FrameFft::~FrameFft() = default;

float* FrameFft::frame() noexcept { return engine->frame(); }

bool FrameFft::windowFrame() noexcept
{
    float* samples = engine->frame();
    int nonZero = 0; // counted without an early exit, so that the loop vectorises
    for (size_t i = 0; i < points; ++i)
    {
        // One NaN would turn every bin NaN.
        const float x = samples[i];
        samples[i] = (std::isfinite (x) ? x : 0.0f) * windowTable[i];
        nonZero += samples[i] != 0.0f ? 1 : 0;
    }
    return nonZero != 0;
}

void FrameFft::magnitudes (float* bins) noexcept { engine->magnitudes (bins); }

std::vector<float> FrameFft::window()
{
    std::vector<float> w (points);
    for (int i = 0; i < points; ++i)
        w[static_cast<size_t> (i)] = 0.5f - 0.5f * std::cos (static_cast<float> (i) * 6.2831855f / 2047.0f);
    return w;
}
} // namespace kivo
