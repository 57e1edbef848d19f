// One entry of a zip directory as a read-only stream, and the link it shares with its directory.
#include "filesys/FileZip.h"

#include "filesys/ZipReader.h"
#include "foundation/Console.h"

#include <algorithm>

void ZipLink::Orphan() {
    {
        CriticalSectionLock lock(&mLock);
        for (FileZip* file = mFiles.GetHead(); file; file = LinkedList<FileZip>::GetNext(file))
            file->SetOwner(nullptr);
    }
    mPool.CloseAll();
}

FileZip::~FileZip() {
    Close();
}

namespace {
// The readers open the zip by name on first use, which may find a file other than the one indexed
// (rewritten since, or another of that name now earlier in the search list). Its record at the
// indexed position must still be this entry, or another entry's bytes would be read under its name.
bool StillHolds(unzFile reader, const String& key, const DirectoryZip::zipFileInfo& record) {
    ZipEntryRecord entry;
    return ReadCurrentZipEntry(reader, entry) == UNZ_OK &&
           !ZipEntryRefusal(entry, record.mPosition.pos_in_zip_directory) && ZipEntryKey(entry) == key &&
           entry.mInfo.uncompressed_size == record.mUncompressedSize;
}
} // namespace

bool FileZip::OpenEntry(ZipLink& link, const String& key, const DirectoryZip::zipFileInfo& record) {
    Close();
    mSize = static_cast<int32_t>(record.mUncompressedSize);
    mPosition = 0;
    mbDamaged = false;
    mbOrphanReported = false;
    ZipEntryHandlePool& pool = link.mPool;
    const int slot = pool.Take(mName);
    if (slot < 0)
        return false;
    const char* failure = nullptr;
    int status = UNZ_OK;
    {
        const ZipEntryHandlePool::Use reader(pool, slot);
        unz_file_pos position = record.mPosition;
        status = reader.Get() ? unzGoToFilePos(reader.Get(), &position) : UNZ_PARAMERROR;
        if (status == UNZ_OK && !StillHolds(reader.Get(), key, record))
            failure = "changed";
        // No password is ever given; the index leaves enciphered entries out.
        else if (status == UNZ_OK)
            status = unzOpenCurrentFile(reader.Get());
    }
    if (failure)
        ConsoleLine(eConsoleError, "FileSystem")
            << "Cannot open \"" << ConsoleFileName(mName) << "\": the zip file "
            << ConsoleFileName(pool.GetZipName()) << " changed since it was mounted";
    else if (status != UNZ_OK)
        ConsoleLine(eConsoleError, "FileSystem")
            << "Cannot open \"" << ConsoleFileName(mName) << "\" of " << ConsoleFileName(pool.GetZipName())
            << ": damaged entry (error " << status << ")";
    if (failure || status != UNZ_OK) {
        pool.Give(slot);
        return false;
    }
    link.Attach(*this, mpLink);
    mSlot = slot;
    mFlags |= eReadable | eZipEntry;
    return true;
}

bool FileZip::Close() {
    if (mSlot < 0)
        return true;
    ZipEntryHandlePool& pool = mpLink->mPool;
    int closed = UNZ_OK;
    {
        const ZipEntryHandlePool::Use reader(pool, mSlot);
        if (reader.Get())
            closed = unzCloseCurrentFile(reader.Get());
    }
    pool.Give(mSlot);
    mSlot = -1;
    if (closed == UNZ_CRCERROR)
        ConsoleLine(eConsoleError, "FileSystem")
            << "\"" << mName << "\" of " << pool.GetZipName() << " does not match its checksum";
    ZipLink::Detach(*this, mpLink);
    return closed != UNZ_CRCERROR && !mbDamaged;
}

int32_t FileZip::Seek(int32_t, int) {
    return mPosition;
}

int32_t FileZip::Read(void* buffer, int32_t count) {
    if (mSlot < 0 || mbDamaged || !buffer || count <= 0)
        return 0;
    ZipEntryHandlePool& pool = mpLink->mPool;
    int got;
    {
        const ZipEntryHandlePool::Use reader(pool, mSlot);
        if (!reader.Get()) {
            if (!mbOrphanReported)
                ConsoleLine(eConsoleError, "FileSystem")
                    << "\"" << mName << "\" was left open when " << pool.GetZipName()
                    << " was unmounted: it reads nothing";
            mbOrphanReported = true;
            return 0;
        }
        got = unzReadCurrentFile(reader.Get(), buffer, static_cast<unsigned>(count));
    }
    if (got < 0) {
        mbDamaged = true;
        ConsoleLine(eConsoleError, "FileSystem")
            << "Cannot read \"" << ConsoleFileName(mName) << "\" of " << ConsoleFileName(pool.GetZipName())
            << ": damaged data (error " << got << ")";
        return 0;
    }
    mPosition = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(mPosition) + got));
    // The reader stops short of what was asked only at the end of the data; before the size, the
    // data is cut short (its checksum then goes unchecked), which a caller must not take as whole.
    if (got < count && mPosition < mSize) {
        mbDamaged = true;
        ConsoleLine(eConsoleError, "FileSystem")
            << "\"" << mName << "\" of " << pool.GetZipName() << " ends after " << mPosition << " of its "
            << mSize << " bytes";
    }
    return got;
}
