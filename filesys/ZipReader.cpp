// minizip's file functions over the engine's file system: a zip file is a FileInterface stream.
#include "filesys/ZipReader.h"

#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/FileSys_Directory.h"
#include "filesys/PathName.h"

#include <climits>

namespace {

FileInterface* AsFile(voidpf stream) {
    return static_cast<FileInterface*>(stream);
}

// A stream opened for reading is found by its file name alone, wherever the search list holds it.
FileInterface* OpenZipStream(const char* name, const char* modeText) {
    const String mode(modeText);
    String path(name);
    if (!mode.Contains("w"))
        path = pathname::FileName(path);
    return OpenFileByMode(path.c_str(), mode.c_str());
}

voidpf ZCALLBACK ZipOpenCallback(voidpf, const char* name, int mode) {
    return OpenZipStream(name, (mode & ZLIB_FILEFUNC_MODE_READ) ? "rb" : "wb");
}

int32_t ClampCount(uLong size) {
    return size > static_cast<uLong>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
}

uLong ZCALLBACK ZipReadCallback(voidpf, voidpf stream, void* buffer, uLong size) {
    const int32_t got = AsFile(stream)->Read(buffer, ClampCount(size));
    return got > 0 ? static_cast<uLong>(got) : 0;
}

uLong ZCALLBACK ZipWriteCallback(voidpf, voidpf stream, const void* buffer, uLong size) {
    const int32_t put = AsFile(stream)->Write(buffer, ClampCount(size));
    return put > 0 ? static_cast<uLong>(put) : 0;
}

long ZCALLBACK ZipTellCallback(voidpf, voidpf stream) {
    return AsFile(stream)->GetPosition();
}

// minizip's origins mean what the C library's do (the end origin adds the offset to the size), but
// the engine's file kinds read a from-the-end offset differently, so every seek is made absolute.
// A backward move arrives as a wrapped unsigned offset. A seek that does not land where asked is
// a failure: the reader must not go on reading from the wrong place.
long ZCALLBACK ZipSeekCallback(voidpf, voidpf stream, uLong offset, int origin) {
    FileInterface* file = AsFile(stream);
    const int64_t position = file->GetPosition();
    const int64_t delta = static_cast<int64_t>(offset);
    // No offset beyond a 32-bit file's reach can land anywhere (and none may overflow below).
    if (delta > INT32_MAX || delta < -static_cast<int64_t>(INT32_MAX))
        return -1;
    int64_t target;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        target = delta;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        target = position + delta;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        target = static_cast<int64_t>(file->GetSize()) + delta;
        break;
    default:
        return -1;
    }
    if (target < 0 || target > INT32_MAX)
        return -1;
    if (target != position)
        file->Seek(static_cast<int32_t>(target), eSeekBegin);
    return file->GetPosition() == target ? 0 : -1;
}

int ZCALLBACK ZipCloseCallback(voidpf, voidpf stream) {
    FileInterface* file = AsFile(stream);
    if (FileSysBase* fs = FileSysBase::Get())
        return fs->CloseFile(file) ? 0 : -1;
    // The file system went first: the opening directory still closes what it opened.
    if (FileSys_Directory* owner = file->GetOwner())
        return owner->CloseFile(file) ? 0 : -1;
    const bool closed = file->Close();
    delete file;
    return closed ? 0 : -1;
}

// minizip asks this only after a read came back short. Every byte it reads is one the zip claims
// to hold, so a short read is always damage: answering "error" keeps minizip from taking the
// bytes it did not get as read.
int ZCALLBACK ZipErrorCallback(voidpf, voidpf) {
    return 1;
}

} // namespace

unzFile OpenZipReader(const String& zipName) {
    // The table outlives every reader, whether or not minizip keeps a copy of its own.
    static zlib_filefunc_def functions = {ZipOpenCallback,  ZipReadCallback, ZipWriteCallback,
                                          ZipTellCallback,  ZipSeekCallback, ZipCloseCallback,
                                          ZipErrorCallback, nullptr};
    return unzOpen2(zipName.c_str(), &functions);
}
