/*
 * Replaces the global operator new and delete with versions that count, per thread, while a Scope
 * is open. They go through allocate and release, which use the C heap and share thread-local
 * counters; opening a Scope zeroes these and closing it stops the counting.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local allocations::Counts threadCounts;

void* allocate (std::size_t size, std::size_t alignment = 0)
{
    if (counting)
        ++threadCounts.allocations;
    // aligned_alloc takes a size that is a multiple of the alignment: 100 bytes at 64 become 128.
    // malloc (0) may return null, which would pass for a failure, hence at least 1 byte.
    void* p = alignment > alignof (std::max_align_t)
                  ? std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc (size != 0 ? size : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void release (void* p) noexcept
{
    // Deleting null frees nothing, so it is not counted.
    if (p != nullptr && counting)
        ++threadCounts.frees;
    std::free (p);
}
} // namespace

namespace allocations
{
// Scopes on one thread must not nest: an inner one would zero the outer one's counts and end its
// counting.
Scope::Scope()
{
    threadCounts = {};
    counting = true;
}

Scope::~Scope() { counting = false; }

Counts Scope::counts() const { return threadCounts; }
} // namespace allocations

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // This form reports failure as null, so the bad_alloc from allocate must not leave it.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
