// A millisecond clock that moves only when a test moves it, for the frame clock's injected clock.
#pragma once
#include <cstdint>

namespace cvtest {

// What FakeMilliseconds reads; every test sets it before its clock reads it.
inline uint32_t gNowMs = 0;
inline uint32_t FakeMilliseconds() {
    return gNowMs;
}

} // namespace cvtest
