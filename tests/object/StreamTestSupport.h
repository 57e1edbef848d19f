// Test helpers: streams written into and read from byte vectors the test keeps.
#pragma once
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "object/MetaClassDescription.h"
#include "object/MetaClassGetter.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"

namespace cvtest {

// A file the stream may own and close while the bytes stay with the test.
inline std::unique_ptr<MetaStreamFile> SharedBytesFile(std::vector<uint8_t>& bytes) {
    return std::make_unique<MetaStreamMemoryFile>("test.bin", &bytes);
}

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
    const bool ok =
        s.OpenOwnedFile(SharedBytesFile(bytes), MetaStream::eMetaStream_Write, 0, IsCompressed(f));
    s.SetWriteEnciphered(f == Format::Enciphered || f == Format::EncipheredCompressed);
    return ok;
}

inline bool OpenRead(MetaStream& s, std::vector<uint8_t>& bytes) {
    return s.OpenOwnedFile(SharedBytesFile(bytes), MetaStream::eMetaStream_Read);
}

// An object written through its type description into plain bytes (false on the way when anything
// failed), and read back from such bytes.
template <class T> std::vector<uint8_t> WriteDescribed(T& object, bool& ok) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    ok = OpenWrite(s, bytes, Format::Plain);
    ok = ok && PerformMetaSerialize(s, &object, GetMetaClassDescription<T>());
    ok = s.Close() && ok;
    return bytes;
}
// WriteDescribed that fails the test when anything failed.
template <class T> std::vector<uint8_t> WriteDescribedChecked(T& object) {
    bool ok = false;
    std::vector<uint8_t> bytes = WriteDescribed(object, ok);
    EXPECT_TRUE(ok);
    return bytes;
}
template <class T> bool ReadDescribed(std::vector<uint8_t> bytes, T& object) {
    MetaStream s;
    return OpenRead(s, bytes) && PerformMetaSerialize(s, &object, GetMetaClassDescription<T>());
}

// Appends a 32-bit value, low byte first, as streams store it.
inline void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// A read that should have ended where the stream's last value begins: that value is the u32 0xCAFEF00D
// unless the read took the stream to its end (`atEnd`); either way the stream is then whole and spent.
inline void ExpectSentinelThenEnd(MetaStream& r, bool atEnd, const std::string& where) {
    uint32_t after = 0;
    if (!atEnd)
        r.Serialize(after);
    EXPECT_EQ(after, atEnd ? 0u : 0xCAFEF00Du) << where;
    EXPECT_FALSE(r.HasError()) << where;
    EXPECT_EQ(r.GetRemaining(), 0u) << where;
}

// The body of a plain stream: what follows its header and its class table of 12-byte entries.
inline std::vector<uint8_t> PlainBody(const std::vector<uint8_t>& stream) {
    if (stream.size() < 8)
        return {};
    const uint32_t classes = uint32_t(stream[4]) | uint32_t(stream[5]) << 8 | uint32_t(stream[6]) << 16 |
                             uint32_t(stream[7]) << 24;
    const size_t start = 8 + 12 * size_t(classes);
    return start <= stream.size() ? std::vector<uint8_t>(stream.begin() + start, stream.end())
                                  : std::vector<uint8_t>();
}

// The names of a description's members in their order (the order streams store them in), blank-separated.
inline std::string MemberNames(MetaClassDescription* type) {
    std::string names;
    for (const MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember)
        names += std::string(names.empty() ? "" : " ") + m->mpName;
    return names;
}

inline constexpr Format kAllFormats[] = {Format::Enciphered, Format::EncipheredCompressed, Format::Plain,
                                         Format::PlainCompressed};

} // namespace cvtest
