// Short-lived buffers of streams: from the fast scratch buffer when it can serve, else the global heap.
#pragma once
#include <cstdint>

class StreamTempBuffer {
public:
    // `bytes` of storage; the scratch buffer is used only when it is not locked and has more than
    // `scratchFreeAbove` bytes free (and the call is on the main thread). Null data on failure.
    StreamTempBuffer(uint64_t bytes, uint64_t scratchFreeAbove);
    ~StreamTempBuffer() { Release(); }
    StreamTempBuffer(const StreamTempBuffer&) = delete;
    StreamTempBuffer& operator=(const StreamTempBuffer&) = delete;

    uint8_t* Data() const { return mpData; }
    bool FromScratch() const { return mMark >= 0; }
    // Gives the storage back where it came from; a second call does nothing.
    void Release();

private:
    uint8_t* mpData = nullptr;
    int mMark = -1; // scratch mark to return to; -1 for heap storage
};
