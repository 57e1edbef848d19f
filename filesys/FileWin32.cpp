// A file of an operating-system folder.
#include "filesys/FileWin32.h"

#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "platform/FileSystem.h"

#include <algorithm>

// Reads and writes a disk file through a platform::File that exists only between a successful open
// and Close; without it the calls return 0, false or an empty path. The object keeps its own
// 32-bit position, moved by what each call really did. On removable media a failed open, seek or
// read is repeated for as long as the file system reports a media error.
FileWin32::FileWin32() = default;

FileWin32::~FileWin32() {
    Close();
}

bool FileWin32::Open(const String& path, int mode, int kind) {
    return OpenOsPath(path, platform::ResolvePathCase(pathname::ToOsPath(path)), mode, kind);
}

bool FileWin32::OpenOsPath(const String& path, const std::string& osPath, int mode, int kind, bool report) {
    // An object can be opened again: the former file is closed first, and stays closed if this
    // open fails.
    Close();
    mName = path;
    SetFlags(static_cast<uint32_t>(kind));
    platform::FileOpenMode osMode;
    if (mode == eFileWrite) {
        mFlags |= eWritable;
        osMode = platform::FileOpenMode::Write;
    } else if (mode == eFileAppend) {
        mFlags |= eWritable;
        osMode = platform::FileOpenMode::Append;
    } else if (mode == eFileRead) {
        mFlags |= eReadable;
        osMode = platform::FileOpenMode::Read;
    } else {
        ConsoleLine(eConsoleError, "FileSystem") << "Cannot open \"" << path << "\": unknown mode " << mode;
        return false;
    }
    // The process never changes its working folder, so a relative path would mean nothing stable.
    if (osPath.empty() || osPath[0] != '/') {
        ConsoleLine(eConsoleError, "FileSystem") << "Cannot open \"" << path << "\": not an absolute path";
        return false;
    }
    platform::File* handle = new platform::File;
    for (;;) {
        if (handle->Open(osPath, osMode))
            break;
        // Tries again at once, with no limit on the number of attempts; the loop ends when the
        // open succeeds or the media error is gone.
        if (IsMediaError())
            continue;
        if (report) {
            ConsoleLine(eConsoleError, "") << platform::LastErrorText();
            ConsoleLine(eConsoleError, "FileSystem") << "Cannot open \"" << path << "\"";
        }
        delete handle;
        return false;
    }
    mpHandle = handle;
    mPosition = 0;
    // Brings mPosition in line with the end of the file: 500 for a file of 500 bytes.
    if (mode == eFileAppend)
        Seek(0, eSeekEnd);
    return true;
}

// The handle is deleted even when closing fails, so a second call finds none and returns false.
bool FileWin32::Close() {
    if (!mpHandle)
        return false;
    const bool closed = mpHandle->Close();
    delete mpHandle;
    mpHandle = nullptr;
    return closed;
}

int32_t FileWin32::Seek(int32_t offset, int origin) {
    if (!mpHandle)
        return 0;
    if (origin == eSeekBegin && offset == mPosition)
        return mPosition;
    // An unknown origin counts as the beginning.
    const int osOrigin = (origin == eSeekCurrent || origin == eSeekEnd) ? origin : eSeekBegin;
    int64_t result;
    for (;;) {
        result = mpHandle->Seek(offset, osOrigin);
        if (result >= 0 || !IsMediaError())
            break;
    }
    if (result < 0 || result > INT32_MAX)
        return -1; // the position stays where it was
    mPosition = static_cast<int32_t>(result);
    return mPosition;
}

int32_t FileWin32::GetPosition() {
    return mpHandle ? mPosition : 0;
}

int32_t FileWin32::GetSize() {
    if (!mpHandle)
        return 0;
    const int64_t size = mpHandle->GetSize();
    // A failed query gives 0, and a file of 3 GB reports INT32_MAX (2147483647).
    return size < 0 ? 0 : size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

int32_t FileWin32::Read(void* buffer, int32_t count) {
    if (!mpHandle || !buffer || count <= 0)
        return 0;
    int64_t got;
    for (;;) {
        got = mpHandle->Read(buffer, count);
        if (got >= 0 || !IsMediaError())
            break;
    }
    if (got <= 0)
        return 0;
    // Added in 64 bits and capped, so the position cannot overflow past 2 GB.
    mPosition = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(mPosition) + got));
    return static_cast<int32_t>(got);
}

// Unlike Read, a failed write is not repeated. The result may be less than count, so a caller must
// compare the two.
int32_t FileWin32::Write(const void* buffer, int32_t count) {
    if (!mpHandle || !buffer || count <= 0)
        return 0;
    const int64_t put = mpHandle->Write(buffer, count);
    if (put <= 0)
        return 0;
    mPosition = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(mPosition) + put));
    return static_cast<int32_t>(put);
}

bool FileWin32::IsMediaError() {
    if (!(mFlags & eKindRemovable))
        return false;
    const FileSysBase* fs = FileSysBase::Get();
    return fs && FileSysBase::IsMediaErrorCode(fs->GetMediaError());
}

std::string FileWin32::GetRealPath() const {
    return mpHandle ? mpHandle->GetRealPath() : std::string();
}
