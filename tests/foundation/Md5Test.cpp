// MD5: the published test suite, padding edges, piecewise feeding, the cleared context and the bit-count
// carry.
#include "foundation/Md5.h"
#include "foundation/String.h"
#include "tests/foundation/StringPrinting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {
String DigestInPieces(const std::vector<uint8_t>& data, const std::vector<size_t>& pieces) {
    Md5Context context;
    Md5Init(&context);
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
        const size_t n = std::min(pieces[i % pieces.size()], data.size() - at);
        Md5Update(&context, data.data() + at, n);
        at += n;
    }
    uint8_t digest[kMd5DigestBytes];
    Md5Final(digest, &context);
    return BytesToHexString(digest, sizeof(digest));
}
} // namespace

// The test suite of RFC 1321: a wrong constant, shift, word order or padding changes every digest.
TEST(Md5, PublishedSuite) {
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Md5HexDigest(c.text, std::strlen(c.text)), c.digest) << '"' << c.text << '"';
}

// Block boundaries: the buffered tail, a piece that completes a block and whole blocks fed straight
// from the caller must all add up to the digest of one call, whatever the piece sizes.
TEST(Md5, PiecesGiveTheSameDigest) {
    std::vector<uint8_t> data(5000);
    std::mt19937 random(1321);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    const String whole = Md5HexDigest(data.data(), data.size());
    const std::vector<std::vector<size_t>> pieceRuns = {{1}, {63}, {64}, {65}, {512}, {55, 1, 8, 200}};
    for (const auto& pieces : pieceRuns)
        EXPECT_EQ(DigestInPieces(data, pieces), whole) << "first piece " << pieces[0];
    std::uniform_int_distribution<size_t> size(0, 300);
    for (int run = 0; run < 20; ++run) {
        std::vector<size_t> pieces(37);
        for (size_t& n : pieces)
            n = size(random);
        pieces.push_back(1); // at least one non-empty piece per cycle; the empty ones must change nothing
        EXPECT_EQ(DigestInPieces(data, pieces), whole) << "random run " << run;
    }
}

// Lengths around the padding limit: up to 55 bytes the 0x80 byte and the bit count share the last block,
// from 56 on they need one more. Known digests, since a padding fault gives the same wrong digest
// whether the bytes come in pieces or at once.
TEST(Md5, PaddingEdges) {
    struct Case {
        size_t length; // of a run of 'a'
        const char* digest;
    };
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"},  {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},  {65, "c743a45e0d2e6a95cb859adae0248435"},
        {119, "8a7bd0732ed6a28ce75f6dabc90e1613"}, {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> run(c.length, 'a');
        EXPECT_EQ(Md5HexDigest(run.data(), run.size()), c.digest) << c.length;
        EXPECT_EQ(DigestInPieces(run, {1}), c.digest) << c.length << " in single bytes";
    }
}

// The final call leaves no trace of the message: every byte of the context is 0.
TEST(Md5, FinalClearsTheContext) {
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, "secret text", 11);
    uint8_t digest[kMd5DigestBytes];
    Md5Final(digest, &context);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&context);
    for (size_t i = 0; i < sizeof(context); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    // Ready again after a fresh start.
    Md5Init(&context);
    Md5Update(&context, "abc", 3);
    Md5Final(digest, &context);
    EXPECT_EQ(BytesToHexString(digest, sizeof(digest)), "900150983cd24fb0d6963f7d28e17f72");
}

// The bit count is 64 bits wide: past 512 MB of input the low word carries into the high word.
TEST(Md5, BitCountCarries) {
    Md5Context context{};
    Md5Init(&context);
    context.mCount[0] = 0xFFFFFFF8u; // one byte short of 2^29 bytes: 63 bytes wait in the buffer
    Md5Update(&context, "x", 1);
    EXPECT_EQ(context.mCount[0], 0u);
    EXPECT_EQ(context.mCount[1], 1u);
    // Null or empty input changes nothing.
    Md5Update(&context, nullptr, 5);
    Md5Update(&context, "y", 0);
    EXPECT_EQ(context.mCount[0], 0u);
    EXPECT_EQ(context.mCount[1], 1u);
}
