// A file over one entry of an archive.
#include "filesys/CVArchive_File.h"

#include <algorithm>

#include "filesys/CVArchive.h"
#include "filesys/CVArchiveImpl.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"

namespace {

// The file's archive under the archive's lock for the length of a scope; null when the file is closed
// or the archive is gone.
class LinkedArchive {
public:
    // The lock belongs to the link and not to the archive, so it can still be taken after the
    // archive is gone. A null link gives no archive.
    explicit LinkedArchive(ArchiveLink* link)
        : mLock(link ? &link->mLock : nullptr), mpArchive(link ? link->mpArchive : nullptr) {}
    CVArchive* Get() const { return mpArchive; }

private:
    CriticalSectionLock mLock; // taken before the archive is read
    CVArchive* mpArchive;
};

} // namespace

CVArchive_File::~CVArchive_File() {
    Detach();
}

void CVArchive_File::Attach(ArchiveLink* link) {
    Detach();
    if (link)
        link->Attach(*this, mpLink);
}

void CVArchive_File::Detach() {
    ArchiveLink::Detach(*this, mpLink);
}

// The layout number is remembered together with the place: Read and Prefetch refuse once a rewrite
// has raised the link's number, because start and size then belong to the old data.
void CVArchive_File::SetEntry(ArchiveLink* link, int32_t start, int32_t size) {
    Attach(link);
    mStart = start;
    mSize = size;
    mPosition = 0;
    mLayout = link ? link->mLayout : 0;
}

// Nothing is looked up here, so it cannot fail; the place in the archive comes from SetEntry.
bool CVArchive_File::Open(const String& path, int, int kind) {
    mName = path;
    SetFlags(static_cast<uint32_t>(kind));
    mFlags |= eReadable | eArchiveEntry;
    return true;
}

bool CVArchive_File::Close() {
    Detach();
    return true;
}

FileInterface* CVArchive_File::Clone() {
    LinkedArchive archive(mpLink);
    CVArchive_File* const copy = new CVArchive_File;
    copy->mFlags = mFlags;
    copy->mName = mName;
    copy->SetOwner(GetOwner());
    copy->Attach(mpLink);
    copy->mStart = mStart;
    copy->mSize = mSize;
    copy->mPosition = mPosition;
    // Copied from this file and not read from the link, so that the clone of a file opened before
    // a rewrite is refused as well.
    copy->mLayout = mLayout;
    return copy;
}

int32_t CVArchive_File::Seek(int32_t offset, int origin) {
    LinkedArchive archive(mpLink);
    if (!archive.Get())
        return 0;
    const int64_t base = origin == 1 ? mPosition : 0;
    // Worked out in 64 bits so that the sum cannot overflow: 2147483000 plus 1000 is held at
    // 2147483647 by the clamp below.
    int64_t position = origin == 2 ? int64_t(mSize) - offset : base + offset;
    if (origin < 0 || origin > 2)
        position = mPosition;
    // Positions stay 32-bit; reads refuse anything outside the entry.
    mPosition = static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX));
    return mPosition;
}

int32_t CVArchive_File::GetPosition() {
    LinkedArchive archive(mpLink);
    return mPosition;
}

int32_t CVArchive_File::GetSize() {
    LinkedArchive archive(mpLink);
    return archive.Get() ? mSize : 0;
}

bool CVArchive_File::Prefetch(int32_t offset, int32_t length, int priority) {
    LinkedArchive archive(mpLink);
    if (!archive.Get() || mLayout != mpLink->mLayout || offset < 0 || offset >= mSize)
        return false;
    // The request is cut at the entry's end: with start 1000, size 100, offset 80 and length 50,
    // the archive is asked for 20 bytes at 1080.
    return archive.Get()->Prefetch(mStart + offset, std::min(length, mSize - offset), priority);
}

int32_t CVArchive_File::Read(void* buffer, int32_t count) {
    LinkedArchive archive(mpLink);
    if (!archive.Get() || !buffer || count <= 0 || mPosition < 0 || mPosition >= mSize)
        return 0;
    if (mLayout != mpLink->mLayout) {
        // Reported once per file object, however often a caller retries; a clone starts with its
        // own flag.
        if (!mbStaleReported)
            ConsoleLine(eConsoleError, "FileSystem")
                << "\"" << mName << "\" was opened before its archive was rewritten: it reads nothing";
        mbStaleReported = true;
        return 0;
    }
    const int32_t wanted = std::min(count, mSize - mPosition);
    // The archive's position is shared with its other files, so it is set again for each read, and
    // the lock taken above keeps it in place until ReadCached has run.
    if (archive.Get()->Seek(mStart + mPosition, eSeekBegin) != mStart + mPosition)
        return 0;
    const int32_t got = archive.Get()->ReadCached(buffer, wanted);
    if (got > 0)
        mPosition += got;
    return got > 0 ? got : 0;
}

int32_t CVArchive_File::Write(const void*, int32_t) {
    return 0;
}

bool CVArchive_File::HasDebugStrings() {
    LinkedArchive archive(mpLink);
    // A closed file, or one whose archive is gone, answers true, as for an archive without the
    // mark.
    return !archive.Get() || !archive.Get()->HasNoDebugStrings();
}

bool CVArchive_File::HasMemberBlocks() {
    LinkedArchive archive(mpLink);
    return !archive.Get() || !archive.Get()->HasNoMemberBlocks();
}

ArchiveHuffmanCoder* CVArchive_File::GetHuffmanCoder() {
    LinkedArchive archive(mpLink);
    return archive.Get() ? archive.Get()->GetHuffmanCoder() : nullptr;
}

bool CVArchive_File::IsMediaError() {
    LinkedArchive archive(mpLink);
    if (!HasKind2())
        return false;
    const FileSysBase* fs = FileSysBase::Get();
    return fs && FileSysBase::IsMediaErrorCode(fs->GetMediaError());
}
