#pragma once

#include <cstddef>

// Counts heap allocations and frees made by the current thread while a scope is open.
// The test binary replaces the global operator new and delete, and the C library's malloc,
// calloc, realloc, free and the aligned allocators, to do so.
namespace allocations
{
struct Counts
{
    std::size_t allocations = 0;
    std::size_t frees = 0;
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
} // namespace allocations
