// Small in-memory file kinds: a window over a caller's bytes, and a counter of written bytes.
#pragma once
#include "filesys/FileInterface.h"

// Reads and writes inside the caller's buffer [base, base + size) of the stream; never beyond it.
class FileInterface_MemBuffer : public FileInterface {
public:
    void SetBuffer(void* data, int32_t size, int32_t baseOffset, bool writable);

    bool Open(const String&, int, int) override { return false; }
    bool Close() override { return false; }
    int32_t Seek(int32_t offset, int origin) override;
    int32_t GetPosition() override { return mPosition; }
    int32_t GetSize() override { return mSize; }
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    bool IsMemoryFile() override { return true; }

private:
    // Bytes available from the position to the end of the window; 0 outside it.
    int32_t Available(int32_t count) const;

    char* mpData = nullptr; // not owned
    int32_t mBaseOffset = 0;
    int32_t mSize = 0;
    bool mbWritable = false;
    int32_t mPosition = 0;
};

// Measures how many bytes a writer produces without storing them.
class DummyFile : public FileInterface {
public:
    bool Open(const String&, int, int) override { return true; }
    bool Close() override { return true; }
    int32_t Seek(int32_t, int) override { return 0; }
    int32_t GetPosition() override { return mCount; }
    int32_t GetSize() override { return 0; }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override;

private:
    int32_t mCount = 0;
};
