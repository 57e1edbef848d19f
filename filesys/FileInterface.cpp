// Shared base behaviour of every file: lock, flags, content comparison and copying.
#include "filesys/FileInterface.h"

#include "filesys/FileSys_Directory.h"

#include "foundation/CriticalSection.h"
#include "foundation/GlobalHeap.h"
#include "foundation/ScratchBuffer.h"

#include <algorithm>
#include <cstring>

// Gives every file its lock, its tie to an owning directory, and content operations built on the
// virtual Read, Write and Seek. The tie is kept on both sides, as the file's owner pointer and the
// directory's list, and both change together under one process-wide lock. That lock is separate
// from the per-file one, which callers take through Lock and Unlock.
struct FileInterface::LockImpl {
    CriticalSection mSection;
};

namespace {
// Guards every file's owner and every directory's list of owned files.
CriticalSection& OwnerLock() {
    // Built on first use, so files created during static initialisation find it ready.
    static CriticalSection lock;
    return lock;
}
} // namespace

FileInterface::FileInterface() : mpLock(new LockImpl) {}

FileInterface::~FileInterface() {
    // Takes the file off its owner's list, which would otherwise keep a pointer to freed memory.
    SetOwner(nullptr);
    delete mpLock;
}

void FileInterface::SetOwner(FileSys_Directory* owner) {
    CriticalSectionLock lock(&OwnerLock());
    FileSys_Directory* const old = mpOwner.get();
    // Setting the same owner again must not list the file twice.
    if (old == owner)
        return;
    if (old) {
        std::vector<FileInterface*>& files = old->mOwnedFiles;
        files.erase(std::remove(files.begin(), files.end(), this), files.end());
    }
    mpOwner = owner;
    if (owner)
        owner->mOwnedFiles.push_back(this);
}

FileSys_Directory* FileInterface::GetOwner() const {
    CriticalSectionLock lock(&OwnerLock());
    return mpOwner.get();
}

// Clears the owner pointers directly, because SetOwner would erase from the list being walked. The
// files themselves are not deleted.
void FileInterface::ReleaseOwnedFiles(FileSys_Directory& dir) {
    CriticalSectionLock lock(&OwnerLock());
    for (FileInterface* file : dir.mOwnedFiles)
        file->mpOwner = nullptr;
    dir.mOwnedFiles.clear();
}

bool FileInterface::Prefetch(int32_t, int32_t, int) {
    return false;
}

void FileInterface::Lock() {
    mpLock->mSection.Enter();
}
void FileInterface::Unlock() {
    mpLock->mSection.Leave();
}

void FileInterface::SetRepositioned(bool on) {
    if (on)
        mFlags |= eRepositioned;
    else
        mFlags &= ~static_cast<uint32_t>(eRepositioned);
}

bool FileInterface::ContentEquals(FileInterface* other) {
    if (!other)
        return false;
    // Reading one stream as both sides would compare its first half with its second.
    if (other == this)
        return true;
    const int32_t size = GetSize();
    if (size != other->GetSize())
        return false;
    constexpr int32_t kStep = 8192;
    // The main thread's scratch buffer when it is free, else a heap block.
    char* block = nullptr;
    bool scratch = false;
    // The block holds two halves of 8192 bytes, one per file, so 16384 must be free.
    if (FastTempBuffer::GetFreeBytes() >= 2 * kStep && !FastTempBuffer::IsLocked()) {
        block = static_cast<char*>(FastTempBuffer::Lock());
        scratch = block != nullptr;
    }
    if (!block)
        block = static_cast<char*>(GlobalHeap::Alloc(2 * kStep + 16, 32));
    if (!block)
        return false;
    const int32_t mine = GetPosition();
    const int32_t theirs = other->GetPosition();
    Seek(0, eSeekBegin);
    other->Seek(0, eSeekBegin);
    bool equal = true;
    int32_t compared = 0;
    while (compared < size) {
        // A size of 20000 is compared in steps of 8192, 8192 and 3616 bytes.
        const int32_t want = size - compared < kStep ? size - compared : kStep;
        const int32_t a = Read(block, want);
        const int32_t b = other->Read(block + kStep, want);
        // Streams that stop giving bytes before their size cannot be proven equal.
        if (a != b || a <= 0 || std::memcmp(block, block + kStep, static_cast<size_t>(a)) != 0) {
            equal = false;
            // Leaves the loop instead of returning, so that both positions are restored and the
            // block is given back.
            break;
        }
        compared += a;
    }
    Seek(mine, eSeekBegin);
    other->Seek(theirs, eSeekBegin);
    if (scratch)
        FastTempBuffer::Unlock();
    else
        GlobalHeap::Free(block);
    return equal;
}

// Reads the whole file into one heap block and writes it at the target's current position. Gives
// the count Write reports, or 0 for a null target, an empty file or a failed allocation.
int32_t FileInterface::CopyTo(FileInterface* target) {
    if (!target)
        return 0;
    const int32_t size = GetSize();
    if (size <= 0)
        return 0;
    const int32_t position = GetPosition();
    void* block = GlobalHeap::Alloc(static_cast<uint32_t>(size), 32);
    if (!block)
        return 0;
    Seek(0, eSeekBegin);
    const int32_t got = Read(block, size);
    Seek(position, eSeekBegin);
    // After a short read only the bytes actually read are written.
    const int32_t written = got > 0 ? target->Write(block, got) : 0;
    GlobalHeap::Free(block);
    return written;
}
