// MetaStream layer: formats, cipher framing, blocks, strings, class table limits and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "filesys/ArchiveBlockCipher.h"
#include "foundation/ByteOrder.h"
#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaStream.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/SerializedVersionInfo.h"
#include "tests/object/StreamTestSupport.h"

using cvtest::Format;
using cvtest::PutU32;

namespace {

// A record with every primitive, nested blocks and strings: enough to misalign on any framing fault.
struct StreamRecord {
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    std::string text;
    std::string empty;
    uint64_t symbol = 0;
    std::vector<int32_t> values;

    bool operator==(const StreamRecord&) const = default;
};

void SerializeRecord(MetaStream& s, StreamRecord& r) {
    s.Serialize(r.u8);
    s.BeginBlock();
    s.Serialize(r.i16);
    s.Serialize(r.u32);
    s.BeginBlock();
    s.Serialize(r.i64);
    s.Serialize(r.f);
    s.EndBlock();
    s.Serialize(r.d);
    s.EndBlock();
    s.SerializeBool(r.b);
    s.SerializeStdString(r.text);
    s.SerializeStdString(r.empty);
    s.SerializeSymbolValue(r.symbol);
    uint32_t n = uint32_t(r.values.size());
    s.Serialize(n);
    if (s.IsRead()) {
        if (uint64_t(n) * 4 > s.GetRemaining()) {
            s.SetError();
            return;
        }
        r.values.resize(n);
    }
    for (int32_t& v : r.values)
        s.Serialize(v);
}

StreamRecord Sample(size_t values) {
    StreamRecord r;
    r.u8 = 0xAB;
    r.i16 = -1234;
    r.u32 = 0xDEADBEEF;
    r.i64 = -0x123456789ALL;
    r.f = -0.0f;
    r.d = 3.5e300;
    r.b = true;
    r.text = "A readable text that must not show in enciphered files";
    r.symbol = 0x0123456789ABCDEFull;
    for (size_t i = 0; i < values; ++i)
        r.values.push_back(int32_t(i * 2654435761u));
    return r;
}

std::vector<uint8_t> WriteRecord(StreamRecord r, Format f, uint32_t classes = 1) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, f));
    for (uint32_t i = 0; i < classes; ++i)
        s.AddVersionInfo(0x1000 + i, 0x55AA0000 + i);
    SerializeRecord(s, r);
    EXPECT_FALSE(s.HasError());
    EXPECT_TRUE(s.Close());
    return bytes;
}

// What a successful read took: the bytes consumed and the bytes the stream held (the inflated body of a
// compressed stream included).
struct Extent {
    uint64_t mConsumed = 0;
    uint64_t mTotal = 0;
};

// Reads a record; true only when the stream opened and had no error.
bool ReadRecord(std::vector<uint8_t>& bytes, StreamRecord& out, Extent* extent = nullptr) {
    MetaStream s;
    if (!cvtest::OpenRead(s, bytes))
        return false;
    SerializeRecord(s, out);
    const bool ok = !s.HasError();
    if (extent)
        *extent = {s.GetPosition(), s.GetPosition() + s.GetRemaining()};
    s.Close();
    return ok;
}

bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

} // namespace

// Every format gives back what was written, sizes across several cipher blocks included; the magic
// tells the format and enciphered files do not show their text.
TEST(MetaStream, RoundTripFormats) {
    // textVisible: 1 shown, 0 hidden, -1 either (deflate may store small inputs as they are).
    struct Case {
        Format f;
        uint32_t magic;
        int textVisible;
    };
    const Case cases[] = {
        {Format::Enciphered, MetaStream::kMagicEnciphered, 0},
        {Format::EncipheredCompressed, MetaStream::kMagicEncipheredCompressed, 0},
        {Format::Plain, MetaStream::kMagicERTM, 1},
        {Format::PlainCompressed, MetaStream::kMagicMOCM, -1},
    };
    for (const Case& c : cases)
        for (size_t n : {size_t(0), size_t(1), size_t(37), size_t(5000)}) {
            const StreamRecord in = Sample(n);
            std::vector<uint8_t> bytes = WriteRecord(in, c.f, 3);
            ASSERT_GE(bytes.size(), 4u);
            EXPECT_EQ(U32At(bytes, 0), c.magic) << cvtest::FormatName(c.f);
            if (c.textVisible >= 0) {
                EXPECT_EQ(Contains(bytes, in.text), c.textVisible == 1) << cvtest::FormatName(c.f);
            }
            StreamRecord out;
            MetaStream s;
            ASSERT_TRUE(cvtest::OpenRead(s, bytes)) << cvtest::FormatName(c.f);
            EXPECT_EQ(s.GetClassTable().size(), 3u);
            EXPECT_EQ(s.GetClassTable()[2].mTypeSymbol, 0x1002u);
            EXPECT_EQ(s.GetClassTable()[2].mLayoutChecksum, 0x55AA0002u);
            SerializeRecord(s, out);
            EXPECT_FALSE(s.HasError()) << cvtest::FormatName(c.f) << " " << n;
            EXPECT_EQ(s.GetRemaining(), 0u) << cvtest::FormatName(c.f) << " " << n;
            EXPECT_TRUE(out == in) << cvtest::FormatName(c.f) << " " << n;
        }
}

// A body that ends on a cipher block boundary has no plain tail; one byte more is stored plain.
TEST(MetaStream, PlainTailOfEncipheredStream) {
    const uint32_t block = GetArchiveBlockCipherSettings().mStreamParams[2].mBlockSize;
    for (uint32_t extra : {0u, 1u}) {
        std::vector<uint8_t> bytes;
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenWrite(s, bytes, Format::Enciphered));
        // Class count (4) + no entries + body fills two whole blocks.
        std::vector<uint8_t> body(2 * block - 4 + extra, 0x5C);
        s.WriteData(body.data(), body.size());
        ASSERT_TRUE(s.Close());
        ASSERT_EQ(bytes.size(), 4 + 2 * block + extra);
        if (extra) {
            EXPECT_EQ(bytes.back(), 0x5C);
        }
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        std::vector<uint8_t> back(body.size());
        EXPECT_EQ(r.ReadData(back.data(), back.size()), back.size());
        EXPECT_EQ(back, body);
        uint8_t more;
        EXPECT_EQ(r.ReadData(&more, 1), 0u);
        EXPECT_TRUE(r.HasError());
    }
}

// The compressed enciphered header is padded to a block boundary only when it does not end on one:
// a table whose size fills whole blocks must not get an empty padding block the reader would not skip.
TEST(MetaStream, CompressedHeaderOnBlockBoundary) {
    const uint32_t block = GetArchiveBlockCipherSettings().mStreamParams[2].mBlockSize;
    uint32_t boundary = 0;
    for (uint32_t n = 1; n < 200 && !boundary; ++n)
        if ((4 + 12 * n) % block == 0)
            boundary = n;
    ASSERT_NE(boundary, 0u);
    for (uint32_t classes : {boundary - 1, boundary, boundary + 1}) {
        const StreamRecord in = Sample(100);
        std::vector<uint8_t> bytes = WriteRecord(in, Format::EncipheredCompressed, classes);
        StreamRecord out;
        EXPECT_TRUE(ReadRecord(bytes, out)) << classes;
        EXPECT_TRUE(out == in) << classes;
    }
}

// A reader that leaves bytes of a block unread continues after the block, enciphered or not; a reader
// that runs past a block's end fails.
TEST(MetaStream, BlockEndAlignment) {
    for (Format f : cvtest::kAllFormats) {
        std::vector<uint8_t> bytes;
        {
            MetaStream s;
            ASSERT_TRUE(cvtest::OpenWrite(s, bytes, f));
            int32_t a = 11, b = 22, c = 33;
            s.BeginBlock();
            s.Serialize(a);
            s.Serialize(b);
            s.EndBlock();
            s.Serialize(c);
            ASSERT_TRUE(s.Close());
        }
        {
            MetaStream r;
            ASSERT_TRUE(cvtest::OpenRead(r, bytes));
            int32_t a = 0, c = 0;
            r.BeginBlock();
            r.Serialize(a);
            r.EndBlock();
            r.Serialize(c);
            EXPECT_EQ(a, 11) << cvtest::FormatName(f);
            EXPECT_EQ(c, 33) << cvtest::FormatName(f);
            EXPECT_FALSE(r.HasError()) << cvtest::FormatName(f);
        }
        {
            MetaStream r;
            ASSERT_TRUE(cvtest::OpenRead(r, bytes));
            int64_t wide[2] = {};
            r.BeginBlock();
            r.Serialize(wide[0]);
            r.Serialize(wide[1]);
            r.EndBlock();
            EXPECT_TRUE(r.HasError()) << cvtest::FormatName(f);
        }
    }
}

// Sized blocks count their own length field; strings of length 0 are four zero bytes.
TEST(MetaStream, PlainBodyBytes) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    ASSERT_TRUE(cvtest::OpenWrite(s, bytes, Format::Plain));
    std::string empty;
    std::string abc = "abc";
    bool t = true, f = false;
    s.BeginBlock();
    s.SerializeStdString(empty);
    s.EndBlock();
    s.SerializeStdString(abc);
    s.SerializeBool(t);
    s.SerializeBool(f);
    ASSERT_TRUE(s.Close());
    const std::vector<uint8_t> expect = {'E', 'R', 'T', 'M', 0, 0, 0, 0,   8,   0,   0,   0,  0,
                                         0,   0,   0,   3,   0, 0, 0, 'a', 'b', 'c', '1', '0'};
    EXPECT_EQ(bytes, expect);
}

// Bools read the one-character form and the older four-byte form, which consumes four bytes.
TEST(MetaStream, BoolForms) {
    struct Case {
        std::vector<uint8_t> body;
        bool value;
    };
    const Case cases[] = {
        {{'1', 'X'}, true},        {{'0', 'X'}, false},       {{0, 0, 0, 0, 'X'}, false},
        {{1, 0, 0, 0, 'X'}, true}, {{0, 0, 0, 2, 'X'}, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        PutU32(bytes, MetaStream::kMagicERTM);
        PutU32(bytes, 0);
        bytes.insert(bytes.end(), c.body.begin(), c.body.end());
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        bool v = !c.value;
        r.SerializeBool(v);
        char next = 0;
        r.Serialize(next);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(next, 'X');
    }
}

// At most 1000 classes: 1000 read, 1001 fail; a writer refuses the 1001st instead of writing a stream
// no reader accepts.
TEST(MetaStream, ClassTableLimit) {
    for (uint32_t count : {1000u, 1001u}) {
        std::vector<uint8_t> bytes;
        PutU32(bytes, MetaStream::kMagicERTM);
        PutU32(bytes, count);
        for (uint32_t i = 0; i < count; ++i) {
            PutU32(bytes, i);
            PutU32(bytes, 0);
            PutU32(bytes, 7);
        }
        MetaStream r;
        EXPECT_EQ(cvtest::OpenRead(r, bytes), count <= 1000) << count;
        EXPECT_EQ(r.HasError(), count > 1000) << count;
    }
    std::vector<uint8_t> bytes;
    MetaStream w;
    ASSERT_TRUE(cvtest::OpenWrite(w, bytes, Format::Enciphered));
    for (uint32_t i = 0; i < 1000; ++i)
        w.AddVersionInfo(i, 0);
    w.AddVersionInfo(5, 0); // already present: no new entry
    EXPECT_FALSE(w.HasError());
    w.AddVersionInfo(5000, 0);
    EXPECT_TRUE(w.HasError());
    EXPECT_FALSE(w.Close());
}

// Without an owner that can close it, a caller's file cannot hold a compressed stream.
TEST(MetaStream, CallerFileRefusesCompressedMagic) {
    std::vector<uint8_t> bytes = WriteRecord(Sample(3), Format::EncipheredCompressed);
    MetaStreamMemoryFile file("test.bin", &bytes);
    MetaStream r;
    EXPECT_FALSE(r.OpenFromFile(&file, MetaStream::eMetaStream_Read));
    EXPECT_TRUE(r.HasError());
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "FileSystem");
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, 0);

    std::vector<uint8_t> plain = WriteRecord(Sample(3), Format::Enciphered);
    MetaStreamMemoryFile plainFile("test.bin", &plain);
    StreamRecord out;
    MetaStream r2;
    ASSERT_TRUE(r2.OpenFromFile(&plainFile, MetaStream::eMetaStream_Read));
    SerializeRecord(r2, out);
    EXPECT_FALSE(r2.HasError());
    EXPECT_TRUE(out == Sample(3));
}

// Lengths and counts read from a stream never reach past its end: the string stays untouched.
TEST(MetaStream, OversizedLengthsFail) {
    struct Case {
        uint32_t length;
    };
    for (const Case& c : {Case{0xFFFFFFF0u}, Case{5}, Case{0x7FFFFFFFu}}) {
        std::vector<uint8_t> bytes;
        PutU32(bytes, MetaStream::kMagicERTM);
        PutU32(bytes, 0);
        PutU32(bytes, c.length);
        bytes.push_back('a');
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        std::string s = "kept";
        r.SerializeStdString(s);
        EXPECT_TRUE(r.HasError());
        EXPECT_EQ(s, "kept");
    }
    // A compressed header that claims a huge body.
    std::vector<uint8_t> bytes = WriteRecord(Sample(10), Format::PlainCompressed);
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0xFF;
    StreamRecord out;
    EXPECT_FALSE(ReadRecord(bytes, out));
}

// Damaged copies of valid streams: every truncation fails. A flipped byte may still read (raw deflate
// and the body carry no checksum), but never past the bytes the stream holds: what it gives back fits in
// them.
TEST(MetaStream, DamagedStreamsFailCleanly) {
    for (Format f : cvtest::kAllFormats) {
        const StreamRecord in = Sample(300);
        const std::vector<uint8_t> good = WriteRecord(in, f, 2);
        for (size_t len = 0; len < good.size(); len += (len < 600 ? 1 : 97)) {
            std::vector<uint8_t> cut(good.begin(), good.begin() + len);
            StreamRecord out;
            EXPECT_FALSE(ReadRecord(cut, out)) << cvtest::FormatName(f) << " cut at " << len;
        }
        uint32_t seed = 12345;
        for (int trial = 0; trial < 400; ++trial) {
            std::vector<uint8_t> bad = good;
            seed = seed * 1103515245u + 12345u;
            const size_t at = (seed >> 8) % bad.size();
            bad[at] ^= uint8_t(1u << (seed % 8)) | 0x80;
            StreamRecord out;
            Extent extent;
            if (!ReadRecord(bad, out, &extent))
                continue;
            EXPECT_LE(extent.mConsumed, extent.mTotal) << cvtest::FormatName(f) << " flip at " << at;
            EXPECT_LE(out.text.size() + out.empty.size() + 4 * out.values.size(), extent.mTotal)
                << cvtest::FormatName(f) << " flip at " << at;
        }
    }
}

namespace {

// The block transform of a run of bytes: blocks numbered from `first`, enciphered, inverted or left plain
// by number; a short tail stays plain.
std::vector<uint8_t> TransformBlocks(std::vector<uint8_t> content, uint64_t first,
                                     const MetaStreamCipherParams& p) {
    ArchiveBlockCipher cipher;
    cipher.SetKey();
    for (size_t off = 0; off + p.mBlockSize <= content.size(); off += p.mBlockSize, ++first) {
        uint8_t* block = content.data() + off;
        if (first % p.mCipherPeriod == 0)
            cipher.Encrypt(block, p.mBlockSize);
        else if (first % p.mInversionPeriod != 0)
            for (uint32_t i = 0; i < p.mBlockSize; ++i)
                block[i] = uint8_t(~block[i]);
    }
    return content;
}

// Frames a stream body the way older writers did: magic, then the class table and body cut into blocks
// of the given parameter set (enciphered, inverted or left plain by block number), a short tail plain.
std::vector<uint8_t> LegacyStream(uint32_t magic, const std::vector<uint8_t>& content,
                                  const MetaStreamCipherParams* p) {
    std::vector<uint8_t> out;
    PutU32(out, magic);
    const std::vector<uint8_t> framed = p ? TransformBlocks(content, 0, *p) : content;
    out.insert(out.end(), framed.begin(), framed.end());
    return out;
}

// Raw inflate straight through zlib, independent of the stream's own helpers.
std::vector<uint8_t> InflateWithZlib(const uint8_t* data, size_t size, size_t expected) {
    std::vector<uint8_t> out(expected + 1);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return {};
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::vector<uint8_t>{};
}

} // namespace

// The two forms the engine writes, checked byte for byte against streams framed here from the field order
// alone, so that a framing fault made alike in writer and reader cannot pass. Uncompressed: magic, then
// class count, entries and body as one run of blocks numbered from 0, the short tail plain. Compressed:
// magic and body length plain; the class table fills block 0 (zero padded); the body's blocks run on from
// 1, and that whole is raw deflate.
TEST(MetaStream, WrittenFormsByteForByte) {
    const MetaStreamCipherParams& p = GetArchiveBlockCipherSettings().mStreamParams[2];
    std::vector<uint8_t> body;
    for (uint32_t i = 0; i < 3 * p.mBlockSize + 5; ++i)
        body.push_back(uint8_t(i * 7 + 1));
    std::vector<uint8_t> table;
    PutU32(table, 1);
    PutU32(table, 0x55667788); // the symbol, low word first
    PutU32(table, 0x11223344);
    PutU32(table, 0xA1B2C3D4); // its layout checksum
    const auto write = [&](Format f) {
        std::vector<uint8_t> bytes;
        MetaStream s;
        EXPECT_TRUE(cvtest::OpenWrite(s, bytes, f));
        s.AddVersionInfo(0x1122334455667788ull, 0xA1B2C3D4);
        s.WriteData(body.data(), body.size());
        EXPECT_TRUE(s.Close());
        return bytes;
    };

    std::vector<uint8_t> content = table;
    content.insert(content.end(), body.begin(), body.end());
    EXPECT_EQ(write(Format::Enciphered), LegacyStream(MetaStream::kMagicEnciphered, content, &p));

    const std::vector<uint8_t> packed = write(Format::EncipheredCompressed);
    std::vector<uint8_t> head;
    PutU32(head, MetaStream::kMagicEncipheredCompressed);
    PutU32(head, uint32_t(body.size()));
    std::vector<uint8_t> padded = table;
    padded.resize(p.mBlockSize, 0);
    const std::vector<uint8_t> headerBlock = TransformBlocks(padded, 0, p);
    head.insert(head.end(), headerBlock.begin(), headerBlock.end());
    ASSERT_GT(packed.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), packed.begin()));
    EXPECT_EQ(InflateWithZlib(packed.data() + head.size(), packed.size() - head.size(), body.size()),
              TransformBlocks(body, 1, p));
}

// Older magics: header version 1 and 2 name their classes (resolved through normalisation; an unknown
// name keeps the stream open with flag 0x8 clear) and use their own cipher parameter sets, plain blocks
// included.
TEST(MetaStream, LegacyMagics) {
    const ArchiveBlockCipherSettings& cs = GetArchiveBlockCipherSettings();
    struct Case {
        uint32_t magic;
        int version;
        const MetaStreamCipherParams* params;
    };
    const Case cases[] = {
        {MetaStream::kMagicNIBM, 1, nullptr},
        {MetaStream::kMagicSEBM, 1, &cs.mStreamParams[0]},
        {MetaStream::kMagicV2a, 2, &cs.mStreamParams[1]},
        {MetaStream::kMagicV2c, 2, &cs.mStreamParams[1]},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> content;
        PutU32(content, 1);
        const std::string name = "class NoSuchLegacyType";
        PutU32(content, uint32_t(name.size()));
        content.insert(content.end(), name.begin(), name.end());
        PutU32(content, 0x1234);
        // Long enough to pass the plain blocks of every set (block numbers multiple of the inversion period).
        for (uint32_t i = 0; i < 4000; ++i)
            PutU32(content, i * 7919u);
        content.push_back(0xEE);
        std::vector<uint8_t> bytes = LegacyStream(c.magic, content, c.params);
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes)) << std::hex << c.magic;
        EXPECT_EQ(r.GetHeaderVersion(), c.version);
        EXPECT_EQ(r.IsEnciphered(), c.params != nullptr);
        EXPECT_FALSE(r.GetFlags() & MetaStream::eStreamFlag_LayoutsMatch);
        ASSERT_EQ(r.GetClassTable().size(), 1u);
        EXPECT_EQ(r.GetClassTable()[0].mLayoutChecksum, 0x1234u);
        bool same = true;
        for (uint32_t i = 0; i < 4000; ++i) {
            uint32_t v = 0;
            r.Serialize(v);
            same = same && v == i * 7919u;
        }
        uint8_t tail = 0;
        r.Serialize(tail);
        EXPECT_TRUE(same) << std::hex << c.magic;
        EXPECT_EQ(tail, 0xEE);
        EXPECT_FALSE(r.HasError());
    }

    // A platform spelling resolves through normalisation to the registered type: all classes match.
    RegisterMetaClassDescriptions();
    std::vector<uint8_t> content;
    PutU32(content, 2);
    for (const char* name : {"unsigned int", "class String"}) {
        PutU32(content, uint32_t(std::strlen(name)));
        content.insert(content.end(), name, name + std::strlen(name));
        MetaClassDescription* d = std::strcmp(name, "class String") == 0
                                      ? GetMetaClassDescription<String>()
                                      : GetMetaClassDescription<uint32_t>();
        PutU32(content, d->GetVersionInfo()->mVersionCrc);
    }
    std::vector<uint8_t> bytes = LegacyStream(MetaStream::kMagicNIBM, content, nullptr);
    MetaStream r;
    ASSERT_TRUE(cvtest::OpenRead(r, bytes));
    EXPECT_TRUE(r.GetFlags() & MetaStream::eStreamFlag_LayoutsMatch);
    EXPECT_EQ(r.GetClassTable()[0].mTypeSymbol,
              GetMetaClassDescription<uint32_t>()->GetTypeSymbol().GetCRC());
}

// An enciphered reader cannot seek, but skipping forward keeps it aligned with what follows.
TEST(MetaStream, SeekAndSkip) {
    for (Format f : {Format::Enciphered, Format::Plain}) {
        std::vector<uint8_t> bytes;
        {
            MetaStream w;
            ASSERT_TRUE(cvtest::OpenWrite(w, bytes, f));
            for (uint32_t i = 0; i < 200; ++i)
                w.Serialize(i);
            ASSERT_TRUE(w.Close());
        }
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        EXPECT_EQ(r.Seek(8), f == Format::Plain) << cvtest::FormatName(f);
        if (f == Format::Plain)
            r.Seek(8); // back to the first value
        r.SkipBytes(4 * 150);
        uint32_t v = 0;
        r.Serialize(v);
        EXPECT_EQ(v, 150u) << cvtest::FormatName(f);
        r.SkipBytes(4 * 100); // past the end
        EXPECT_TRUE(r.HasError()) << cvtest::FormatName(f);
    }
}

namespace {

// A file that holds its bytes but does not show them: the stream reads it through Read, as it reads
// files on disk.
class HiddenMemoryFile final : public MetaStreamFile {
public:
    explicit HiddenMemoryFile(std::vector<uint8_t>& bytes) : mFile("hidden.bin", &bytes) {}
    uint64_t Read(void* dst, uint64_t count) override { return mFile.Read(dst, count); }
    uint64_t Write(const void* src, uint64_t count) override { return mFile.Write(src, count); }
    bool Seek(uint64_t position) override { return mFile.Seek(position); }
    uint64_t GetPosition() const override { return mFile.GetPosition(); }
    uint64_t GetSize() const override { return mFile.GetSize(); }
    const std::string& GetName() const override { return mFile.GetName(); }

private:
    MetaStreamMemoryFile mFile;
};

} // namespace

// Texts and values read in place from memory give what the same bytes give through a file, for the
// engine's String as for std::string: a text ends at its first zero byte but takes its whole length, a
// length of 0 keeps the text, a length past the end fails leaving the text as it was, and the values
// after a text stay aligned. Texts of each width class are searched for their zero in their own way
// (bytes, two short words, two long words, a word run), so each has a zero at its head and at its tail.
// A text is read into an empty one, a short one and one longer than any case (overwritten in place), so
// no byte of what was there before may show.
TEST(MetaStream, InPlaceReadsMatchFileReads) {
    struct Case {
        std::vector<uint8_t> textBytes; // after the u32 length
        uint32_t length;
        const char* expected;
        bool fails;
    };
    const char* const kKept = nullptr; // the text as it was
    const Case cases[] = {
        {{'a', 'b', 'c'}, 3, "abc", false},
        {{'a', 'b', 0, 'c', 'd'}, 5, "ab", false},
        {{0, 'x'}, 2, "", false},
        {{}, 0, kKept, false},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g'}, 7, "abcdefg", false},
        {{'a', 'b', 'c', 'd', 'e', 'f', 0}, 7, "abcdef", false},
        {{'a', 0, 'c', 'd', 'e', 'f', 'g'}, 7, "a", false},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'}, 11, "abcdefghijk", false},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0}, 11, "abcdefghij", false},
        {{'a', 'b', 'c', 0, 'e', 'f', 'g', 'h', 'i', 'j', 'k'}, 11, "abc", false},
        {{'s', 'i', 'x', 't', 'e', 'e', 'n', ' ', 'b', 'y', 't', 'e', 's', '!', '!', 0},
         16,
         "sixteen bytes!!",
         false},
        {{'l', 'o', 'n', 'g', 'e', 'r', ' ', 't', 'e', 'x', 't', 0, 'z', 'z', 'z', 'z', 'z'},
         17,
         "longer text",
         false},
        {{'s', 'e', 'v', 'e', 'n', 't', 'e', 'e', 'n', ' ', 'b', 'y', 't', 'e', 's', '!', '!'},
         17,
         "seventeen bytes!!",
         false},
        {{'a', 'b'}, 9, kKept, true},
        {{'a', 'b'}, 3, kKept, true},
        {{'a', 'b'}, 0xFFFFFFFFu, kKept, true},
        {{'a', 'b'}, 0x80000000u, kKept, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        PutU32(bytes, MetaStream::kMagicERTM);
        PutU32(bytes, 0);
        PutU32(bytes, c.length);
        bytes.insert(bytes.end(), c.textBytes.begin(), c.textBytes.end());
        if (!c.fails)
            PutU32(bytes, 0xCAFEF00D);
        const char* const before[] = {"", "kept", "a text longer than any case, in a heap buffer"};
        for (const bool inMemory : {true, false}) {
            for (const bool engineString : {true, false}) {
                for (const char* initial : before) {
                    const std::string where =
                        std::to_string(c.length) + (inMemory ? " in memory" : " through the file") +
                        (engineString ? ", String" : ", std::string") + " into \"" + initial + "\"";
                    MetaStream r;
                    ASSERT_TRUE(inMemory ? cvtest::OpenRead(r, bytes)
                                         : r.OpenOwnedFile(std::make_unique<HiddenMemoryFile>(bytes),
                                                           MetaStream::eMetaStream_Read));
                    std::string text = initial;
                    if (engineString) {
                        String engineText = initial;
                        r.SerializeString(engineText);
                        text = engineText.StdString();
                    } else {
                        r.SerializeStdString(text);
                    }
                    uint32_t after = 0;
                    r.Serialize(after);
                    EXPECT_EQ(text, c.expected ? c.expected : initial) << where;
                    EXPECT_EQ(r.HasError(), c.fails) << where;
                    EXPECT_EQ(after, c.fails ? 0u : 0xCAFEF00Du) << where;
                    if (!c.fails) {
                        EXPECT_EQ(r.GetRemaining(), 0u) << where;
                    }
                }
            }
        }
    }
}

// A length field cut short fails in memory and through the file, the text kept.
TEST(MetaStream, TruncatedTextLengthFails) {
    for (size_t lengthBytes = 0; lengthBytes < 4; ++lengthBytes) {
        std::vector<uint8_t> bytes;
        PutU32(bytes, MetaStream::kMagicERTM);
        PutU32(bytes, 0);
        for (size_t i = 0; i < lengthBytes; ++i)
            bytes.push_back(1);
        for (const bool inMemory : {true, false}) {
            MetaStream r;
            ASSERT_TRUE(inMemory ? cvtest::OpenRead(r, bytes)
                                 : r.OpenOwnedFile(std::make_unique<HiddenMemoryFile>(bytes),
                                                   MetaStream::eMetaStream_Read));
            String text = "kept";
            r.SerializeString(text);
            EXPECT_TRUE(r.HasError()) << lengthBytes << (inMemory ? " in memory" : " through the file");
            EXPECT_EQ(text, "kept") << lengthBytes << (inMemory ? " in memory" : " through the file");
        }
    }
}

// A run of floats (a vector) reads in one piece from memory and float by float through a file; a run cut
// short fails either way, with the floats that were there and zero for the rest.
TEST(MetaStream, FloatRunsReadWholeOrFail) {
    struct Case {
        int present; // floats stored of the three read
        bool fails;
    };
    const Case cases[] = {{3, false}, {2, true}, {0, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        PutU32(bytes, MetaStream::kMagicERTM);
        PutU32(bytes, 0);
        const float stored[3] = {1.5f, -2.25f, 1e30f};
        for (int i = 0; i < c.present; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &stored[i], sizeof bits);
            PutU32(bytes, bits);
        }
        for (const bool inMemory : {true, false}) {
            MetaStream r;
            ASSERT_TRUE(inMemory ? cvtest::OpenRead(r, bytes)
                                 : r.OpenOwnedFile(std::make_unique<HiddenMemoryFile>(bytes),
                                                   MetaStream::eMetaStream_Read));
            float values[3] = {7, 7, 7};
            r.SerializeFloats(values, 3);
            EXPECT_EQ(r.HasError(), c.fails) << c.present << (inMemory ? " in memory" : " through the file");
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(values[i], i < c.present ? stored[i] : 0.0f) << c.present << " float " << i;
        }
    }
}

// A caller's file read in place stands, once the stream is closed, where the stream stopped reading.
TEST(MetaStream, CallerFileStandsWhereReadingStopped) {
    std::vector<uint8_t> bytes = WriteRecord(Sample(3), Format::Plain);
    bytes.push_back(0x77); // what follows the stream in the caller's file
    MetaStreamMemoryFile file("test.bin", &bytes);
    MetaStream r;
    ASSERT_TRUE(r.OpenFromFile(&file, MetaStream::eMetaStream_Read));
    StreamRecord out;
    SerializeRecord(r, out);
    EXPECT_FALSE(r.HasError());
    const uint64_t stopped = r.GetPosition();
    EXPECT_EQ(stopped, bytes.size() - 1);
    r.Close();
    EXPECT_EQ(file.GetPosition(), stopped);
}

// A compressed stream declaring a body larger than its packed bytes could ever inflate to is refused
// before anything is allocated for it.
TEST(MetaStream, ImpossibleBodyLengthIsNeverAllocated) {
    std::vector<uint8_t> bytes = WriteRecord(Sample(10), Format::PlainCompressed);
    const uint32_t declared = 8u << 20; // far beyond what a few hundred packed bytes give
    ASSERT_LT(uint64_t(bytes.size()) * MetaStream::kMaxInflateRatio, declared);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = uint8_t(declared >> (8 * i));
    GlobalHeap::SetRefusalThresholdForTest(1u << 20);
    const uint64_t refusedBefore = GlobalHeap::GetRefusalCountForTest();
    StreamRecord out;
    EXPECT_FALSE(ReadRecord(bytes, out));
    EXPECT_EQ(GlobalHeap::GetRefusalCountForTest(), refusedBefore);
    GlobalHeap::SetRefusalThresholdForTest(0);
}

// The body is inflated into a buffer of the declared length that is never cleared first: a declared
// length the packed bytes do not fill exactly fails, so no byte of the body is ever left unwritten.
TEST(MetaStream, DeclaredBodyLengthMustBeFilledExactly) {
    const std::vector<uint8_t> good = WriteRecord(Sample(10), Format::PlainCompressed);
    const uint32_t actual = LoadLE32(good.data() + 4);
    struct Case {
        int64_t delta;
        bool reads;
    };
    const Case cases[] = {{0, true}, {1, false}, {64, false}, {-1, false}, {-int64_t(actual), false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        const uint32_t declared = static_cast<uint32_t>(int64_t(actual) + c.delta);
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = uint8_t(declared >> (8 * i));
        StreamRecord out;
        EXPECT_EQ(ReadRecord(bytes, out), c.reads) << "declared " << declared << " of " << actual;
    }
}

// A reader sets how far a compressed body may inflate: a stream that declares more fails to open with one
// console error and allocates nothing for its body (here about 1.2 MB, under a heap that refuses 1 MB);
// a declared length at the limit reads. The limit stays with the stream across opens.
TEST(MetaStream, ReaderBoundsTheInflatedBody) {
    std::vector<uint8_t> bytes = WriteRecord(Sample(300000), Format::PlainCompressed);
    const uint32_t declared = U32At(bytes, 4);
    ASSERT_GT(declared, 1200000u);
    struct Case {
        uint64_t limit;
        bool opens;
    };
    const Case cases[] = {{declared - 1u, false},
                          {1u << 20, false},
                          {0, false},
                          {declared, true},
                          {uint64_t(declared) * 3, true}};
    for (const Case& c : cases) {
        MetaStream s;
        s.SetMaxBodyBytes(c.limit);
        const uint64_t mark = ConsoleBase::Get().GetTotalLines();
        GlobalHeap::SetRefusalThresholdForTest(c.opens ? 0 : 1u << 20);
        const uint64_t refusedBefore = GlobalHeap::GetRefusalCountForTest();
        EXPECT_EQ(cvtest::OpenRead(s, bytes), c.opens) << c.limit;
        EXPECT_EQ(GlobalHeap::GetRefusalCountForTest(), refusedBefore) << c.limit;
        GlobalHeap::SetRefusalThresholdForTest(0);
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), c.opens ? 0u : 1u) << c.limit;
        if (c.opens) {
            StreamRecord out;
            SerializeRecord(s, out);
            EXPECT_FALSE(s.HasError());
            EXPECT_EQ(out, Sample(300000));
        }
        s.Close();
        EXPECT_EQ(s.GetMaxBodyBytes(), c.limit) << "kept across a close";
    }
    // Uncompressed streams are bounded by their own bytes: the limit does not apply to them.
    std::vector<uint8_t> plain = WriteRecord(Sample(300000), Format::Plain);
    MetaStream s;
    s.SetMaxBodyBytes(16);
    EXPECT_TRUE(cvtest::OpenRead(s, plain));
}

// A file the stream owns is read from the start offset wherever the file stood, 0 included (an image
// stream at the very start of a save whose trailer was read last); a caller's file is read from where the
// caller left it.
TEST(MetaStream, OwnedFileReadsFromTheOffsetWhereverItStood) {
    std::vector<uint8_t> bytes = WriteRecord(Sample(3), Format::Plain);
    for (const uint64_t offset : {uint64_t(0), uint64_t(5)}) {
        std::vector<uint8_t> file(offset, 0x5A);
        file.insert(file.end(), bytes.begin(), bytes.end());
        auto owned = cvtest::SharedBytesFile(file);
        ASSERT_TRUE(owned->Seek(file.size() - 3));
        MetaStream s;
        ASSERT_TRUE(s.OpenOwnedFile(std::move(owned), MetaStream::eMetaStream_Read, offset)) << offset;
        StreamRecord out;
        SerializeRecord(s, out);
        EXPECT_FALSE(s.HasError()) << offset;
        EXPECT_EQ(out, Sample(3)) << offset;
    }
    std::vector<uint8_t> file(7, 0x5A);
    file.insert(file.end(), bytes.begin(), bytes.end());
    MetaStreamMemoryFile caller("test.bin", &file);
    ASSERT_TRUE(caller.Seek(7));
    MetaStream s;
    ASSERT_TRUE(s.OpenFromFile(&caller, MetaStream::eMetaStream_Read));
    StreamRecord out;
    SerializeRecord(s, out);
    EXPECT_FALSE(s.HasError()) << "read from where the caller left the file";
    EXPECT_EQ(out, Sample(3));
}

// However a stream fails (the reader's own verdict, a read past the end, a damaged block, nesting too deep),
// it holds no bytes in place from then on, also once moved back: nothing more is read, and it stands where
// it failed.
TEST(MetaStream, FailedStreamHoldsNoBytesInPlace) {
    std::vector<uint8_t> bytes;
    PutU32(bytes, MetaStream::kMagicERTM);
    PutU32(bytes, 0);
    for (uint32_t i = 0; i < 10; ++i)
        PutU32(bytes, 0x01010101u * (i + 1));
    PutU32(bytes, 8); // a text of 8 bytes
    for (int i = 0; i < 16; ++i)
        bytes.push_back('a' + i);
    struct Case {
        const char* name;
        void (*fail)(MetaStream&);
        uint64_t stands; // where the stream stands once failed
    };
    const Case cases[] = {
        {"the reader's verdict", [](MetaStream& s) { s.SetError(); }, 12},
        {"a read past the end",
         [](MetaStream& s) {
             s.Seek(64);
             uint64_t v = 7;
             s.Serialize(v); // 4 of its 8 bytes are there
         },
         68},
        {"a block longer than the stream", [](MetaStream& s) { s.BeginBlock(); }, 16},
        {"nesting too deep",
         [](MetaStream& s) {
             for (uint32_t i = 0; i <= MetaStream::kMaxObjectDepth; ++i)
                 s.EnterObject();
         },
         12},
    };
    RegisterMetaClassDescriptions();
    for (const Case& c : cases) {
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        uint32_t first = 0;
        r.Serialize(first);
        ASSERT_EQ(first, 0x01010101u);
        ASSERT_EQ(r.BytesInPlace(), 56u);
        c.fail(r);
        EXPECT_TRUE(r.HasError()) << c.name;
        EXPECT_EQ(r.GetPosition(), c.stands) << c.name;
        for (const uint64_t back : {uint64_t(0), uint64_t(8), uint64_t(48)}) {
            if (back != 0) {
                EXPECT_TRUE(r.Seek(back)) << c.name << ", back to " << back;
            }
            EXPECT_EQ(r.BytesInPlace(), 0u) << c.name << ", back to " << back;
            EXPECT_EQ(r.TakeBytes(1), nullptr) << c.name << ", back to " << back;
            uint32_t length = 5;
            EXPECT_EQ(r.TakeSizedBytes(length), nullptr) << c.name << ", back to " << back;
            uint32_t v = 9;
            r.Serialize(v);
            EXPECT_EQ(v, 0u) << c.name << ", back to " << back;
            float floats[2] = {1, 1};
            r.SerializeFloats(floats, 2);
            EXPECT_EQ(floats[1], 0.0f) << c.name << ", back to " << back;
            String text = "kept";
            r.SerializeString(text);
            EXPECT_EQ(text, "kept") << c.name << ", back to " << back;
            EXPECT_FALSE(PerformMetaSerialize(r, &text, GetMetaClassDescription<String>()))
                << c.name << ", back to " << back;
            EXPECT_EQ(text, "kept") << c.name << ", back to " << back;
            EXPECT_TRUE(r.HasError()) << c.name << ", back to " << back;
        }
        EXPECT_FALSE(r.Seek(200)) << c.name << ": still no further than the stream's end";
    }
}
