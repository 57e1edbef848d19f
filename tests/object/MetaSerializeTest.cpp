// Described types through streams: round trips in every format, layout refusal, damaged input.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/Console.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/SerializedVersionInfo.h"
#include "tests/object/DescribedTypes.h"
#include "tests/object/StreamTestSupport.h"

using cvtest::Format;
using cvtest::Outer;

namespace {

std::vector<uint8_t> WriteOuters(const std::vector<Outer>& objects, Format f) {
    RegisterMetaClassDescriptions();
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, f));
    for (const Outer& o : objects) {
        Outer copy = o;
        EXPECT_TRUE(PerformMetaSerialize(s, &copy, GetMetaClassDescription<cvtest::Outer>()));
    }
    EXPECT_TRUE(s.Close());
    return bytes;
}

// Reads `count` objects; false when the stream did not open or any object failed. `held` receives the
// bytes the stream held (the inflated body of a compressed stream included).
bool ReadOuters(std::vector<uint8_t>& bytes, size_t count, std::vector<Outer>& out, uint32_t* flags = nullptr,
                uint64_t* held = nullptr) {
    MetaStream s;
    if (!cvtest::OpenRead(s, bytes))
        return false;
    if (flags)
        *flags = s.GetFlags();
    if (held)
        *held = s.GetPosition() + s.GetRemaining();
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i) {
        Outer o;
        o.mTransient = 0;
        ok = PerformMetaSerialize(s, &o, GetMetaClassDescription<cvtest::Outer>());
        out.push_back(o);
    }
    return ok && !s.HasError();
}

// Offset of the checksum of the class-table entry for `symbol` in a plain stream, or 0.
size_t ChecksumOffset(const std::vector<uint8_t>& bytes, uint64_t symbol) {
    uint32_t count;
    std::memcpy(&count, bytes.data() + 4, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t s;
        std::memcpy(&s, bytes.data() + 8 + 12 * i, 8);
        if (s == symbol)
            return 8 + 12 * i + 8;
    }
    return 0;
}

} // namespace

// Objects with every member kind come back equal from every format; the member that is not serialised
// keeps its fresh value; the class table lists each type once.
TEST(MetaSerialize, RoundTripDescribedTypes) {
    std::vector<Outer> in;
    for (int i = 0; i < 40; ++i)
        in.push_back(cvtest::SampleOuter(i));
    for (Format f : cvtest::kAllFormats) {
        std::vector<uint8_t> bytes = WriteOuters(in, f);
        std::vector<Outer> out;
        uint32_t flags = 0;
        ASSERT_TRUE(ReadOuters(bytes, in.size(), out, &flags)) << cvtest::FormatName(f);
        EXPECT_TRUE(flags & MetaStream::eStreamFlag_LayoutsMatch) << cvtest::FormatName(f);
        for (size_t i = 0; i < in.size(); ++i) {
            EXPECT_TRUE(out[i] == in[i]) << cvtest::FormatName(f) << " object " << i;
            EXPECT_EQ(out[i].mTransient, 0);
        }
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenRead(s, bytes));
        // Outer, its member types and Inner's members, each once.
        EXPECT_NE(s.FindVersionInfo(GetMetaClassDescription<cvtest::Outer>()->GetTypeSymbol().GetCRC()),
                  nullptr);
        EXPECT_NE(s.FindVersionInfo(GetMetaClassDescription<cvtest::Inner>()->GetTypeSymbol().GetCRC()),
                  nullptr);
        EXPECT_EQ(s.FindVersionInfo(GetMetaClassDescription<int32_t>()->GetTypeSymbol().GetCRC()), nullptr)
            << "members with their own serialise operation add no entry";
    }
}

// The wire form of a small object: member blocks around blocked members, none around unblocked ones.
TEST(MetaSerialize, MemberBlocks) {
    RegisterMetaClassDescriptions();
    cvtest::Inner inner;
    inner.mCount = 7;
    inner.mLabel = "ab";
    std::vector<uint8_t> bytes;
    MetaStream s;
    ASSERT_TRUE(cvtest::OpenWrite(s, bytes, Format::Plain));
    ASSERT_TRUE(PerformMetaSerialize(s, &inner, GetMetaClassDescription<cvtest::Inner>()));
    ASSERT_TRUE(s.Close());
    // magic, count 1, entry (12 bytes), then: int 7 (no block: int has flag 0x2), String in a block.
    const std::vector<uint8_t> body(bytes.begin() + 20, bytes.end());
    const std::vector<uint8_t> expect = {7, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'};
    EXPECT_EQ(body, expect);
}

// A changed layout opens (flag 0x8 clear) and fails with 0x2 when the type is read; a type missing
// from the table fails the same way. The stream never converts.
TEST(MetaSerialize, ChangedLayoutRefused) {
    std::vector<uint8_t> good = WriteOuters({cvtest::SampleOuter(1)}, Format::Plain);
    struct Case {
        const char* what;
        uint64_t symbol;
        bool patchSymbol;
    };
    const Case cases[] = {
        {"outer checksum", GetMetaClassDescription<cvtest::Outer>()->GetTypeSymbol().GetCRC(), false},
        {"inner checksum", GetMetaClassDescription<cvtest::Inner>()->GetTypeSymbol().GetCRC(), false},
        {"outer missing", GetMetaClassDescription<cvtest::Outer>()->GetTypeSymbol().GetCRC(), true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        const size_t at = ChecksumOffset(bad, c.symbol);
        ASSERT_NE(at, 0u) << c.what;
        bad[c.patchSymbol ? at - 8 : at] ^= 0x01;
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenRead(s, bad)) << c.what;
        EXPECT_FALSE(s.GetFlags() & MetaStream::eStreamFlag_LayoutsMatch) << c.what;
        Outer o;
        EXPECT_FALSE(PerformMetaSerialize(s, &o, GetMetaClassDescription<cvtest::Outer>())) << c.what;
        EXPECT_TRUE(s.HasError()) << c.what;
    }
}

// A whole read replaces the object only when the read succeeded, keeping members streams never hold; a cut
// stream, a changed layout or a type reflection cannot make fails with one console error and leaves the
// object as it was.
TEST(MetaSerialize, ReadWholeReplacesOnlyWhatWasRead) {
    const std::vector<uint8_t> good = WriteOuters({cvtest::SampleOuter(1)}, Format::Plain);
    MetaClassDescription* const outer = GetMetaClassDescription<cvtest::Outer>();
    const Outer before = cvtest::SampleOuter(4);
    {
        std::vector<uint8_t> bytes = good;
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenRead(s, bytes));
        Outer o = before;
        ASSERT_TRUE(PerformMetaReadWhole(s, &o, outer));
        EXPECT_TRUE(o == cvtest::SampleOuter(1));
        EXPECT_EQ(o.mTransient, 999);
    }
    std::vector<uint8_t> changed = good;
    changed[ChecksumOffset(changed, outer->GetTypeSymbol().GetCRC())] ^= 0x01;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        MetaClassDescription* type;
    };
    const Case cases[] = {
        {"cut in the last member", std::vector<uint8_t>(good.begin(), good.end() - 1), outer},
        {"cut in the first block", std::vector<uint8_t>(good.begin(), good.end() - 40), outer},
        {"changed layout", changed, outer},
        {"type reflection cannot make", good, GetMetaClassDescription<HandleObjectInfo>()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenRead(s, bytes)) << c.what;
        Outer o = before;
        const uint64_t lines = ConsoleBase::Get().GetTotalLines();
        EXPECT_FALSE(PerformMetaReadWhole(s, &o, c.type)) << c.what;
        EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), lines + 1) << c.what;
        EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError) << c.what;
        EXPECT_TRUE(s.HasError()) << c.what;
        EXPECT_TRUE(o == before) << c.what;
        EXPECT_EQ(o.mTransient, 999) << c.what;
    }
}

// Damaged copies of a valid stream of described objects: every truncation fails. A flipped byte may still
// read, but the objects it gives back never hold more text than the stream held bytes.
TEST(MetaSerialize, DamagedStreams) {
    std::vector<Outer> in;
    for (int i = 0; i < 6; ++i)
        in.push_back(cvtest::SampleOuter(i));
    for (Format f : cvtest::kAllFormats) {
        const std::vector<uint8_t> good = WriteOuters(in, f);
        for (size_t len = 0; len < good.size(); ++len) {
            std::vector<uint8_t> cut(good.begin(), good.begin() + len);
            std::vector<Outer> out;
            EXPECT_FALSE(ReadOuters(cut, in.size(), out)) << cvtest::FormatName(f) << " cut at " << len;
        }
        for (size_t at = 0; at < good.size(); ++at)
            for (uint8_t flip : {uint8_t(0x80), uint8_t(0xFF)}) {
                std::vector<uint8_t> bad = good;
                bad[at] ^= flip;
                std::vector<Outer> out;
                uint64_t held = 0;
                if (!ReadOuters(bad, in.size(), out, nullptr, &held))
                    continue;
                EXPECT_EQ(out.size(), in.size());
                for (const Outer& o : out)
                    EXPECT_LE(o.mName.size() + o.mInner.mLabel.size(), held)
                        << cvtest::FormatName(f) << " flip at " << at;
            }
    }
}

// Files that declare no member blocks or no debug strings (archive entries) are read without them.
TEST(MetaSerialize, FilesWithoutBlocksOrDebugStrings) {
    RegisterMetaClassDescriptions();
    MetaClassDescription* inner = GetMetaClassDescription<cvtest::Inner>();
    std::vector<uint8_t> bytes = {'E', 'R', 'T', 'M', 1, 0, 0, 0};
    const uint64_t sym = inner->GetTypeSymbol().GetCRC();
    const uint32_t crc = inner->GetVersionInfo()->mVersionCrc;
    for (int i = 0; i < 8; ++i)
        bytes.push_back(uint8_t(sym >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(crc >> (8 * i)));
    for (uint8_t b : {7, 0, 0, 0, 2, 0, 0, 0})
        bytes.push_back(b);
    bytes.push_back('a');
    bytes.push_back('b');
    const uint64_t symbolValue = 0x1122334455667788ull;
    for (int i = 0; i < 8; ++i)
        bytes.push_back(uint8_t(symbolValue >> (8 * i)));
    bytes.push_back('Z');

    MetaStreamMemoryFile file("entry.bin", bytes);
    file.SetMemberBlocks(false);
    file.SetDebugStrings(false);
    MetaStream s;
    ASSERT_TRUE(s.OpenFromFile(&file, MetaStream::eMetaStream_Read));
    cvtest::Inner out;
    ASSERT_TRUE(PerformMetaSerialize(s, &out, inner));
    EXPECT_EQ(out.mCount, 7);
    EXPECT_EQ(out.mLabel, "ab");
    Symbol sy;
    s.SerializeSymbol(sy);
    EXPECT_EQ(sy.GetCRC(), symbolValue);
    char z = 0;
    s.Serialize(z);
    EXPECT_EQ(z, 'Z');
    EXPECT_FALSE(s.HasError());
}
