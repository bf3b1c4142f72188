#pragma once

#include "core/SlotModel.h"

#include <atomic>
#include <cstdint>

namespace kivo
{
// A slot as the editor shows it, published by the audio thread as it processes. Every field is
// its own atomic: the editor may see fields of two successive chunks, and nobody ever waits
// for a lock.
struct SlotStatus
{
    std::atomic<float> lowHz { 100.0f };
    std::atomic<float> highHz { 300.0f };
    std::atomic<float> centreHz { 170.0f };
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> attackMs { 2.0f };
    std::atomic<float> releaseMs { 80.0f };
    std::atomic<float> depthDb { 6.0f };
    std::atomic<float> q { 5.0f };
    std::atomic<bool> enabled { false };
    std::atomic<int32_t> mode { modeManual };
};
} // namespace kivo
