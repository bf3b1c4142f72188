#pragma once

#include "core/SlotModel.h"

namespace kivo
{
// The ten parameters of a slot, declared once: the layout, the slot settings and the slot
// panel all read this table. A parameter's ID is its prefix followed by the slot digit
// ("lo2"), its name "Slot N " followed by the name here.

// How a parameter's value reads as text.
enum class ValueText
{
    onOff,
    milliseconds,
    decibels,
    plainNumber,
    frequency
};

struct SlotParameterInfo
{
    const char* idPrefix;
    const char* name;
    ValueText text;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float centre = 0.0f;       // the value at the middle of the knob's travel; 0: linear
    float defaultValue = 0.0f; // the band edges' defaults differ per slot: see below
};

inline constexpr SlotParameterInfo slotParameters[numSlotParams] {
    { "on", "On", ValueText::onOff },
    { "atk", "Attack", ValueText::milliseconds, 0.1f, 100.0f, 5.0f, 2.0f },
    { "rel", "Release", ValueText::milliseconds, 5.0f, 500.0f, 80.0f, 80.0f },
    { "depth", "Depth", ValueText::decibels, 0.0f, 24.0f, 0.0f, 6.0f },
    { "q", "Q", ValueText::plainNumber, 0.7f, 18.0f, 4.0f, 5.0f },
    { "lo", "Low Cut", ValueText::frequency, 40.0f, 20000.0f, 1000.0f },
    { "hi", "Hi Cut", ValueText::frequency, 40.0f, 20000.0f, 1000.0f },
    { "auto", "Auto", ValueText::onOff },
    { "deess", "De-Ess", ValueText::onOff },
    { "full", "Full Auto", ValueText::onOff },
};

inline constexpr float lowCutDefaultsHz[numSlots] { 90.0f, 300.0f, 1500.0f, 4500.0f };
inline constexpr float hiCutDefaultsHz[numSlots] { 300.0f, 1200.0f, 4500.0f, 9500.0f };

constexpr float defaultValueFor (int slot, SlotParam param) noexcept
{
    if (param == slotLowCut)
        return lowCutDefaultsHz[slot];
    if (param == slotHiCut)
        return hiCutDefaultsHz[slot];
    return slotParameters[param].defaultValue;
}

// A switch parameter (on, auto, de-ess, full auto) is on above one half.
constexpr bool isSwitchOn (float value) noexcept { return value > 0.5f; }

// Full auto wins over de-ess, de-ess over auto.
constexpr SlotMode slotModeFor (bool autoOn, bool deEssOn, bool fullAutoOn) noexcept
{
    if (fullAutoOn)
        return modeFullAuto;
    if (deEssOn)
        return modeDeEss;
    if (autoOn)
        return modeAuto;
    return modeManual;
}
} // namespace kivo
