// 64-bit block cipher of archives and enciphered streams: key schedule, blocks and buffers.
#include "filesys/ArchiveBlockCipher.h"

#include <cstring>

#include "filesys/ArchiveBlockCipherTables.h"
#include "foundation/ByteOrder.h"
#include "foundation/Console.h"
#include "foundation/CriticalSection.h"

namespace {

// Checks and holds the process-wide cipher settings, and turns key bytes into the tables that
// transform blocks and buffers. The steps follow Blowfish: ResetTables loads the starting tables,
// MixKey folds key bytes in by running the cipher on its own tables, and RunRounds does the rounds
// for single blocks and buffers alike. Single blocks take the subkeys in natural order, buffers in
// the settings' order copied at keying. An object already keyed is therefore unaffected by new
// settings until it is keyed again.
ArchiveBlockCipherSettings MakeDefaultSettings() {
    static constexpr char kKey[] = "cvengine shared data key; every reader and writer: same";
    static_assert(sizeof(kKey) == ArchiveBlockCipherSettings::kKeyLength + 1, "the key is 55 bytes");
    ArchiveBlockCipherSettings s{};
    std::memcpy(s.mKey, kKey, sizeof(kKey));
    static constexpr uint8_t kOrder[18] = {3, 0, 14, 9, 17, 5, 11, 1, 7, 15, 2, 12, 6, 16, 10, 4, 13, 8};
    std::memcpy(s.mSubkeyOrder, kOrder, sizeof(kOrder));
    // First and second sets are only read (older streams); the third is what every stream is written with:
    // its inversion period is a multiple of its cipher period, so no block stays plain.
    s.mStreamParams[0] = {64, 64, 100};
    s.mStreamParams[1] = {128, 32, 80};
    s.mStreamParams[2] = {128, 16, 64};
    return s;
}

const ArchiveBlockCipherSettings& Defaults() {
    static const ArchiveBlockCipherSettings s = MakeDefaultSettings();
    return s;
}

ArchiveBlockCipherSettings& Current() {
    static ArchiveBlockCipherSettings s = MakeDefaultSettings();
    return s;
}

// The tables keyed with the default key, made once: every enciphered stream and archive keys its cipher
// so, and the schedule (521 block encipherings) cost more than reading a small stream whole (in an
// unoptimised build, half of a damaged-stream test's time). Kept with the key and subkey order they were
// made from, since start-up may replace the settings.
struct DefaultKeyedTables {
    CriticalSection mLock;
    bool mbMade = false;
    uint8_t mKey[ArchiveBlockCipherSettings::kKeyLength + 1] = {};
    uint8_t mOrder[sizeof(ArchiveBlockCipherSettings::mSubkeyOrder)] = {};
    uint32_t mP[18] = {};
    uint32_t mS[4][256] = {};
};

DefaultKeyedTables& KeyedDefaults() {
    static DefaultKeyedTables tables;
    return tables;
}

// Sizes are multiples of 8 because Encrypt and Decrypt leave other lengths untouched. Zero periods
// are refused because the periods serve as divisors.
bool ValidParams(const MetaStreamCipherParams& p) {
    return p.mBlockSize >= 8 && p.mBlockSize <= 512 && p.mBlockSize % 8 == 0 && p.mCipherPeriod > 0 &&
           p.mInversionPeriod > 0;
}

} // namespace

const ArchiveBlockCipherSettings& GetArchiveBlockCipherSettings() {
    return Current();
}
const ArchiveBlockCipherSettings& GetDefaultArchiveBlockCipherSettings() {
    return Defaults();
}

bool SetArchiveBlockCipherSettings(const ArchiveBlockCipherSettings& settings) {
    const char* fault = nullptr;
    for (uint32_t i = 0; i < ArchiveBlockCipherSettings::kKeyLength && !fault; ++i)
        if (settings.mKey[i] == 0)
            fault = "the key must hold 55 non-zero bytes";
    if (!fault && settings.mKey[ArchiveBlockCipherSettings::kKeyLength] != 0)
        fault = "the key must end after 55 bytes";
    // Eighteen values, each below 18 and none seen twice, must cover 0 to 17. The range test comes
    // first, so seen[] is not indexed out of bounds.
    bool seen[18] = {};
    bool identity = true;
    for (uint32_t i = 0; i < 18 && !fault; ++i) {
        const uint8_t k = settings.mSubkeyOrder[i];
        if (k >= 18 || seen[k])
            fault = "the subkey order must be a permutation of 0..17";
        else
            seen[k] = true;
        identity = identity && k == i;
    }
    if (!fault && identity)
        fault = "the subkey order must not be the published one";
    for (const MetaStreamCipherParams& p : settings.mStreamParams)
        if (!fault && !ValidParams(p))
            fault = "a stream parameter set is unusable";
    // Zero periods were refused above, so the modulo cannot divide by zero. With periods 16 and
    // 64, each multiple of 64 is also enciphered; with 64 and 100, block 100 would be neither
    // enciphered nor inverted.
    if (!fault && settings.mStreamParams[2].mInversionPeriod % settings.mStreamParams[2].mCipherPeriod != 0)
        fault = "the written stream set must leave no block plain";
    if (fault) {
        ConsoleLine(eConsoleError, "FileSystem") << "cipher settings refused: " << fault;
        return false;
    }
    Current() = settings;
    return true;
}

void ResetArchiveBlockCipherSettings() {
    Current() = Defaults();
}

// Sums wrap at 32 bits, and mixing additions with XOR fixes the order of the steps. For x =
// 0x01020304 the result is ((mS[1][2] + mS[0][1]) ^ mS[2][3]) + mS[3][4].
inline uint32_t ArchiveBlockCipher::F(uint32_t x) const {
    return ((mS[1][(x >> 16) & 0xFF] + mS[0][x >> 24]) ^ mS[2][(x >> 8) & 0xFF]) + mS[3][x & 0xFF];
}

void ArchiveBlockCipher::ResetTables() {
    const uint32_t* init = GetArchiveBlockCipherInitialTables();
    std::memcpy(mP, init, sizeof(mP));
    std::memcpy(mS, init + 18, sizeof(mS));
    std::memcpy(mOrder, GetArchiveBlockCipherSettings().mSubkeyOrder, sizeof(mOrder));
}

void ArchiveBlockCipher::MixKey(const uint8_t* key, size_t length) {
    if (length == 0)
        return;
    size_t pos = 0;
    for (uint32_t i = 0; i < 18; ++i) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b) {
            // Bytes pack most significant first and the key repeats. The 18 words take 72 bytes,
            // so a 55-byte key gives word 13 from bytes 52, 53, 54 and 0, and its first 17 bytes
            // are used twice.
            word = (word << 8) | key[pos];
            pos = (pos + 1) % length;
        }
        mP[i] ^= word;
    }
    uint32_t l = 0;
    uint32_t r = 0;
    for (uint32_t i = 0; i < 18; i += 2) {
        // Each result replaces two subkeys before the next call, which already runs with them, and
        // l and r carry on into the boxes. The steps cannot be reordered or run in parallel.
        EncipherBlock(l, r);
        mP[i] = l;
        mP[i + 1] = r;
    }
    for (auto& box : mS)
        for (uint32_t j = 0; j < 256; j += 2) {
            EncipherBlock(l, r);
            box[j] = l;
            box[j + 1] = r;
        }
}

void ArchiveBlockCipher::SetKey() {
    const ArchiveBlockCipherSettings& settings = GetArchiveBlockCipherSettings();
    DefaultKeyedTables& made = KeyedDefaults();
    // Held through the schedule as well, so threads that arrive while the tables are being made
    // wait and then copy them.
    CriticalSectionLock lock(&made.mLock);
    // Key and order are compared on each call, so changed settings are noticed without any reset
    // of the kept tables.
    if (made.mbMade && std::memcmp(made.mKey, settings.mKey, sizeof(made.mKey)) == 0 &&
        std::memcmp(made.mOrder, settings.mSubkeyOrder, sizeof(made.mOrder)) == 0) {
        std::memcpy(mP, made.mP, sizeof(mP));
        std::memcpy(mS, made.mS, sizeof(mS));
        std::memcpy(mOrder, made.mOrder, sizeof(mOrder));
        return;
    }
    ResetTables();
    MixKey(settings.mKey, std::strlen(reinterpret_cast<const char*>(settings.mKey)));
    std::memcpy(made.mKey, settings.mKey, sizeof(made.mKey));
    std::memcpy(made.mOrder, mOrder, sizeof(made.mOrder));
    std::memcpy(made.mP, mP, sizeof(mP));
    std::memcpy(made.mS, mS, sizeof(mS));
    made.mbMade = true;
}

void ArchiveBlockCipher::SetKey(const char* key) {
    SetKey();
    // MixKey changes this object's copy, so the kept default tables stay free of the extra text.
    if (key)
        MixKey(reinterpret_cast<const uint8_t*>(key), std::strlen(key));
}

void ArchiveBlockCipher::SetKeyBytes(const uint8_t* key, size_t length) {
    ResetTables();
    // A null key counts as length 0, which leaves the initial tables; the subkey order still comes
    // from the settings in force.
    MixKey(key, key ? length : 0);
}

// The 16 Feistel rounds over subkeys k[0..17] in the order given (the final swap folded in).
template <class Round>
inline void RunRounds(uint32_t& left, uint32_t& right, const uint32_t* k, const Round& f) {
    uint32_t l = left ^ k[0];
    uint32_t r = right;
    for (uint32_t i = 1; i < 15; i += 2) {
        r ^= f(l) ^ k[i];
        l ^= f(r) ^ k[i + 1];
    }
    // The loop has done 14 rounds; these lines do the last two. f(r) needs r before k[17] is
    // applied, so that XOR goes into left and r stays unchanged.
    r ^= f(l) ^ k[15];
    left = r ^ k[17];
    right = l ^ f(r) ^ k[16];
}

void ArchiveBlockCipher::EncipherBlock(uint32_t& left, uint32_t& right) const {
    RunRounds(left, right, mP, [this](uint32_t x) { return F(x); });
}

// The same rounds undo themselves when the subkeys come in reverse: k[0] is mP[17] and k[17] is
// mP[0].
void ArchiveBlockCipher::DecipherBlock(uint32_t& left, uint32_t& right) const {
    uint32_t k[18];
    for (uint32_t i = 0; i < 18; ++i)
        k[i] = mP[17 - i];
    RunRounds(left, right, k, [this](uint32_t x) { return F(x); });
}

// Every 8-byte block of the buffer through the rounds (little-endian halves).
template <class Round> void RunBuffer(uint8_t* buffer, size_t length, const uint32_t* k, const Round& f) {
    for (size_t off = 0; off < length; off += 8) {
        uint32_t l = LoadLE32(buffer + off);
        uint32_t r = LoadLE32(buffer + off + 4);
        RunRounds(l, r, k, f);
        StoreLE32(buffer + off, l);
        StoreLE32(buffer + off + 4, r);
    }
}

void ArchiveBlockCipher::Encrypt(uint8_t* buffer, size_t length) const {
    if (!buffer || length % 8 != 0)
        return;
    uint32_t k[18];
    for (uint32_t i = 0; i < 18; ++i)
        k[i] = mP[mOrder[i]];
    RunBuffer(buffer, length, k, [this](uint32_t x) { return F(x); });
}

void ArchiveBlockCipher::Decrypt(uint8_t* buffer, size_t length) const {
    if (!buffer || length % 8 != 0)
        return;
    uint32_t k[18];
    // Reverses the order Encrypt uses, not mP itself. With the default order Encrypt runs from
    // mP[3] to mP[8], and Decrypt from mP[8] to mP[3].
    for (uint32_t i = 0; i < 18; ++i)
        k[i] = mP[mOrder[17 - i]];
    RunBuffer(buffer, length, k, [this](uint32_t x) { return F(x); });
}
