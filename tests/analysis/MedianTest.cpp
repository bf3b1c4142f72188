/*
 * Compares medianOf with std::nth_element on the same values and demands exact equality, since a
 * median is one of the inputs and not a rounded result. Each kind of value fills the first n
 * places of a shared buffer, for sizes from 1 to 1024 and twenty rounds each.
 */
#include "analysis/Median.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace kivo;

// The median by counting must be the very value a full selection finds, whatever the values:
// spread, tied, all alike, or packed so close that no float lies between them.
TEST (Median, IsTheValueAFullSelectionFinds)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 random (11);
    std::normal_distribution<float> spectrum (-50.0f, 15.0f);
    const float base = -42.0f;
    const struct
    {
        const char* name;
        std::function<float (int)> value;
    } kinds[] {
        { "spread", [&] (int) { return spectrum (random); } },
        { "whole decibels, many ties", [&] (int) { return std::round (spectrum (random)); } },
        { "all alike", [] (int) { return -60.0f; } },
        { "neighbouring floats",
          [&] (int i)
          {
              // Up to four steps towards zero from -42 give five adjacent floats, repeated in
              // turn.
              float x = base;
              for (int step = 0; step < i % 5; ++step)
                  x = std::nextafter (x, 0.0f);
              return x;
          } },
        { "one outlier far below", [&] (int i) { return i == 0 ? -1.0e30f : spectrum (random); } },
    };
    std::vector<float> values (1024), scratch (1024), sorted;
    for (const auto& kind : kinds)
        for (const int n : { 1, 2, 3, 4, 5, 17, 64, 219, 660, 1024 })
            for (int round = 0; round < 20; ++round)
            {
                for (int i = 0; i < n; ++i)
                    values[static_cast<size_t> (i)] = kind.value (i);
                sorted.assign (values.begin(), values.begin() + n);
                // For an even n this is the upper of the two middle values: with n = 4, index 2 of
                // the sorted order.
                std::nth_element (sorted.begin(), sorted.begin() + n / 2, sorted.end());
                ASSERT_EQ (medianOf (values.data(), n, scratch.data()), sorted[static_cast<size_t> (n / 2)])
                    << kind.name << ", n = " << n;
            }
}
