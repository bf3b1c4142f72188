#pragma once

namespace kivo
{
// Target linear gain of a slot's cut, in (0, 1], from its band level and the level of
// the whole signal. A band earns its expected share of the whole (bandwidthDb, from its
// width in octaves) plus 3 dB before anything is cut; depthDb sets both the slope
// (depthDb / 6 dB of cut per dB of excess) and the ceiling (1.5 x depth, at most 24 dB).
float targetGainFor (float bandDb, float fullDb, float bandwidthDb, float depthDb) noexcept;
} // namespace kivo
