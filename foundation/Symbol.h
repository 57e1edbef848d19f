// Symbol: the 64-bit name key, the CRC-64 (ECMA-182, MSB first) of the lower-cased text.
#pragma once
#include <cstddef>
#include <cstdint>

class String;

// One CRC-64 step over a zero-terminated text (or a counted byte range) from a starting value;
// ASCII letters are folded to lower case first. No inversion, no reflection.
uint64_t CRC64Update(uint64_t crc, const char* text);
uint64_t CRC64Update(uint64_t crc, const void* data, size_t length);

// The 256-entry CRC-64 table (entry 1 is the polynomial 0x42F0E1EBA9EA3693).
const uint64_t* GetCRC64Table();

class Symbol {
public:
    constexpr Symbol() noexcept = default;
    Symbol(const char* text); // null or empty text gives the empty Symbol
    Symbol(const String& text);
    constexpr explicit Symbol(uint64_t crc) noexcept : mCrc64(crc) {}
    constexpr Symbol(const Symbol&) noexcept = default;
    constexpr Symbol& operator=(const Symbol&) noexcept = default;

    static constexpr Symbol FromHalves(uint32_t low, uint32_t high) noexcept {
        return Symbol((static_cast<uint64_t>(high) << 32) | low);
    }

    constexpr uint64_t GetCRC() const noexcept { return mCrc64; }
    constexpr void SetCRC(uint64_t crc) noexcept { mCrc64 = crc; }
    constexpr uint32_t GetLow() const noexcept { return static_cast<uint32_t>(mCrc64); }
    constexpr uint32_t GetHigh() const noexcept { return static_cast<uint32_t>(mCrc64 >> 32); }
    constexpr bool IsEmpty() const noexcept { return mCrc64 == 0; }

    Symbol& SetFromString(const String& text);
    Symbol& SetFromString(const char* text);
    // Continues the CRC over more text: Symbol("ab").Concat("cd") == Symbol("abcd").
    Symbol& Concat(const char* text);
    Symbol& Concat(const String& text);

    friend constexpr bool operator==(const Symbol& a, const Symbol& b) noexcept {
        return a.mCrc64 == b.mCrc64;
    }
    friend constexpr bool operator!=(const Symbol& a, const Symbol& b) noexcept {
        return a.mCrc64 != b.mCrc64;
    }
    friend constexpr bool operator<(const Symbol& a, const Symbol& b) noexcept { return a.mCrc64 < b.mCrc64; }

    static const Symbol EmptySymbol;

    uint64_t mCrc64 = 0;
};

// Unsigned 64-bit order (high half first, then low half); every Symbol-keyed map uses it.
struct SymbolLess {
    constexpr bool operator()(const Symbol& a, const Symbol& b) const noexcept { return a.mCrc64 < b.mCrc64; }
};
