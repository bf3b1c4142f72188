#pragma once

#include <cstddef>

// Counts what the current thread does that a real-time thread must not, while a scope is
// open: heap allocations and frees, mutex locks and condition or semaphore waits. The test
// binary replaces the global operator new and delete, the C library's malloc, calloc,
// realloc, free and the aligned allocators, and the pthread lock and wait functions.
namespace realtimeCalls
{
struct Counts
{
    std::size_t allocations = 0;
    std::size_t frees = 0;
    std::size_t locks = 0; // mutex and read-write lock acquisitions, tries included
    std::size_t waits = 0; // condition variable and semaphore waits
};

class Scope
{
public:
    Scope();
    ~Scope();
    Counts counts() const;
};

// False where the C allocation functions cannot be replaced (under AddressSanitizer): only
// operator new and delete are counted there.
bool countsCAllocations() noexcept;

// False under the sanitizers, whose runtimes intercept the pthread functions themselves.
bool countsLocks() noexcept;
} // namespace realtimeCalls
