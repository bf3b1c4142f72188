#pragma once

#include <cstdint>

// The analyzer's running picture of sibilance in the upper spectrum.
struct SibilanceDetector
{
    float ratioAverageDb = -20.0f;
    float centroidHz = 6500.0f;
    float bandLowHz = 4500.0f;
    float bandHighHz = 9500.0f;
    float bandDepthDb = 8.0f;
    bool detecting = false;
    int32_t holdPasses = 0;
};
