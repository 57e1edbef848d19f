// Private to the zip directory and its entries: minizip readers whose I/O goes through the engine's
// file system, the record of one indexed entry and the checks of an entry before it is indexed or
// opened, and the pool of handles that open entries share.
// Only filesys/ source files include this header; minizip stays out of every public one.
#pragma once
#include "filesys/DirectoryZip.h"
#include "foundation/CriticalSection.h"
#include "foundation/String.h"

#include <minizip/unzip.h>

#include <cstdint>

// Where an entry lies in the zip and how long it is once inflated. The position is minizip's own
// record as it declares it (its fields are 64-bit here), handed back to it unchanged.
struct DirectoryZip::zipFileInfo {
    unz_file_pos mPosition{};
    uint32_t mUncompressedSize = 0;
};

// Entry names are read into a buffer of this size; a longer name could not be terminated in it.
constexpr uLong kZipEntryNameSize = 1024;

// The current entry of a reader as its central-directory record gives it.
struct ZipEntryRecord {
    unz_file_info mInfo{};
    char mName[kZipEntryNameSize] = {}; // always terminated, cut short when the name is too long
};
// Reads the current entry's record; minizip's status.
int ReadCurrentZipEntry(unzFile reader, ZipEntryRecord& out);
// Why the entry cannot be indexed, or null when it can. Names come from the file and could
// otherwise reach outside the zip or be cut short at a 0 byte; entries the reader cannot decode
// would be handed out as their raw bytes.
const char* ZipEntryRefusal(const ZipEntryRecord& entry);
// The key the index files the entry under: the lower-cased file part of its name (empty for a
// folder entry, which names no file).
String ZipEntryKey(const ZipEntryRecord& entry);

// Opens a minizip reader on a zip file found by its file name through the file system's search
// list (the folder part of `zipName` is not used). Null when no such file exists or it is no
// readable zip; minizip has then closed whatever it opened.
unzFile OpenZipReader(const String& zipName);

// Eight readers on one zip file, each lent to one open entry at a time. A reader is opened the
// first time its slot is taken and stays open until the pool goes. Taking and giving back are
// thread-safe; a taken slot's reader belongs to its taker alone.
class ZipEntryHandlePool {
public:
    static constexpr int kHandleCount = 8;

    explicit ZipEntryHandlePool(const String& zipName) : mZipName(zipName) {}
    ~ZipEntryHandlePool(); // every slot must have been given back
    ZipEntryHandlePool(const ZipEntryHandlePool&) = delete;
    ZipEntryHandlePool& operator=(const ZipEntryHandlePool&) = delete;

    // A free slot with an open reader, or -1 with a console line naming `entryName` when every
    // slot is taken or the zip file cannot be opened again.
    int Take(const String& entryName);
    void Give(int slot);
    unzFile GetHandle(int slot) const { return mSlots[slot].mHandle; }
    const String& GetZipName() const { return mZipName; }

private:
    struct Slot {
        unzFile mHandle = nullptr;
        bool mbInUse = false;
    };
    CriticalSection mLock; // guards the in-use flags only: no I/O happens under it
    Slot mSlots[kHandleCount];
    const String mZipName;
};
