// The platform's private heap: raw blocks from the C run-time, which serves every thread without a lock of
// ours.
#pragma once
#include <cstddef>

// Whether AddressSanitizer instruments this build: GCC says so with __SANITIZE_ADDRESS__, clang (the fuzz
// builds) only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define CV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CV_ADDRESS_SANITIZER 1
#endif
#endif

namespace platform {

class Heap {
public:
    // A new heap. It is never destroyed: blocks still alive at exit stay with the process.
    static Heap* Create();

    void* Alloc(size_t bytes);
    // Null on failure, and then the old block stays valid.
    void* Realloc(void* p, size_t bytes);
    void Free(void* p);
    // The usable size the platform gave the block (at least what was asked).
    size_t UsableSize(const void* p) const;

    // Whether poisoning is in force in this build (AddressSanitizer). Without it the two calls below
    // cost nothing, and callers skip any work done only to poison.
#if defined(CV_ADDRESS_SANITIZER)
    static constexpr bool kPoisoning = true;
    // Marks bytes inside a live raw block as off limits (or usable again), so that overruns into
    // padding or freed pool blocks are caught.
    static void Poison(const void* p, size_t bytes);
    static void Unpoison(const void* p, size_t bytes);
#else
    static constexpr bool kPoisoning = false;
    static void Poison(const void*, size_t) {}
    static void Unpoison(const void*, size_t) {}
#endif
    // Whether a byte is poisoned now (always false without poisoning).
    static bool IsPoisoned(const void* p);

private:
    Heap() = default;
};

} // namespace platform
