#pragma once

#include <cstddef>

// Counts heap allocations and frees made by the current thread while a scope is open.
// The test binary replaces the global operator new and delete to do so.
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
} // namespace allocations
