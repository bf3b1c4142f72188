#pragma once

#include <memory>
#include <vector>

namespace kivo
{
// The analysis' 2048-point forward transform of a real frame, reduced to magnitudes.
//
// With FFTW, its plan and aligned buffers are made beforehand and a transform touches no
// heap: JUCE's FFTW engine plans in place on unaligned data, and FFTW then allocates a
// buffer on every transform.
class FrameFft
{
public:
    static constexpr int points = 2048;

    FrameFft();
    ~FrameFft();
    FrameFft (const FrameFft&) = delete;
    FrameFft& operator= (const FrameFft&) = delete;

    // `data` holds `points` samples, with room for 2 * `points` floats (what lies beyond the
    // samples is ignored). On return bins 0 .. points / 2 hold their magnitudes; the rest is
    // left undefined.
    void magnitudes (float* data) noexcept;

    // The symmetric Hann window every frame is weighted with, in single precision.
    static std::vector<float> window();

private:
    struct Engine;
    std::unique_ptr<Engine> engine;
};
} // namespace kivo
