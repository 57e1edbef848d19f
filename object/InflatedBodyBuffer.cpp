// Storage for inflated stream bodies, kept per thread between reads.
#include "object/InflatedBodyBuffer.h"

#include <new>

namespace {

// The buffer a thread keeps between reads, freed when the thread ends.
struct KeptBuffer {
    uint8_t* mpBytes = nullptr;
    uint64_t mCapacity = 0;
    ~KeptBuffer() { delete[] mpBytes; }
};

thread_local KeptBuffer tKept;

} // namespace

InflatedBodyBuffer::InflatedBodyBuffer(uint64_t bytes) {
    if (tKept.mpBytes && tKept.mCapacity >= bytes) {
        mpBytes = tKept.mpBytes;
        mCapacity = tKept.mCapacity;
        tKept.mpBytes = nullptr;
        tKept.mCapacity = 0;
        return;
    }
    mpBytes = new (std::nothrow) uint8_t[bytes];
    mCapacity = mpBytes ? bytes : 0;
}

InflatedBodyBuffer::~InflatedBodyBuffer() {
    if (mpBytes && mCapacity <= kKeepLimit && mCapacity >= tKept.mCapacity) {
        delete[] tKept.mpBytes;
        tKept.mpBytes = mpBytes;
        tKept.mCapacity = mCapacity;
        return;
    }
    delete[] mpBytes;
}
