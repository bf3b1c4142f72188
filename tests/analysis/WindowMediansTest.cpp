/*
 * Checks the sliding medians against std::nth_element run on a copy of the same window. Each round
 * fills n values of one kind, ranks them once, then slides a window over them in random steps
 * until its upper end passes the last value. The generator is seeded with a constant, so a failing
 * window comes back on the next run.
 */
#include "analysis/WindowMedians.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace kivo;

// Every median of a window sliding up the values must be the value a full selection over that
// window finds: for spread, tied and nearly equal values, signs mixed, and windows that grow,
// shrink, stand still or jump clear of where they were.
TEST (WindowMedians, AreWhatAFullSelectionOfEachWindowFinds)
{
    std::mt19937 random (5);
    std::normal_distribution<float> spectrum (-50.0f, 30.0f);
    const struct
    {
        const char* name;
        std::function<float (int)> value;
    } kinds[] {
        { "spread, both signs", [&] (int) { return spectrum (random) + 40.0f; } },
        { "whole decibels, many ties", [&] (int) { return std::round (spectrum (random)); } },
        { "all alike", [] (int) { return -100.0f; } },
        { "neighbouring floats", [] (int i) { return std::nextafter (-42.0f, i % 3 == 0 ? 0.0f : -50.0f); } },
        { "zeros of both signs", [] (int i) { return i % 2 == 0 ? 0.0f : -0.0f; } },
        { "flat within a hair under one far above",
          [&] (int i) { return i == 0 ? 3.0f : -42.0f + 1.0e-4f * spectrum (random); } },
    };
    auto medians = std::make_unique<WindowMedians>();
    std::vector<float> values (WindowMedians::capacity), window;
    for (const auto& kind : kinds)
        for (const int n : { 1, 2, 5, 64, 65, 681, WindowMedians::capacity })
        {
            for (int i = 0; i < n; ++i)
                values[static_cast<size_t> (i)] = kind.value (i);
            medians->rank (values.data(), n);
            int from = 0, to = 0;
            while (to < n)
            {
                // Both ends are inclusive and below n, because the loop stops once `to` reaches n.
                // The slides build on the ranking made above for these values.
                medians->slideTo (from, to);
                window.assign (values.begin() + from, values.begin() + to + 1);
                // An even window takes the upper of its two middle values: four values give index
                // 2.
                std::nth_element (window.begin(), window.begin() + static_cast<long> (window.size() / 2), window.end());
                ASSERT_EQ (medians->median(), window[window.size() / 2])
                    << kind.name << ", n = " << n << ", window " << from << " .. " << to;

                const int jump = std::uniform_int_distribution<int> (0, 9) (random) == 0 ? n / 3 : 0;
                to += std::uniform_int_distribution<int> (0, 5) (random) + jump;
                // Capping `from` at `to` keeps at least one value in the window. With n = 681 a
                // jump adds 227 to both ends.
                from = std::min (to, from + std::uniform_int_distribution<int> (0, 4) (random) + jump);
            }
        }
}
