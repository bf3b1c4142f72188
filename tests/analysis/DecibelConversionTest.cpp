#include "analysis/DecibelConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kivo;

// The vectorised conversions stay close to the exact values over the whole range a spectrum
// takes, odd lengths (a padded last batch) included: levels within a few ulp, powers within
// 1e-5 of their value (0.00004 dB; the level is scaled by 0.1 in single precision first).
TEST (DecibelConversion, LevelsAndPowersAreCloseToTheExactValues)
{
    std::vector<float> magnitudes;
    for (float m = 1.0e-12f; m < 1.0e7f; m *= 1.0007f)
        magnitudes.push_back (m);
    magnitudes.push_back (0.0f);
    std::vector<float> levels (magnitudes.size()), powers (magnitudes.size());
    levelsDbOf (magnitudes.data(), levels.data(), static_cast<int> (magnitudes.size()));
    powersOf (levels.data(), powers.data(), static_cast<int> (levels.size()));

    const auto ulpsApart = [] (double value, double exact)
    { return std::abs (value - exact) / std::ldexp (1.0, std::ilogb (static_cast<float> (exact)) - 23); };
    double worstLevel = 0.0, worstPower = 0.0;
    for (size_t i = 0; i < magnitudes.size(); ++i)
    {
        const double exactLevel = 20.0 * std::log10 (static_cast<double> (magnitudes[i] * (1.0f / 512.0f) + 1.0e-9f));
        worstLevel = std::max (worstLevel, ulpsApart (levels[i], exactLevel));
        const double exactPower = std::pow (10.0, static_cast<double> (levels[i]) * 0.1);
        worstPower = std::max (worstPower, std::abs (powers[i] / exactPower - 1.0));
    }
    EXPECT_LT (worstLevel, 4.0);
    EXPECT_LT (worstPower, 1.0e-5);
    EXPECT_NEAR (levels.back(), -180.0f, 1.0e-4f); // silence
}
