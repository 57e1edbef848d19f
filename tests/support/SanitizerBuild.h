// Whether the compiler instruments this program with AddressSanitizer, as the compiler itself says it
// (GCC with __SANITIZE_ADDRESS__, clang through a feature test). The tests of the heap's poisoning skip
// by this rather than by what the heap decided, so that a heap that misses the sanitizer fails them.
#pragma once

namespace cvtest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizerBuild = true;
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif

} // namespace cvtest
