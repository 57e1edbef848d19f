// One entry of a zip directory as a read-only stream, read through a reader lent by its pool.
#pragma once
#include "filesys/DirectoryZip.h"
#include "filesys/FileInterface.h"
#include "foundation/LinkedList.h"

#include <cstdint>

struct ZipLink;

// Reads go forward only: Seek does not move and gives the position, so a caller that checks
// where it landed sees the refusal. Reading gives 0 at the end of the entry and on damaged data
// (never a negative count); damaged data, or data that ends before the entry's size, is reported
// once and the entry then reads nothing more. One entry must not be read by two threads at once;
// different entries may. The entry reaches its pool through the link its directory shares with its
// open entries: an entry left open when the directory goes (its folder unmounted) reads nothing, says
// so once, and is closed and deleted by whoever holds it without touching the dead directory.
class FileZip : public FileInterface, public ListNode<FileZip> {
public:
    FileZip() = default;
    ~FileZip() override;

    // Takes a reader of the link's pool and opens the entry filed under `key` on it; false, with a
    // console line, when every reader is in use, the entry cannot be opened, or the zip the reader finds
    // no longer holds that entry where it was indexed.
    bool OpenEntry(ZipLink& link, const String& key, const DirectoryZip::zipFileInfo& record);

    // Entries are opened by their directory (OpenEntry) only.
    bool Open(const String&, int, int) override { return false; }
    // Gives the reader back. False when the entry was read to its end and its bytes do not match
    // the zip's checksum, or a read found its data damaged or ending before its size.
    bool Close() override;
    int32_t Seek(int32_t offset, int origin) override;
    int32_t GetPosition() override { return mPosition; }
    int32_t GetSize() override { return mSize; }
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }

private:
    int32_t mSize = 0;
    ZipLink* mpLink = nullptr; // a counted reference while the entry is open
    int mSlot = -1;            // the pool's reader this entry holds, -1 for none
    int32_t mPosition = 0;
    bool mbDamaged = false; // a read failed or the data ran out before the size: reported once,
                            // later reads give 0 and Close fails
    bool mbOrphanReported = false;
};
