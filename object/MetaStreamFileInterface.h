// A MetaStream file over an engine FileInterface: opened by the file system or handed in by a caller.
#pragma once
#include "object/MetaStreamFile.h"

class FileInterface;

class MetaStreamFileInterface final : public MetaStreamFile {
public:
    // `owned`: Close closes the file through its directory (or itself) and deletes it.
    MetaStreamFileInterface(FileInterface* file, bool owned);
    ~MetaStreamFileInterface() override;

    uint64_t Read(void* dst, uint64_t count) override;
    uint64_t Write(const void* src, uint64_t count) override;
    bool Seek(uint64_t position) override;
    uint64_t GetPosition() const override;
    uint64_t GetSize() const override;
    bool HasMemberBlocks() const override;
    bool HasDebugStrings() const override;
    const std::string& GetName() const override { return mName; }
    bool Close() override;
    const ArchiveHuffmanCoder* GetHuffmanCoder() const override;

private:
    FileInterface* mpFile;
    bool mOwned;
    std::string mName;
};
