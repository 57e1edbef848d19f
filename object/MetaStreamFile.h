// Byte files under a MetaStream: the small interface it reads and writes through, and an in-memory file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ArchiveHuffmanCoder;

class MetaStreamFile {
public:
    virtual ~MetaStreamFile() = default;
    // Both return the bytes actually moved; a read stops at the end of the file.
    virtual uint64_t Read(void* dst, uint64_t count) = 0;
    virtual uint64_t Write(const void* src, uint64_t count) = 0;
    // Absolute position; false (position unchanged) beyond the end of the file.
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual uint64_t GetSize() const = 0;
    // Archive entries may declare that their objects carry no member blocks or no debug strings.
    virtual bool HasMemberBlocks() const { return true; }
    virtual bool HasDebugStrings() const { return true; }
    virtual const std::string& GetName() const = 0;
    virtual bool Close() { return true; }
    // The file's bytes in memory (GetSize of them), for a reader that takes them in place; null when
    // the file is not in memory. They stay valid until the file is written, closed or destroyed.
    virtual const uint8_t* GetMemory() const { return nullptr; }
    // The symbol code of the archive the file comes from (packed names are decoded with it); null when
    // the file is not an archive entry.
    virtual const ArchiveHuffmanCoder* GetHuffmanCoder() const { return nullptr; }
};

// A growable byte buffer with a position. Writing past the end extends it. The bytes are the file's
// own, or a vector the caller keeps (so that a stream may own and delete the file while the bytes stay).
class MetaStreamMemoryFile final : public MetaStreamFile {
public:
    explicit MetaStreamMemoryFile(std::string name = {}) : mName(std::move(name)) {}
    MetaStreamMemoryFile(std::string name, std::vector<uint8_t> bytes)
        : mName(std::move(name)), mOwnBytes(std::move(bytes)) {}
    // Over the caller's bytes, which must outlive the file.
    MetaStreamMemoryFile(std::string name, std::vector<uint8_t>* bytes)
        : mName(std::move(name)), mBytes(*bytes) {}
    MetaStreamMemoryFile(const MetaStreamMemoryFile&) = delete;
    MetaStreamMemoryFile& operator=(const MetaStreamMemoryFile&) = delete;

    uint64_t Read(void* dst, uint64_t count) override;
    uint64_t Write(const void* src, uint64_t count) override;
    bool Seek(uint64_t position) override;
    uint64_t GetPosition() const override { return mPosition; }
    uint64_t GetSize() const override { return mBytes.size(); }
    bool HasMemberBlocks() const override { return mMemberBlocks; }
    bool HasDebugStrings() const override { return mDebugStrings; }
    const std::string& GetName() const override { return mName; }
    const uint8_t* GetMemory() const override { return mBytes.data(); }

    void SetMemberBlocks(bool on) { mMemberBlocks = on; }
    void SetDebugStrings(bool on) { mDebugStrings = on; }
    // As if the bytes came from an archive with this symbol code (kept by the caller).
    void SetHuffmanCoder(const ArchiveHuffmanCoder* coder) { mpHuffmanCoder = coder; }
    const ArchiveHuffmanCoder* GetHuffmanCoder() const override { return mpHuffmanCoder; }
    std::vector<uint8_t>& Bytes() { return mBytes; }

private:
    std::string mName;
    std::vector<uint8_t> mOwnBytes;
    std::vector<uint8_t>& mBytes = mOwnBytes;
    uint64_t mPosition = 0;
    bool mMemberBlocks = true;
    bool mDebugStrings = true;
    const ArchiveHuffmanCoder* mpHuffmanCoder = nullptr;
};
