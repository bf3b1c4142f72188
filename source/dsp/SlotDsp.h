#pragma once

#include "BandDetector.h"
#include "BellCut.h"

namespace kivo
{
// Everything one slot keeps on the audio thread from chunk to chunk.
struct SlotDsp
{
    BandDetector detector;
    BellCut cut;
    bool wasEnabled = false;
};
} // namespace kivo
