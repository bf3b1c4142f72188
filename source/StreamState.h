#pragma once

#include "AnalysisState.h"
#include "FrameAnalysis.h"
#include "dsp/SlotEngine.h"

#include <type_traits>

namespace kivo
{
// Everything a stream carries from one sample to the next, in one place. A prepared or reset
// instance continues from a copy of a fresh one, so that nothing it did before (offline or in
// real time, in any blocks, with an editor, parameter changes, state loads) reaches its sound.
struct StreamState
{
    SlotEngine engine;
    AnalysisState analysis;

    // Where the stream stands on its grid: the passes come after every 512 samples, the chunks
    // of the slot engine every 32 from the same origin.
    int samplesToNextPass = FrameAnalysis::hopSamples;
    bool chunkPlanned = false; // the chunk in progress has its decisions

    int chunkOffset() const noexcept { return (FrameAnalysis::hopSamples - samplesToNextPass) % chunkSamples; }
};

// Copied whole on the audio thread: plain values, nothing on the heap.
static_assert (std::is_trivially_copyable_v<StreamState>);
static_assert (FrameAnalysis::hopSamples % chunkSamples == 0);
} // namespace kivo
