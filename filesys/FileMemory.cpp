// A growable in-memory file kept in 64 KiB pages.
#include "filesys/FileMemory.h"

#include "foundation/GlobalHeap.h"

#include <cstring>

namespace {
const char kZeroPage[FileMemory::kPageSize] = {};
}

FileMemory::FileMemory() {
    mFlags = eReadable | eWritable;
}

FileMemory::~FileMemory() {
    Close();
    if (mpPages)
        GlobalHeap::Free(mpPages);
    mpPages = nullptr;
}

bool FileMemory::Open(const String&, int, int) {
    return true;
}

bool FileMemory::Close() {
    for (int32_t i = 0; i < mPageCount; ++i) {
        if (mpPages[i])
            GlobalHeap::Free(mpPages[i]);
        mpPages[i] = nullptr;
    }
    mPageCount = 0;
    mPosition = 0;
    mSize = 0;
    return true;
}

int32_t FileMemory::Seek(int32_t offset, int origin) {
    int64_t target = mPosition;
    if (origin == eSeekBegin)
        target = offset;
    else if (origin == eSeekCurrent)
        target = static_cast<int64_t>(mPosition) + offset;
    else if (origin == eSeekEnd)
        target = static_cast<int64_t>(mSize) - offset;
    if (target < 0)
        target = 0;
    if (target > mSize)
        target = mSize;
    mPosition = static_cast<int32_t>(target);
    return mPosition;
}

bool FileMemory::IsPageWritten(int32_t index) const {
    return index >= 0 && index < mPageCount && mpPages[index] != nullptr;
}

bool FileMemory::AppendPageEntry() {
    if (mPageCount == mPageCapacity) {
        const int32_t capacity = mPageCapacity == 0 ? 8 : mPageCapacity * 2;
        char** table =
            static_cast<char**>(GlobalHeap::Alloc(static_cast<uint32_t>(capacity * sizeof(char*)), 32));
        if (!table)
            return false;
        for (int32_t i = 0; i < mPageCount; ++i)
            table[i] = mpPages[i];
        if (mpPages)
            GlobalHeap::Free(mpPages);
        mpPages = table;
        mPageCapacity = capacity;
    }
    mpPages[mPageCount++] = nullptr;
    return true;
}

int32_t FileMemory::Read(void* buffer, int32_t count) {
    if (!buffer || count <= 0)
        return 0;
    char* dst = static_cast<char*>(buffer);
    int32_t done = 0;
    while (done < count && mPosition < mSize) {
        const int32_t page = mPosition / kPageSize;
        if (page >= mPageCount)
            break;
        const int32_t inPage = mPosition % kPageSize;
        int32_t n = kPageSize - inPage;
        if (n > count - done)
            n = count - done;
        if (n > mSize - mPosition)
            n = mSize - mPosition;
        const char* src = mpPages[page] ? mpPages[page] + inPage : kZeroPage;
        std::memcpy(dst + done, src, static_cast<size_t>(n));
        done += n;
        mPosition += n;
    }
    return done;
}

int32_t FileMemory::Write(const void* buffer, int32_t count) {
    if (!buffer || count <= 0)
        return 0;
    // A file stays within 32-bit positions: what would pass 2 GiB is not written.
    if (count > INT32_MAX - mPosition)
        count = INT32_MAX - mPosition;
    const char* src = static_cast<const char*>(buffer);
    while (mPageCount < mPosition / kPageSize)
        if (!AppendPageEntry())
            return 0;
    int32_t done = 0;
    while (done < count) {
        const int32_t page = mPosition / kPageSize;
        if (page >= mPageCount && !AppendPageEntry())
            break;
        const int32_t inPage = mPosition % kPageSize;
        if (!mpPages[page]) {
            mpPages[page] = static_cast<char*>(GlobalHeap::Alloc(kPageSize, 32));
            if (!mpPages[page])
                break;
            // Bytes past the size are never read before they are written; only a gap in front of
            // the write could be, and it reads as zeros.
            std::memset(mpPages[page], 0, static_cast<size_t>(inPage));
        }
        int32_t n = kPageSize - inPage;
        if (n > count - done)
            n = count - done;
        std::memcpy(mpPages[page] + inPage, src + done, static_cast<size_t>(n));
        done += n;
        mPosition += n;
    }
    if (mPosition > mSize)
        mSize = mPosition;
    return done;
}

int32_t FileMemory::CopyTo(FileInterface* target) {
    if (!target || mPageCount == 0)
        return 0;
    // Exactly the file's bytes, page by page. Gaps are written as zeros rather than skipped with a
    // seek: a target that clamps its seeks (another memory file) would otherwise shift every later
    // page. Page entries past the size (left by a failed allocation) are not copied.
    for (int32_t i = 0; i < mPageCount; ++i) {
        const int32_t start = i * kPageSize;
        if (start >= mSize)
            break;
        const int32_t n = mSize - start < kPageSize ? mSize - start : kPageSize;
        target->Write(mpPages[i] ? mpPages[i] : kZeroPage, n);
    }
    return mSize;
}

void FileMemory::CopyToBuffer(void* dst) const {
    if (!dst)
        return;
    char* out = static_cast<char*>(dst);
    for (int32_t i = 0; i < mPageCount; ++i) {
        const int32_t start = i * kPageSize;
        if (start >= mSize)
            break;
        const int32_t n = mSize - start < kPageSize ? mSize - start : kPageSize;
        std::memcpy(out + start, mpPages[i] ? mpPages[i] : kZeroPage, static_cast<size_t>(n));
    }
}
