// Symbol: CRC-64 tables derived from the ECMA-182 polynomial at compile time, eight bytes per step.
#include "foundation/Symbol.h"

#include "foundation/CRC32.h"
#include "foundation/String.h"

#include <array>
#include <bit>
#include <cstring>

namespace {
static_assert(std::endian::native == std::endian::little, "word loads assume a little-endian host");

constexpr uint64_t kPolynomial = 0x42F0E1EBA9EA3693ull;

using Table = std::array<uint64_t, 256>;

// kSlices[0] is the byte-at-a-time table (i shifted into the top byte, divided through eight
// steps); kSlices[k] pushes a byte through k more zero bytes, for eight lookups per eight bytes.
constexpr std::array<Table, 8> MakeSlices() {
    std::array<Table, 8> t{};
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t c = i << 56;
        for (int k = 0; k < 8; ++k)
            c = (c & (1ull << 63)) ? (c << 1) ^ kPolynomial : c << 1;
        t[0][i] = c;
    }
    for (int s = 1; s < 8; ++s)
        for (uint64_t i = 0; i < 256; ++i)
            t[s][i] = (t[s - 1][i] << 8) ^ t[0][t[s - 1][i] >> 56];
    return t;
}

constexpr std::array<Table, 8> kSlices = MakeSlices();
static_assert(kSlices[0][1] == kPolynomial);
} // namespace

uint64_t CRC64Update(uint64_t crc, const void* data, size_t length) {
    if (!data)
        return crc;
    const unsigned char* fold = GetCaseFoldTable();
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (length >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8); // little-endian host; the CRC takes the first byte as the top one
        const uint64_t x = crc ^ __builtin_bswap64(FoldCase8(word));
        crc = kSlices[7][x >> 56] ^ kSlices[6][(x >> 48) & 0xFF] ^ kSlices[5][(x >> 40) & 0xFF] ^
              kSlices[4][(x >> 32) & 0xFF] ^ kSlices[3][(x >> 24) & 0xFF] ^ kSlices[2][(x >> 16) & 0xFF] ^
              kSlices[1][(x >> 8) & 0xFF] ^ kSlices[0][x & 0xFF];
        p += 8;
        length -= 8;
    }
    for (; length; --length, ++p)
        crc = (crc << 8) ^ kSlices[0][(crc >> 56) ^ fold[*p]];
    return crc;
}

uint64_t CRC64Update(uint64_t crc, const char* text) {
    return text ? CRC64Update(crc, text, std::strlen(text)) : crc;
}

const uint64_t* GetCRC64Table() {
    return kSlices[0].data();
}

constinit const Symbol Symbol::EmptySymbol;

Symbol::Symbol(const char* text) : mCrc64(CRC64Update(0, text)) {}

// A String's Symbol is that of its text up to the terminating zero, as a C string's is: a name read from
// a file with a zero inside it keys the same as the text before the zero.
Symbol::Symbol(const String& text) : mCrc64(CRC64Update(0, text.c_str())) {}

Symbol& Symbol::SetFromString(const String& text) {
    mCrc64 = CRC64Update(0, text.c_str());
    return *this;
}

Symbol& Symbol::SetFromString(const char* text) {
    mCrc64 = CRC64Update(0, text);
    return *this;
}

Symbol& Symbol::Concat(const char* text) {
    mCrc64 = CRC64Update(mCrc64, text);
    return *this;
}

Symbol& Symbol::Concat(const String& text) {
    mCrc64 = CRC64Update(mCrc64, text.c_str());
    return *this;
}
