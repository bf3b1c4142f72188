#pragma once

#include <array>
#include <cstdint>

namespace kivo
{
// The latest 2048 samples of a stream as a mono mix: what a frame pass transforms. Owned by
// one thread.
class FrameHistory
{
public:
    static constexpr int length = 2048;

    // Silence, as before any audio.
    void clear() noexcept;

    // Appends (left + right) / 2, or left alone when right is null.
    void push (const float* left, const float* right, int numSamples) noexcept;

    // The 2048 samples, oldest first.
    void copyFrame (float* destination) const noexcept;

private:
    static constexpr uint32_t mask = length - 1;
    std::array<float, length> samples {};
    uint32_t next = 0; // where the next sample goes: the oldest one
};
} // namespace kivo
