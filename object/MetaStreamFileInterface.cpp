// A MetaStream file over an engine FileInterface: opened by the file system or handed in by a caller.
#include "object/MetaStreamFileInterface.h"

#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"

namespace {
// A power of two below 2^31, so every chunk length survives the cast to int32_t as a positive
// number.
constexpr uint64_t kChunk = 1u << 30; // FileInterface counts in 32-bit signed values
}

MetaStreamFileInterface::MetaStreamFileInterface(FileInterface* file, bool owned)
    : mpFile(file), mOwned(owned) {
    // The name is taken now because Close clears mpFile.
    if (mpFile)
        mName = mpFile->GetName().StdString();
}

MetaStreamFileInterface::~MetaStreamFileInterface() {
    Close();
}

uint64_t MetaStreamFileInterface::Read(void* dst, uint64_t count) {
    uint64_t done = 0;
    while (mpFile && done < count) {
        // A 2.5 GiB request goes down as chunks of 1 GiB, 1 GiB and 0.5 GiB.
        const uint64_t want = count - done < kChunk ? count - done : kChunk;
        const int32_t got = mpFile->Read(static_cast<char*>(dst) + done, int32_t(want));
        if (got <= 0)
            break;
        done += uint64_t(got);
        // A short chunk ends the loop, so the caller gets the bytes moved so far instead of
        // another attempt.
        if (uint64_t(got) < want)
            break;
    }
    return done;
}

uint64_t MetaStreamFileInterface::Write(const void* src, uint64_t count) {
    uint64_t done = 0;
    while (mpFile && done < count) {
        const uint64_t want = count - done < kChunk ? count - done : kChunk;
        const int32_t put = mpFile->Write(static_cast<const char*>(src) + done, int32_t(want));
        if (put <= 0)
            break;
        done += uint64_t(put);
        if (uint64_t(put) < want)
            break;
    }
    return done;
}

bool MetaStreamFileInterface::Seek(uint64_t position) {
    // The range check comes before the narrowing cast below; a position equal to the size is
    // accepted.
    if (!mpFile || position > 0x7FFFFFFFu || position > GetSize())
        return false;
    return mpFile->Seek(int32_t(position), eSeekBegin) == int32_t(position);
}

uint64_t MetaStreamFileInterface::GetPosition() const {
    const int32_t p = mpFile ? mpFile->GetPosition() : 0;
    // A negative result, like a closed file, is reported as 0 rather than wrapping to a huge
    // unsigned value.
    return p > 0 ? uint64_t(p) : 0;
}

uint64_t MetaStreamFileInterface::GetSize() const {
    const int32_t s = mpFile ? mpFile->GetSize() : 0;
    return s > 0 ? uint64_t(s) : 0;
}

bool MetaStreamFileInterface::HasMemberBlocks() const {
    // With no file the answer is true, matching the default in MetaStreamFile.
    return !mpFile || mpFile->HasMemberBlocks();
}
const ArchiveHuffmanCoder* MetaStreamFileInterface::GetHuffmanCoder() const {
    return mpFile ? mpFile->GetHuffmanCoder() : nullptr;
}
bool MetaStreamFileInterface::HasDebugStrings() const {
    return !mpFile || mpFile->HasDebugStrings();
}

bool MetaStreamFileInterface::Close() {
    FileInterface* file = mpFile;
    // Cleared before anything else, so a second Close, such as the destructor's, finds null and
    // returns true.
    mpFile = nullptr;
    if (!file || !mOwned)
        return true;
    // An owned file goes back through the file system when there is one; only without it is the
    // file closed and deleted here.
    if (FileSysBase* fs = FileSysBase::Get())
        return fs->CloseFile(file);
    const bool closed = file->Close();
    delete file;
    return closed;
}
