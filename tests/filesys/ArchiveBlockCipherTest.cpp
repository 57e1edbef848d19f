// Block cipher: published test vectors through the standard block form, buffer routines and settings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filesys/ArchiveBlockCipher.h"
#include "filesys/ArchiveBlockCipherTables.h"

namespace {

std::vector<uint8_t> Bytes(uint64_t v) {
    std::vector<uint8_t> b(8);
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(v >> (56 - 8 * i));
    return b;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 37 + (i >> 3));
    return b;
}

} // namespace

// The initial tables are pi's fraction: a wrong digit generator shows in the first and last words.
TEST(ArchiveBlockCipher, InitialTablesArePiDigits) {
    const uint32_t* t = GetArchiveBlockCipherInitialTables();
    EXPECT_EQ(t[0], 0x243F6A88u);
    EXPECT_EQ(t[1], 0x85A308D3u);
    EXPECT_EQ(t[17], 0x8979FB1Bu);
    EXPECT_EQ(t[18], 0xD1310BA6u);
    // The first word of each later substitution table, and the word before the second.
    EXPECT_EQ(t[18 + 255], 0x6E85076Au);
    EXPECT_EQ(t[18 + 256], 0x4B7A70E9u);
    EXPECT_EQ(t[18 + 512], 0xE93D5A68u);
    EXPECT_EQ(t[18 + 768], 0x3A39CE37u);
    EXPECT_EQ(t[kArchiveBlockCipherTableWords - 1], 0x3AC372E6u);
}

// The standard key schedule and block functions: binary 8-byte keys (zero bytes included) and the
// published text-key vectors, halves passed as 32-bit values.
TEST(ArchiveBlockCipher, PublishedVectors) {
    struct Case {
        uint64_t key, plain, cipher;
    };
    const Case cases[] = {
        {0x0000000000000000ull, 0x0000000000000000ull, 0x4EF997456198DD78ull},
        {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0x51866FD5B85ECB8Aull},
        {0x3000000000000000ull, 0x1000000000000001ull, 0x7D856F9A613063F2ull},
        {0x1111111111111111ull, 0x1111111111111111ull, 0x2466DD878B963C9Dull},
        {0x0123456789ABCDEFull, 0x1111111111111111ull, 0x61F9C3802281B096ull},
        {0x1111111111111111ull, 0x0123456789ABCDEFull, 0x7D0CC630AFDA1EC7ull},
        {0xFEDCBA9876543210ull, 0x0123456789ABCDEFull, 0x0ACEAB0FC6A0A28Dull},
        {0x7CA110454A1A6E57ull, 0x01A1D6D039776742ull, 0x59C68245EB05282Bull},
    };
    ArchiveBlockCipher c;
    for (const Case& k : cases) {
        const std::vector<uint8_t> key = Bytes(k.key);
        c.SetKeyBytes(key.data(), key.size());
        uint32_t l = uint32_t(k.plain >> 32), r = uint32_t(k.plain);
        c.EncipherBlock(l, r);
        EXPECT_EQ((uint64_t(l) << 32) | r, k.cipher) << std::hex << k.key;
        c.DecipherBlock(l, r);
        EXPECT_EQ((uint64_t(l) << 32) | r, k.plain) << std::hex << k.key;
    }

    struct TextCase {
        const char* key;
        uint32_t l, r, cl, cr;
    };
    const TextCase texts[] = {
        {"TESTKEY", 1, 2, 0xDF333FD2u, 0x30A71BB4u},
        {"abcdefghijklmnopqrstuvwxyz", 0x424C4F57u, 0x46495348u, 0x324ED0FEu, 0xF413A203u},
    };
    for (const TextCase& t : texts) {
        c.SetKeyBytes(reinterpret_cast<const uint8_t*>(t.key), std::strlen(t.key));
        uint32_t l = t.l, r = t.r;
        c.EncipherBlock(l, r);
        EXPECT_EQ(l, t.cl) << t.key;
        EXPECT_EQ(r, t.cr) << t.key;
    }
}

// The buffer routines use the engine's own subkey order: a buffer enciphered by them must not equal
// the published block function's output on the same little-endian halves.
TEST(ArchiveBlockCipher, BufferRoutinesDifferFromPublishedOrder) {
    ArchiveBlockCipher c;
    c.SetKey();
    std::vector<uint8_t> buf = Pattern(8, 5);
    uint32_t l = buf[0] | buf[1] << 8 | buf[2] << 16 | uint32_t(buf[3]) << 24;
    uint32_t r = buf[4] | buf[5] << 8 | buf[6] << 16 | uint32_t(buf[7]) << 24;
    c.EncipherBlock(l, r);
    c.Encrypt(buf.data(), buf.size());
    const uint32_t bl = buf[0] | buf[1] << 8 | buf[2] << 16 | uint32_t(buf[3]) << 24;
    const uint32_t br = buf[4] | buf[5] << 8 | buf[6] << 16 | uint32_t(buf[7]) << 24;
    EXPECT_FALSE(bl == l && br == r);
}

// Lengths that are not whole blocks leave the buffer untouched; whole blocks round-trip.
TEST(ArchiveBlockCipher, BufferLengths) {
    ArchiveBlockCipher c;
    c.SetKey();
    struct Case {
        size_t length;
        bool changes;
    };
    const Case cases[] = {{0, false}, {7, false},  {12, false}, {8, true},
                          {16, true}, {512, true}, {4104, true}};
    for (const Case& k : cases) {
        const std::vector<uint8_t> orig = Pattern(k.length, uint8_t(k.length));
        std::vector<uint8_t> buf = orig;
        c.Encrypt(buf.data(), buf.size());
        EXPECT_EQ(buf != orig, k.changes) << k.length;
        c.Decrypt(buf.data(), buf.size());
        EXPECT_EQ(buf, orig) << k.length;
    }
}

// Electronic codebook: equal blocks encipher alike wherever they stand.
TEST(ArchiveBlockCipher, EqualBlocksEncipherAlike) {
    ArchiveBlockCipher c;
    c.SetKey();
    std::vector<uint8_t> buf(24, 0xA5);
    c.Encrypt(buf.data(), buf.size());
    EXPECT_EQ(std::memcmp(buf.data(), buf.data() + 8, 8), 0);
    EXPECT_EQ(std::memcmp(buf.data(), buf.data() + 16, 8), 0);
}

// An empty key text adds nothing to the default key; a non-empty one changes the state.
TEST(ArchiveBlockCipher, KeyTextOnTopOfDefaultKey) {
    ArchiveBlockCipher a, b, d;
    a.SetKey();
    b.SetKey("");
    d.SetKey("extra");
    const std::vector<uint8_t> orig = Pattern(64, 9);
    std::vector<uint8_t> x = orig, y = orig, z = orig;
    a.Encrypt(x.data(), x.size());
    b.Encrypt(y.data(), y.size());
    d.Encrypt(z.data(), z.size());
    EXPECT_EQ(x, y);
    EXPECT_NE(x, z);
}

// Settings are validated as a whole; an accepted replacement changes the cipher, and reset restores it.
TEST(ArchiveBlockCipher, SettingsValidation) {
    const ArchiveBlockCipherSettings& def = GetDefaultArchiveBlockCipherSettings();
    struct Case {
        const char* what;
        void (*mutate)(ArchiveBlockCipherSettings&);
        bool accepted;
    };
    const Case cases[] = {
        {"identity order",
         [](ArchiveBlockCipherSettings& s) {
             for (uint8_t i = 0; i < 18; ++i)
                 s.mSubkeyOrder[i] = i;
         },
         false},
        {"repeated subkey", [](ArchiveBlockCipherSettings& s) { s.mSubkeyOrder[1] = s.mSubkeyOrder[0]; },
         false},
        {"out of range subkey", [](ArchiveBlockCipherSettings& s) { s.mSubkeyOrder[0] = 18; }, false},
        {"zero key byte", [](ArchiveBlockCipherSettings& s) { s.mKey[10] = 0; }, false},
        {"block size not whole blocks",
         [](ArchiveBlockCipherSettings& s) { s.mStreamParams[0].mBlockSize = 60; }, false},
        {"block size above buffer",
         [](ArchiveBlockCipherSettings& s) { s.mStreamParams[1].mBlockSize = 520; }, false},
        {"written set leaves plain blocks",
         [](ArchiveBlockCipherSettings& s) {
             s.mStreamParams[2].mInversionPeriod = 3;
             s.mStreamParams[2].mCipherPeriod = 2;
         },
         false},
        {"zero period", [](ArchiveBlockCipherSettings& s) { s.mStreamParams[0].mCipherPeriod = 0; }, false},
        {"other key", [](ArchiveBlockCipherSettings& s) { s.mKey[0] = 'X'; }, true},
        {"swapped order",
         [](ArchiveBlockCipherSettings& s) { std::swap(s.mSubkeyOrder[2], s.mSubkeyOrder[3]); }, true},
    };
    const std::vector<uint8_t> orig = Pattern(16, 3);
    std::vector<uint8_t> before = orig;
    {
        ArchiveBlockCipher c;
        c.SetKey();
        c.Encrypt(before.data(), before.size());
    }
    for (const Case& k : cases) {
        ArchiveBlockCipherSettings s = def;
        k.mutate(s);
        EXPECT_EQ(SetArchiveBlockCipherSettings(s), k.accepted) << k.what;
        ArchiveBlockCipher c;
        c.SetKey();
        std::vector<uint8_t> buf = orig;
        c.Encrypt(buf.data(), buf.size());
        EXPECT_EQ(buf != before, k.accepted) << k.what;
        ResetArchiveBlockCipherSettings();
    }
}

// The default key's tables are made once and handed to every later cipher: each one, before and after
// the settings change and are reset, enciphers as a cipher keyed from the key's own bytes does.
TEST(ArchiveBlockCipher, DefaultKeyAgainGivesTheSameTables) {
    const auto keyedFromBytes = [](const ArchiveBlockCipherSettings& s) {
        ArchiveBlockCipher c;
        c.SetKeyBytes(s.mKey, ArchiveBlockCipherSettings::kKeyLength);
        return c;
    };
    const auto enciphered = [](const ArchiveBlockCipher& c) {
        std::vector<uint8_t> buf = Pattern(4104, 21);
        c.Encrypt(buf.data(), buf.size());
        return buf;
    };
    const std::vector<uint8_t> expected = enciphered(keyedFromBytes(GetDefaultArchiveBlockCipherSettings()));
    for (int again = 0; again < 2; ++again) {
        ArchiveBlockCipher c;
        c.SetKey();
        EXPECT_EQ(enciphered(c), expected) << again;
    }
    ArchiveBlockCipherSettings other = GetDefaultArchiveBlockCipherSettings();
    other.mKey[54] = 'Q';
    std::swap(other.mSubkeyOrder[0], other.mSubkeyOrder[1]);
    ASSERT_TRUE(SetArchiveBlockCipherSettings(other));
    ArchiveBlockCipher changed;
    changed.SetKey();
    EXPECT_EQ(enciphered(changed), enciphered(keyedFromBytes(other)));
    EXPECT_NE(enciphered(changed), expected);
    ResetArchiveBlockCipherSettings();
    ArchiveBlockCipher reset;
    reset.SetKey();
    EXPECT_EQ(enciphered(reset), expected);
}
