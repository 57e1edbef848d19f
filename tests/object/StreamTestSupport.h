// Test helpers: streams written into and read from byte vectors the test keeps.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"

namespace cvtest {

// A file the stream may own and close while the bytes stay with the test.
class SharedBytesFile final : public MetaStreamFile {
public:
    SharedBytesFile(std::vector<uint8_t>& bytes, std::string name = "test.bin")
        : mBytes(bytes), mName(std::move(name)) {}
    uint64_t Read(void* dst, uint64_t count) override {
        const uint64_t left = mBytes.size() - mPos;
        const uint64_t n = count < left ? count : left;
        if (n)
            std::copy(mBytes.begin() + mPos, mBytes.begin() + mPos + n, static_cast<uint8_t*>(dst));
        mPos += n;
        return n;
    }
    uint64_t Write(const void* src, uint64_t count) override {
        if (mPos + count > mBytes.size())
            mBytes.resize(mPos + count);
        std::copy(static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + count,
                  mBytes.begin() + mPos);
        mPos += count;
        return count;
    }
    bool Seek(uint64_t p) override {
        if (p > mBytes.size())
            return false;
        mPos = p;
        return true;
    }
    uint64_t GetPosition() const override { return mPos; }
    uint64_t GetSize() const override { return mBytes.size(); }
    const std::string& GetName() const override { return mName; }

private:
    std::vector<uint8_t>& mBytes;
    std::string mName;
    uint64_t mPos = 0;
};

enum class Format { Enciphered, EncipheredCompressed, Plain, PlainCompressed };

inline const char* FormatName(Format f) {
    switch (f) {
    case Format::Enciphered:
        return "enciphered";
    case Format::EncipheredCompressed:
        return "enciphered+compressed";
    case Format::Plain:
        return "plain";
    case Format::PlainCompressed:
        return "plain+compressed";
    }
    return "?";
}

inline bool IsCompressed(Format f) {
    return f == Format::EncipheredCompressed || f == Format::PlainCompressed;
}

inline bool OpenWrite(MetaStream& s, std::vector<uint8_t>& bytes, Format f) {
    bytes.clear();
    const bool ok = s.OpenOwnedFile(std::make_unique<SharedBytesFile>(bytes), MetaStream::eMetaStream_Write,
                                    0, IsCompressed(f));
    s.SetWriteEnciphered(f == Format::Enciphered || f == Format::EncipheredCompressed);
    return ok;
}

inline bool OpenRead(MetaStream& s, std::vector<uint8_t>& bytes) {
    return s.OpenOwnedFile(std::make_unique<SharedBytesFile>(bytes), MetaStream::eMetaStream_Read);
}

inline constexpr Format kAllFormats[] = {Format::Enciphered, Format::EncipheredCompressed, Format::Plain,
                                         Format::PlainCompressed};

} // namespace cvtest
