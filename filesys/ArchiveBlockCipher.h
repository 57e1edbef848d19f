// 64-bit block cipher of archives and enciphered streams: key schedule, blocks and buffers.
#pragma once
#include <cstddef>
#include <cstdint>

// Block size, cipher period and inversion period of one enciphered-stream layout.
struct MetaStreamCipherParams {
    uint32_t mBlockSize;       // bytes, a multiple of 8, at most 512
    uint32_t mCipherPeriod;    // every block whose number is a multiple of this is enciphered
    uint32_t mInversionPeriod; // other blocks are inverted unless their number is a multiple of this
};

// The engine's one set of cipher constants: every writer and reader of its data must agree on them.
struct ArchiveBlockCipherSettings {
    static constexpr uint32_t kKeyLength = 55;
    uint8_t mKey[kKeyLength + 1];            // NUL-terminated; the 55 bytes before it are never 0
    uint8_t mSubkeyOrder[18];                // the buffer routines' order of the 18 subkeys
    MetaStreamCipherParams mStreamParams[3]; // the first, second and third stream parameter sets
};

// The settings in force (the built-in defaults unless replaced at start-up).
const ArchiveBlockCipherSettings& GetArchiveBlockCipherSettings();
// The built-in defaults.
const ArchiveBlockCipherSettings& GetDefaultArchiveBlockCipherSettings();
// Replaces the settings in force before any cipher is keyed (start-up, main thread). Refuses (false, console
// line) a key of the wrong length, an order that is not a non-identity permutation, or unusable stream sets.
bool SetArchiveBlockCipherSettings(const ArchiveBlockCipherSettings& settings);
void ResetArchiveBlockCipherSettings();

class ArchiveBlockCipher {
public:
    // Tables are left unset: SetKey must run before anything else.
    ArchiveBlockCipher() {}
    ~ArchiveBlockCipher() {}

    // Initial tables, then the default key of the settings in force.
    void SetKey();
    // As SetKey(), then the text (up to its first NUL) mixed in on top; an empty or null text adds nothing.
    void SetKey(const char* key);
    // The published key schedule from the initial tables with arbitrary key bytes (zero bytes included).
    void SetKeyBytes(const uint8_t* key, size_t length);

    // The published block functions on two 32-bit halves, in place.
    void EncipherBlock(uint32_t& left, uint32_t& right) const;
    void DecipherBlock(uint32_t& left, uint32_t& right) const;

    // Independent 8-byte blocks (little-endian halves) with the engine's subkey order. A length that is
    // not a multiple of 8 leaves the whole buffer unchanged.
    void Encrypt(uint8_t* buffer, size_t length) const;
    void Decrypt(uint8_t* buffer, size_t length) const;

private:
    void ResetTables();
    void MixKey(const uint8_t* key, size_t length);
    uint32_t F(uint32_t x) const;

    uint32_t mP[18];
    uint32_t mS[4][256];
    uint8_t mOrder[18];
};
