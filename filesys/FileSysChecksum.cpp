// The checksum trailer of data files: content, the u32 marker 0xBEBEF00D, the u32 CRC-32 of the content.
#include "filesys/FileSysBase.h"

#include "filesys/DirectoryWin32.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBaseImpl.h"
#include "foundation/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/GlobalHeap.h"
#include "filesys/PathName.h"
#include "platform/FileSystem.h"
#include "platform/WholeFile.h"

#include <cstring>

namespace {

// The CRC of an open file's trailer; false (crc unchanged) when the file ends without one.
bool ReadTrailer(FileInterface* file, uint32_t& crc) {
    const int32_t size = file->GetSize();
    unsigned char trailer[8];
    if (size < 8 || file->Seek(size - 8, eSeekBegin) != size - 8 || file->Read(trailer, 8) != 8 ||
        LoadLE32(trailer) != FileSysBase::kChecksumMarker)
        return false;
    crc = LoadLE32(trailer + 4);
    return true;
}

} // namespace

bool FileSysBase::RewriteWhole(FileSys_Directory* holder, const String& name, const unsigned char* bytes,
                               int32_t count) {
    // A file of a folder is replaced at once by a new one beside it, so that a write that fails half-way
    // (a full disk) leaves the file as it was. A read-only file stays refused, as opening it for writing
    // would refuse it; through a link, the file it leads to is replaced, not the link.
    // The file OpenHeldFile reads: the mounted sub-folder's own, or the holder's below it.
    FileSys_Directory* const sub = FolderOfHeldName(holder, name);
    FileSys_Directory* const opener = sub ? sub : holder;
    if (DirectoryWin32* const folder = dynamic_cast<DirectoryWin32*>(opener)) {
        std::string osPath;
        if (folder->IsDisabled() || !folder->MakeOsPath(sub ? pathname::FileName(name) : name, osPath) ||
            !platform::CanWrite(osPath))
            return false;
        const std::string real = platform::RealPath(osPath);
        return platform::ReplaceWholeFile(
            real.empty() ? osPath : real,
            std::string_view(reinterpret_cast<const char*>(bytes), size_t(count)));
    }
    FileInterface* out = opener->OpenFile(name, eFileWrite);
    if (!out)
        return false;
    out->SetOwner(opener);
    out->Seek(0, eSeekBegin);
    const bool written = out->Write(bytes, count) == count;
    return CloseFile(out) && written;
}

bool FileSysBase::ReadChecksumTrailer(const String& name, uint32_t& crc) {
    crc = 0;
    FsLock lock(&mpImpl->mMainLock);
    FileInterface* file = OpenHeldFile(FindDirectoryOfFile(name), name, eFileRead);
    if (!file)
        return false;
    const bool found = ReadTrailer(file, crc);
    CloseFile(file);
    return found;
}

bool FileSysBase::HasChecksumTrailer(const String& name) {
    uint32_t crc;
    return ReadChecksumTrailer(name, crc);
}

bool FileSysBase::ComputeChecksum(const String& name, uint32_t& crc, bool append) {
    FsLock lock(&mpImpl->mMainLock);
    FileSys_Directory* const holder = FindDirectoryOfFile(name);
    FileInterface* file = OpenHeldFile(holder, name, eFileRead);
    if (!file)
        return false;
    uint32_t stored;
    const bool hasTrailer = ReadTrailer(file, stored);
    const int32_t size = file->GetSize();
    const int32_t length = hasTrailer ? size - 8 : size;
    if (length < 0 || length > INT32_MAX - 8) {
        CloseFile(file);
        return false;
    }
    unsigned char* block =
        static_cast<unsigned char*>(GlobalHeap::Alloc(static_cast<uint32_t>(length) + 8, 32));
    if (!block) {
        CloseFile(file);
        return false;
    }
    file->Seek(0, eSeekBegin);
    const bool whole = length == 0 || file->Read(block, length) == length;
    CloseFile(file);
    bool ok = false;
    if (whole) {
        crc = CRC32(0, block, static_cast<size_t>(length));
        ok = true;
        if (append) {
            StoreLE32(block + length, kChecksumMarker);
            StoreLE32(block + length + 4, crc);
            ok = RewriteWhole(holder, name, block, length + 8);
        }
    }
    GlobalHeap::Free(block);
    return ok;
}

bool FileSysBase::AppendChecksum(const String& name) {
    uint32_t crc;
    return ComputeChecksum(name, crc, true);
}

bool FileSysBase::VerifyChecksum(const String& name) {
    uint32_t stored, computed;
    if (!ReadChecksumTrailer(name, stored))
        return false;
    return ComputeChecksum(name, computed, false) && stored == computed;
}
