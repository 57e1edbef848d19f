// Byte files under a MetaStream: the small interface it reads and writes through, and an in-memory file.
#include "object/MetaStreamFile.h"

#include <cstring>

uint64_t MetaStreamMemoryFile::Read(void* dst, uint64_t count) {
    const uint64_t left = mBytes.size() - mPosition;
    const uint64_t n = count < left ? count : left;
    if (n)
        std::memcpy(dst, mBytes.data() + mPosition, n);
    mPosition += n;
    return n;
}

uint64_t MetaStreamMemoryFile::Write(const void* src, uint64_t count) {
    if (count == 0)
        return 0;
    const uint64_t end = mPosition + count;
    if (end > mBytes.size())
        mBytes.resize(end); // the vector grows its room geometrically: many small writes stay cheap
    std::memcpy(mBytes.data() + mPosition, src, count);
    mPosition = end;
    return count;
}

bool MetaStreamMemoryFile::Seek(uint64_t position) {
    if (position > mBytes.size())
        return false;
    mPosition = position;
    return true;
}
