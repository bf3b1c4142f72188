/*
 * Replaces the program's allocation, lock and wait functions with versions that add to a
 * per-thread tally and then do the real work. A Scope zeroes the tally and switches counting on
 * for its own thread; calls made on that thread outside a scope, or on other threads, pass through
 * uncounted. Each replacement must reach the real function by a route that bypasses the
 * replacements: glibc's `__libc_` names for the heap, dlsym for pthread and semaphore calls. Two
 * compile-time switches leave out the parts that a sanitizer's runtime handles itself.
 */
#include "RealtimeCallCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

// The C allocation functions are replaced too (a library may allocate with malloc, as a
// host's FFTW did), except under AddressSanitizer, whose runtime must see every allocation.
#if defined(__SANITIZE_ADDRESS__)
#define KIVO_COUNT_C_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested rather than joined to the #elif with &&, because a compiler without __has_feature could
// not parse the call even behind a false defined().
#define KIVO_COUNT_C_ALLOCATIONS 0
#endif
#endif
#ifndef KIVO_COUNT_C_ALLOCATIONS
#define KIVO_COUNT_C_ALLOCATIONS 1
#endif

// The lock and wait functions are replaced unless a sanitizer's runtime intercepts them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIVO_COUNT_LOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KIVO_COUNT_LOCKS 0
#endif
#endif
#ifndef KIVO_COUNT_LOCKS
#define KIVO_COUNT_LOCKS 1
#endif

#if KIVO_COUNT_C_ALLOCATIONS
// glibc's own allocator, under the names it keeps for allocators that wrap it.
extern "C"
{
    // A replacement malloc that called malloc would call itself without end; these names are not
    // replaced, so they end the chain.
    void* __libc_malloc (std::size_t size);
    void* __libc_calloc (std::size_t count, std::size_t size);
    void* __libc_realloc (void* p, std::size_t size);
    void* __libc_memalign (std::size_t alignment, std::size_t size);
    void __libc_free (void* p);
}
#endif

namespace
{
// Per thread, so a scope on the audio thread does not pick up what other threads do meanwhile. It
// starts false, which keeps start-up allocations out of the tally.
thread_local bool counting = false;
thread_local realtimeCalls::Counts threadCounts;

void countAllocation() noexcept
{
    if (counting)
        ++threadCounts.allocations;
}

// Freeing null does nothing to the heap, so it is not counted.
void countFree (void* p) noexcept
{
    if (p != nullptr && counting)
        ++threadCounts.frees;
}

// Goes past the replaced malloc on purpose: through it, one operator new would count as two
// allocations.
void* rawAllocate (std::size_t size, std::size_t alignment) noexcept
{
#if KIVO_COUNT_C_ALLOCATIONS
    return alignment > alignof (std::max_align_t) ? __libc_memalign (alignment, size) : __libc_malloc (size);
#else
    // aligned_alloc is given a size rounded up to a multiple of the alignment: 100 bytes at 64
    // become (100 + 63) / 64 * 64 = 128.
    return alignment > alignof (std::max_align_t)
               ? std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment)
               : std::malloc (size);
#endif
}

void rawFree (void* p) noexcept
{
#if KIVO_COUNT_C_ALLOCATIONS
    __libc_free (p);
#else
    std::free (p);
#endif
}

// The default alignment of 0 is below any fundamental alignment, so plain new takes the malloc
// path.
void* allocate (std::size_t size, std::size_t alignment = 0)
{
    countAllocation();
    // malloc may answer a size of 0 with null, which would be taken for failure below, while
    // operator new must return a valid pointer; hence at least 1 byte.
    void* p = rawAllocate (size != 0 ? size : 1, alignment);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void release (void* p) noexcept
{
    countFree (p);
    rawFree (p);
}
} // namespace

namespace realtimeCalls
{
// Scopes do not nest: an inner one clears what the outer one has counted, and its end stops the
// counting for both.
Scope::Scope()
{
    threadCounts = {};
    counting = true;
}

Scope::~Scope() { counting = false; }

// A copy of the calling thread's tally, so it must be read on the thread that opened the scope.
Counts Scope::counts() const { return threadCounts; }

bool countsCAllocations() noexcept { return KIVO_COUNT_C_ALLOCATIONS != 0; }
bool countsLocks() noexcept { return KIVO_COUNT_LOCKS != 0; }
} // namespace realtimeCalls

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
// The failed attempt still counts, since allocate counts before it tries.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
// Every form of delete can share one release, because free also takes blocks from the aligned
// allocators; size and alignment are not needed.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

#if KIVO_COUNT_C_ALLOCATIONS
extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    // Counts as one allocation and no free, whether the block grows in place or moves.
    void* realloc (void* p, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        countFree (p);
        __libc_free (p);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    // Reports failure through its return value and leaves `*out` untouched then.
    int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }
}
#endif

#if KIVO_COUNT_LOCKS
namespace
{
void countLock() noexcept
{
    if (counting)
        ++threadCounts.locks;
}

void countWait() noexcept
{
    if (counting)
        ++threadCounts.waits;
}

// The C library's own function of that name, looked up on its first call.
template <typename Function>
Function next (const char* name) noexcept
{
    // RTLD_NEXT searches the libraries after this binary, so it finds the C library's function and
    // not the replacement of the same name.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

// The static makes each function look its target up once; #name turns the function's name into the
// string to search for.
#define KIVO_REAL(name, type) static const auto real = next<type> (#name)

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        KIVO_REAL (pthread_mutex_lock, int (*) (pthread_mutex_t*));
        countLock();
        return real (mutex);
    }

    // Counted before the attempt, so a try that finds the mutex taken counts as well.
    int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
    {
        KIVO_REAL (pthread_mutex_trylock, int (*) (pthread_mutex_t*));
        countLock();
        return real (mutex);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
    {
        KIVO_REAL (pthread_rwlock_rdlock, int (*) (pthread_rwlock_t*));
        countLock();
        return real (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
    {
        KIVO_REAL (pthread_rwlock_wrlock, int (*) (pthread_rwlock_t*));
        countLock();
        return real (lock);
    }

    // The wait functions are not noexcept, unlike the locks: they are cancellation points, and
    // glibc cancels a thread by unwinding its stack. The mutex is retaken inside the C library, so
    // a wait adds nothing to the locks.
    int pthread_cond_wait (pthread_cond_t* cond, pthread_mutex_t* mutex)
    {
        KIVO_REAL (pthread_cond_wait, int (*) (pthread_cond_t*, pthread_mutex_t*));
        countWait();
        return real (cond, mutex);
    }

    int pthread_cond_timedwait (pthread_cond_t* cond, pthread_mutex_t* mutex, const timespec* until)
    {
        KIVO_REAL (pthread_cond_timedwait, int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*));
        countWait();
        return real (cond, mutex, until);
    }

    int pthread_cond_clockwait (pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock, const timespec* until)
    {
        KIVO_REAL (pthread_cond_clockwait, int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*));
        countWait();
        return real (cond, mutex, clock, until);
    }

    int sem_wait (sem_t* semaphore)
    {
        KIVO_REAL (sem_wait, int (*) (sem_t*));
        countWait();
        return real (semaphore);
    }

    int sem_timedwait (sem_t* semaphore, const timespec* until)
    {
        KIVO_REAL (sem_timedwait, int (*) (sem_t*, const timespec*));
        countWait();
        return real (semaphore, until);
    }
}
#endif
