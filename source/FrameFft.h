#pragma once

#include <memory>
#include <vector>

namespace kivo
{
// The analysis' 2048-point forward transform of a real frame, reduced to magnitudes. The
// frame is written straight into the transform's own input, so that a pass touches no
// buffer more than it must.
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

    // Where the caller puts the `points` samples of a frame.
    float* frame() noexcept;

    // Weights the frame with the window in place, a broken sample (NaN, infinite) taken as
    // silence; false when every weighted sample is zero.
    bool windowFrame() noexcept;

    // Transforms the frame, which is left undefined: bins 0 .. points / 2 of `bins` get their
    // magnitudes.
    void magnitudes (float* bins) noexcept;

    // The symmetric Hann window every frame is weighted with, in single precision.
    static std::vector<float> window();

private:
    struct Engine;
    std::unique_ptr<Engine> engine;
    std::vector<float> windowTable = window();
};
} // namespace kivo
