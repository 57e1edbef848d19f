// A file over one entry of an archive: its start, size and own position; every read goes through
// the archive, under the archive's lock.
#pragma once
#include "filesys/FileInterface.h"
#include "foundation/LinkedList.h"

struct ArchiveLink;

// The file reaches its archive through the link the archive shares with its entry files, never through
// a plain pointer: a file left open when its archive goes (a folder unmounted with a stream open) then
// reads nothing and is closed and deleted by whoever holds it, without touching the dead archive. A
// rewrite of the archive that moves its data leaves the files opened before it reading nothing too.
class CVArchive_File : public FileInterface, public ListNode<CVArchive_File> {
public:
    CVArchive_File() = default;
    ~CVArchive_File() override;

    // start: data start + the entry's offset (archive coordinates); size: the entry's size. Under the
    // archive's lock.
    void SetEntry(ArchiveLink* link, int32_t start, int32_t size);
    int32_t GetStart() const { return mStart; }

    // Stores the name and the opening directory's kind; marks the file readable and an archive entry.
    bool Open(const String& path, int mode, int kind) override;
    // Lets go of the archive; the file is deleted by whoever closes it (its archive, through the file
    // system), never by itself.
    bool Close() override;
    // A second file over the same entry, at the same position, moving on its own.
    FileInterface* Clone() override;
    // eSeekEnd counts back from the end: Seek(10, eSeekEnd) on 100 bytes gives 90.
    int32_t Seek(int32_t offset, int origin) override;
    int32_t GetPosition() override;
    int32_t GetSize() override;
    bool Prefetch(int32_t offset, int32_t length, int priority) override;
    // At most the bytes left in the entry; 0 at or past its end, outside it, when the archive's data is
    // damaged, gone, or rewritten since the file was opened.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    bool HasDebugStrings() override;
    bool HasMemberBlocks() override;
    ArchiveHuffmanCoder* GetHuffmanCoder() override;
    bool IsMediaError() override;

private:
    void Attach(ArchiveLink* link);
    void Detach();

    int32_t mStart = 0;
    int32_t mSize = 0;
    int32_t mPosition = 0;
    ArchiveLink* mpLink = nullptr; // a counted reference, null once closed
    uint32_t mLayout = 0;          // the archive's data layout the start and size belong to
    bool mbStaleReported = false;
};
