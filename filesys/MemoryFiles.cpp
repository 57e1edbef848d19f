// Small in-memory file kinds.
#include "filesys/MemoryFiles.h"

#include <cstring>

// Serves reads and writes out of a caller's memory, addressed by stream positions that start at a
// base offset, and counts bytes for a writer whose output is not kept. Read and Write share one
// position: each sizes its copy through Available, copies at position minus base, then advances.
// SetBuffer leaves the position at 0, so with a base of 100 both transfer nothing until a Seek
// reaches 100.
void FileInterface_MemBuffer::SetBuffer(void* data, int32_t size, int32_t baseOffset, bool writable) {
    mpData = static_cast<char*>(data);
    mSize = size < 0 ? 0 : size;
    mBaseOffset = baseOffset;
    mbWritable = writable;
    mPosition = 0;
}

namespace {
// Positions stay 32-bit; sums that would leave the range stop at its ends.
int32_t Clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
} // namespace

// Positions outside the window are kept, not refused; Available then gives 0 for them. From the
// end, a positive offset counts backwards.
int32_t FileInterface_MemBuffer::Seek(int32_t offset, int origin) {
    if (origin == eSeekBegin)
        mPosition = offset;
    else if (origin == eSeekCurrent)
        mPosition = Clamp32(static_cast<int64_t>(mPosition) + offset);
    else if (origin == eSeekEnd)
        mPosition = Clamp32(static_cast<int64_t>(mSize) - offset);
    return mPosition;
}

int32_t FileInterface_MemBuffer::Available(int32_t count) const {
    // Summed in 64 bits, since base plus size may pass INT32_MAX.
    const int64_t end = static_cast<int64_t>(mBaseOffset) + mSize;
    if (!mpData || count <= 0 || mPosition < mBaseOffset || mPosition >= end)
        return 0;
    const int64_t room = end - mPosition;
    return static_cast<int32_t>(count < room ? count : room);
}

int32_t FileInterface_MemBuffer::Read(void* buffer, int32_t count) {
    const int32_t n = buffer ? Available(count) : 0;
    if (n > 0) {
        std::memcpy(buffer, mpData + (mPosition - mBaseOffset), static_cast<size_t>(n));
        mPosition += n;
    }
    return n;
}

int32_t FileInterface_MemBuffer::Write(const void* buffer, int32_t count) {
    if (!mbWritable || !buffer)
        return 0;
    const int32_t n = Available(count);
    if (n > 0) {
        std::memcpy(mpData + (mPosition - mBaseOffset), buffer, static_cast<size_t>(n));
        mPosition += n;
    }
    return n;
}

int32_t DummyFile::Write(const void*, int32_t count) {
    if (count <= 0)
        return 0;
    // The total stops at INT32_MAX, yet the writer is still told that its whole count was taken.
    mCount = Clamp32(static_cast<int64_t>(mCount) + count);
    return count;
}
