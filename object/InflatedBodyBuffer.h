// Storage for inflated stream bodies, kept per thread between reads so that a stream read after
// another reuses memory already mapped instead of allocating and faulting in a new buffer each time.
#pragma once
#include <cstdint>

class InflatedBodyBuffer {
public:
    // The largest buffer a thread keeps between reads; larger bodies are allocated for their read only.
    static constexpr uint64_t kKeepLimit = 16u << 20;

    // Storage of at least `bytes` (the thread's kept buffer when it is large enough, else a new one);
    // empty when the memory cannot be had.
    explicit InflatedBodyBuffer(uint64_t bytes);
    // Keeps the storage for the thread's next read when it is within the limit and no smaller than
    // what the thread keeps already; frees it otherwise.
    ~InflatedBodyBuffer();
    InflatedBodyBuffer(const InflatedBodyBuffer&) = delete;
    InflatedBodyBuffer& operator=(const InflatedBodyBuffer&) = delete;

    uint8_t* Data() const { return mpBytes; }

private:
    uint8_t* mpBytes = nullptr;
    uint64_t mCapacity = 0;
};
