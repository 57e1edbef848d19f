// Private to the zip directory and its entries: minizip readers whose I/O goes through the engine's
// file system, the record of one indexed entry and the checks of an entry before it is indexed or
// opened, and the pool of handles that open entries share through their counted link.
// Only filesys/ source files include this header; minizip stays out of every public one.
#pragma once
#include "filesys/DirectoryZip.h"
#include "filesys/EntryLink.h"
#include "foundation/CriticalSection.h"
#include "foundation/String.h"

#include <minizip/unzip.h>

#include <atomic>
#include <cstdint>

class FileZip;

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
// would be handed out as their raw bytes. The sizes must be ones its data could have: the data lies
// before the entry's central record at `recordPosition`, and inflates to at most MostRawInflatedBytes
// of its packed size (a stored entry is as long as its data): readers size their buffers by the
// entry's size before a byte is read.
const char* ZipEntryRefusal(const ZipEntryRecord& entry, uint64_t recordPosition);
// The key the index files the entry under: the lower-cased file part of its name (empty for a
// folder entry, which names no file).
String ZipEntryKey(const ZipEntryRecord& entry);

// Opens a minizip reader on a zip file found by its file name through the file system's search
// list (the folder part of `zipName` is not used). Null when no such file exists or it is no
// readable zip; minizip has then closed whatever it opened.
unzFile OpenZipReader(const String& zipName);

// Eight readers on one zip file, each lent to one open entry at a time. A reader is opened the
// first time its slot is taken and stays open until the pool is closed or goes. Taking and giving back
// are thread-safe; a taken slot's reader belongs to its taker alone, who reads it through a Use.
class ZipEntryHandlePool {
    struct Slot {
        unzFile mHandle = nullptr;
        bool mbInUse = false;     // under the pool's lock
        CriticalSection mUseLock; // held while the reader is used, opened or closed
    };

public:
    static constexpr int kHandleCount = 8;

    explicit ZipEntryHandlePool(const String& zipName) : mZipName(zipName) {}
    ~ZipEntryHandlePool();
    ZipEntryHandlePool(const ZipEntryHandlePool&) = delete;
    ZipEntryHandlePool& operator=(const ZipEntryHandlePool&) = delete;

    // A free slot with an open reader, or -1 with a console line naming `entryName` when every
    // slot is taken, the zip file cannot be opened again or the pool is closed.
    int Take(const String& entryName);
    void Give(int slot);
    // Closes every reader, lent ones included, and opens none from then on: the zip's directory is
    // going while entries may still be open. Waits for a Use under way to end.
    void CloseAll();
    const String& GetZipName() const { return mZipName; }

    // A taken slot's reader for the length of a scope; CloseAll waits for the scope to end. Null once
    // the pool is closed.
    class Use {
    public:
        Use(ZipEntryHandlePool& pool, int slot) : mSlot(pool.mSlots[slot]), mLock(&mSlot.mUseLock) {}
        unzFile Get() const { return mSlot.mHandle; }

    private:
        Slot& mSlot;
        CriticalSectionLock mLock;
    };

private:
    CriticalSection mLock; // guards the in-use flags only: no I/O happens under it
    Slot mSlots[kHandleCount];
    std::atomic<bool> mbClosed{false};
    const String mZipName;
};

// What a zip directory shares with its open entries: the readers' pool and the list of open entries.
// When the directory goes it orphans the link: the pool closes every reader and the entries lose their
// owner, so that each then reads nothing and closing one through the file system deletes it without
// reaching the dead directory.
struct ZipLink : EntryLink<ZipLink, FileZip> {
    explicit ZipLink(const String& zipName) : mPool(zipName) {}

    ZipEntryHandlePool mPool;

    // By the directory as it goes, before it lets go of its reference.
    void Orphan();
};
