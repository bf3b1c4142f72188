#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// A mono mix of the audio for the analyzer. The audio thread writes the samples, then the
// running position (release); the analyzer loads the position (acquire) and copies the
// latest frames. Relaxed atomics: the analyzer may copy a stretch the audio thread is
// overwriting, which costs nothing on x86 and keeps that rare overlap free of data races.
using SampleRing = std::vector<std::atomic<float>>;

constexpr int sampleRingSize = 8192; // four analysis frames
constexpr uint32_t sampleRingMask = sampleRingSize - 1;

// Writes (left + right) / 2, or left alone when right is null, and advances writePos.
void writeRing (SampleRing& ring, std::atomic<uint32_t>& writePos, const float* left, const float* right,
                int numSamples) noexcept;
