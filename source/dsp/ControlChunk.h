#pragma once

namespace kivo
{
// What shapes the sound is decided once per chunk of 32 samples on a grid of the stream: each
// slot's settings, each cut's gain ramp and centre. A chunk's decisions rest only on what came
// before its first sample, so a host that cuts a chunk across two blocks changes nothing.
inline constexpr int chunkSamples = 32;
} // namespace kivo
