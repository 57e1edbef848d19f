// A growable in-memory file kept in 64 KiB pages; pages never written read as zeros.
#pragma once
#include "filesys/FileInterface.h"

class FileMemory : public FileInterface {
public:
    static constexpr int32_t kPageSize = 65536;

    FileMemory();
    ~FileMemory() override;

    bool Open(const String& path, int mode, int kind) override;
    bool Close() override; // frees every page; the page table stays until destruction
    int32_t Seek(int32_t offset, int origin) override;
    int32_t GetPosition() override { return mPosition; }
    int32_t GetSize() override { return mSize; }
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    bool IsMemoryFile() override { return true; }
    int32_t CopyTo(FileInterface* target) override;

    // Copies the whole content into dst, which holds at least GetSize() bytes.
    void CopyToBuffer(void* dst) const;

    int32_t GetPageCount() const { return mPageCount; }
    bool IsPageWritten(int32_t index) const;

private:
    bool AppendPageEntry();

    int32_t mPageCount = 0;
    int32_t mPageCapacity = 0;
    char** mpPages = nullptr; // null entries: pages never written
    int32_t mPosition = 0;
    int32_t mSize = 0;
};
