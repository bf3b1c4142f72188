#pragma once

#include <atomic>

namespace kivo
{
// Hands the newest of a stream of values from one writer thread to one reader thread; neither
// ever waits for the other. The writer fills writeBuffer() and publishes it; the reader takes
// the newest published value, if there is one it has not taken, and reads readBuffer(). Values
// the reader never took are simply replaced.
template <typename Value>
class TripleBuffer
{
public:
    // Writer.
    Value& writeBuffer() noexcept { return buffers[writing]; }
    void publish() noexcept { writing = spare.exchange (writing | fresh, std::memory_order_acq_rel) & indexMask; }

    // Reader: whether a new value was published since the last take; readBuffer() then holds it.
    bool take() noexcept
    {
        if ((spare.load (std::memory_order_relaxed) & fresh) == 0)
            return false;
        reading = spare.exchange (reading, std::memory_order_acq_rel) & indexMask;
        return true;
    }
    const Value& readBuffer() const noexcept { return buffers[reading]; }

private:
    static constexpr int fresh = 4;
    static constexpr int indexMask = 3;

    Value buffers[3] {};
    int writing = 0;
    int reading = 1;
    std::atomic<int> spare { 2 };
};
} // namespace kivo
