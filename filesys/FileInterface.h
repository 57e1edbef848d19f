// The byte-stream interface every file of the engine implements, and its shared base behaviour.
#pragma once
#include "foundation/Ptr.h"
#include "foundation/String.h"

#include <cstdint>

class FileSys_Directory;
class ArchiveHuffmanCoder;

// Modes of FileInterface::Open and FileSys_Directory::OpenFile.
enum FileOpenMode : int { eFileWrite = 1, eFileRead = 2, eFileAppend = 4 };
// Origins of FileInterface::Seek.
enum FileSeekOrigin : int { eSeekBegin = 0, eSeekCurrent = 1, eSeekEnd = 2 };

class FileInterface {
public:
    // Flag word bits. The low kind bits (1, 2, 4, 64) carry the kind of the opening directory.
    enum : uint32_t {
        eKindRemovable = 0x2,
        eKind4 = 0x4,
        eKind64 = 0x40,
        eReadable = 0x10,
        eWritable = 0x20,
        eArchiveEntry = 0x100,
        eZipEntry = 0x200,
        eRepositioned = 0x800,
    };

    FileInterface();
    virtual ~FileInterface();
    FileInterface(const FileInterface&) = delete;
    FileInterface& operator=(const FileInterface&) = delete;

    // mode: eFileWrite, eFileRead or eFileAppend; kind: the opening directory's kind.
    virtual bool Open(const String& path, int mode, int kind) = 0;
    virtual bool Close() = 0;
    virtual FileInterface* Clone() { return nullptr; }
    // origin: eSeekBegin, eSeekCurrent or eSeekEnd; gives the new position.
    virtual int32_t Seek(int32_t offset, int origin) = 0;
    virtual int32_t GetPosition() = 0;
    virtual int32_t GetSize() = 0;
    virtual bool Prefetch(int32_t position, int32_t size, int priority);
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual String GetName() { return mName; }
    virtual void SetName(const String& name) { mName = name; }
    virtual void SetFlags(uint32_t flags) { mFlags = flags; }
    virtual bool HasKind2() { return (mFlags & eKindRemovable) != 0; }
    virtual bool HasKind4() { return (mFlags & eKind4) != 0; }
    virtual bool HasKind64() { return (mFlags & eKind64) != 0; }
    virtual bool IsArchiveEntry() { return (mFlags & eArchiveEntry) != 0; }
    virtual bool IsZipEntry() { return (mFlags & eZipEntry) != 0; }
    virtual bool IsMemoryFile() { return false; }
    virtual bool IsReadable() { return (mFlags & eReadable) != 0; }
    virtual bool IsWritable() { return (mFlags & eWritable) != 0; }
    virtual bool HasDebugStrings() { return true; }
    virtual bool HasMemberBlocks() { return true; }
    virtual ArchiveHuffmanCoder* GetHuffmanCoder() { return nullptr; }
    virtual void Lock();
    virtual void Unlock();
    // Same size and same bytes; both positions are restored afterwards.
    virtual bool ContentEquals(FileInterface* other);
    // Writes the whole file to target; gives what target's Write gave.
    virtual int32_t CopyTo(FileInterface* target);
    virtual void SetRepositioned(bool on);
    virtual bool IsRepositioned() { return (mFlags & eRepositioned) != 0; }
    virtual bool IsAvailable() { return true; }
    virtual bool IsMediaError() { return false; }

    // The directory that opened the file (null for files made directly); it closes and deletes it.
    void SetOwner(FileSys_Directory* owner);
    FileSys_Directory* GetOwner() const;
    // By a directory as it goes: the files it owns are left without an owner (closing one through the
    // file system then closes and deletes it directly).
    static void ReleaseOwnedFiles(FileSys_Directory& dir);
    uint32_t GetFlags() const { return mFlags; }

protected:
    uint32_t mFlags = 0;
    String mName;

private:
    struct LockImpl;
    LockImpl* mpLock;
    Ptr<FileSys_Directory> mpOwner; // not owned (directories are uncounted)
};
