#pragma once

namespace kivo
{
// Held by every owner of an FFT. FFTW keeps its planner's memory in globals of the plug-in
// module; when the host unloads the module and no holder is left, that memory is freed
// instead of being lost on every load.
struct FftwUser
{
    FftwUser();
    ~FftwUser();
    FftwUser (const FftwUser&) = delete;
    FftwUser& operator= (const FftwUser&) = delete;
};
} // namespace kivo
