// One entry of a zip directory as a read-only stream.
#include "filesys/FileZip.h"

#include "filesys/ZipReader.h"
#include "foundation/Console.h"

#include <algorithm>

FileZip::~FileZip() {
    Close();
}

namespace {
// The readers open the zip by name on first use, which may find a file other than the one indexed
// (rewritten since, or another of that name now earlier in the search list). Its record at the
// indexed position must still be this entry, or another entry's bytes would be read under its name.
bool StillHolds(unzFile reader, const String& key, const DirectoryZip::zipFileInfo& record) {
    ZipEntryRecord entry;
    return ReadCurrentZipEntry(reader, entry) == UNZ_OK && !ZipEntryRefusal(entry) &&
           ZipEntryKey(entry) == key && entry.mInfo.uncompressed_size == record.mUncompressedSize;
}
} // namespace

bool FileZip::OpenEntry(ZipEntryHandlePool& pool, const String& key,
                        const DirectoryZip::zipFileInfo& record) {
    Close();
    mSize = static_cast<int32_t>(record.mUncompressedSize);
    mPosition = 0;
    mbDamaged = false;
    const int slot = pool.Take(mName);
    if (slot < 0)
        return false;
    unzFile reader = pool.GetHandle(slot);
    unz_file_pos position = record.mPosition;
    const int moved = unzGoToFilePos(reader, &position);
    if (moved == UNZ_OK && !StillHolds(reader, key, record)) {
        ConsoleLine(eConsoleError, "FileSystem") << "Cannot open \"" << mName << "\": the zip file "
                                                 << pool.GetZipName() << " changed since it was mounted";
        pool.Give(slot);
        return false;
    }
    // No password is ever given; the index leaves enciphered entries out.
    const int opened = moved == UNZ_OK ? unzOpenCurrentFile(reader) : moved;
    if (opened != UNZ_OK) {
        ConsoleLine(eConsoleError, "FileSystem") << "Cannot open \"" << mName << "\" of " << pool.GetZipName()
                                                 << ": damaged entry (error " << opened << ")";
        pool.Give(slot);
        return false;
    }
    mpPool = &pool;
    mSlot = slot;
    mFlags |= eReadable | eZipEntry;
    return true;
}

bool FileZip::Close() {
    if (mSlot < 0)
        return true;
    const int closed = unzCloseCurrentFile(mpPool->GetHandle(mSlot));
    mpPool->Give(mSlot);
    mSlot = -1;
    if (closed == UNZ_CRCERROR) {
        ConsoleLine(eConsoleError, "FileSystem")
            << "\"" << mName << "\" of " << mpPool->GetZipName() << " does not match its checksum";
        return false;
    }
    return !mbDamaged;
}

int32_t FileZip::Seek(int32_t, int) {
    return mPosition;
}

int32_t FileZip::Read(void* buffer, int32_t count) {
    if (mSlot < 0 || mbDamaged || !buffer || count <= 0)
        return 0;
    const int got = unzReadCurrentFile(mpPool->GetHandle(mSlot), buffer, static_cast<unsigned>(count));
    if (got < 0) {
        mbDamaged = true;
        ConsoleLine(eConsoleError, "FileSystem")
            << "Cannot read \"" << mName << "\" of " << mpPool->GetZipName() << ": damaged data (error "
            << got << ")";
        return 0;
    }
    mPosition = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(mPosition) + got));
    // The reader stops short of what was asked only at the end of the data; before the size, the
    // data is cut short (its checksum then goes unchecked), which a caller must not take as whole.
    if (got < count && mPosition < mSize) {
        mbDamaged = true;
        ConsoleLine(eConsoleError, "FileSystem")
            << "\"" << mName << "\" of " << mpPool->GetZipName() << " ends after " << mPosition << " of its "
            << mSize << " bytes";
    }
    return got;
}
