#include "FftwUser.h"

#include <atomic>

#if JUCE_DSP_USE_STATIC_FFTW
#include <fftw3.h>
#endif

namespace kivo
{
namespace
{
std::atomic<int> liveUsers { 0 };

struct CleanupOnUnload
{
    ~CleanupOnUnload()
    {
#if JUCE_DSP_USE_STATIC_FFTW
        // A holder still alive here (a host exiting without closing the plug-in) may still
        // run its plans, which the cleanup would free.
        if (liveUsers.load() == 0)
            fftwf_cleanup();
#endif
    }
} cleanupOnUnload;
} // namespace

FftwUser::FftwUser() { liveUsers.fetch_add (1); }

FftwUser::~FftwUser() { liveUsers.fetch_sub (1); }
} // namespace kivo
