// A file over one entry of an archive.
#include "filesys/CVArchive_File.h"

#include <algorithm>

#include "filesys/CVArchive.h"
#include "filesys/FileSysBase.h"
#include "foundation/CriticalSection.h"

namespace {

// The archive's lock for the length of a scope; nothing without an archive.
class ArchiveLock {
public:
    explicit ArchiveLock(CVArchive* archive) : mLock(archive ? &archive->GetLock() : nullptr) {}

private:
    CriticalSectionLock mLock;
};

} // namespace

CVArchive_File::~CVArchive_File() {
    mpArchive = nullptr;
}

void CVArchive_File::SetEntry(CVArchive* archive, int32_t start, int32_t size) {
    mpArchive = archive;
    mStart = start;
    mSize = size;
    mPosition = 0;
}

bool CVArchive_File::Open(const String& path, int, int kind) {
    mName = path;
    SetFlags(static_cast<uint32_t>(kind));
    mFlags |= eReadable | eArchiveEntry;
    return true;
}

bool CVArchive_File::Close() {
    ArchiveLock lock(mpArchive);
    mpArchive = nullptr;
    return true;
}

FileInterface* CVArchive_File::Clone() {
    ArchiveLock lock(mpArchive);
    CVArchive_File* const copy = new CVArchive_File;
    copy->mFlags = mFlags;
    copy->mName = mName;
    copy->SetOwner(GetOwner());
    copy->mStart = mStart;
    copy->mSize = mSize;
    copy->mPosition = mPosition;
    copy->mpArchive = mpArchive;
    return copy;
}

int32_t CVArchive_File::Seek(int32_t offset, int origin) {
    ArchiveLock lock(mpArchive);
    if (!mpArchive)
        return 0;
    const int64_t base = origin == 1 ? mPosition : 0;
    int64_t position = origin == 2 ? int64_t(mSize) - offset : base + offset;
    if (origin < 0 || origin > 2)
        position = mPosition;
    // Positions stay 32-bit; reads refuse anything outside the entry.
    mPosition = static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX));
    return mPosition;
}

int32_t CVArchive_File::GetPosition() {
    ArchiveLock lock(mpArchive);
    return mPosition;
}

int32_t CVArchive_File::GetSize() {
    return mpArchive ? mSize : 0;
}

bool CVArchive_File::Prefetch(int32_t offset, int32_t length, int priority) {
    ArchiveLock lock(mpArchive);
    if (!mpArchive || offset < 0 || offset >= mSize)
        return false;
    return mpArchive->Prefetch(mStart + offset, std::min(length, mSize - offset), priority);
}

int32_t CVArchive_File::Read(void* buffer, int32_t count) {
    ArchiveLock lock(mpArchive);
    if (!mpArchive || !buffer || count <= 0 || mPosition < 0 || mPosition >= mSize)
        return 0;
    const int32_t wanted = std::min(count, mSize - mPosition);
    if (mpArchive->Seek(mStart + mPosition, 0) != mStart + mPosition)
        return 0;
    const int32_t got = mpArchive->ReadCached(buffer, wanted);
    if (got > 0)
        mPosition += got;
    return got > 0 ? got : 0;
}

int32_t CVArchive_File::Write(const void*, int32_t) {
    return 0;
}

bool CVArchive_File::HasDebugStrings() {
    return !mpArchive || !mpArchive->HasNoDebugStrings();
}

bool CVArchive_File::HasMemberBlocks() {
    return !mpArchive || !mpArchive->HasNoMemberBlocks();
}

ArchiveHuffmanCoder* CVArchive_File::GetHuffmanCoder() {
    return mpArchive ? mpArchive->GetHuffmanCoder() : nullptr;
}

bool CVArchive_File::IsMediaError() {
    ArchiveLock lock(mpArchive);
    if (!HasKind2())
        return false;
    const FileSysBase* fs = FileSysBase::Get();
    return fs && FileSysBase::IsMediaErrorCode(fs->GetMediaError());
}
