// Values of any bit width in a byte buffer, least significant bit first.
#include "foundation/BitBuffer.h"

#include <cstring>

#include "foundation/ByteOrder.h"
#include "foundation/GlobalHeap.h"

namespace {

// Packs and unpacks values across byte boundaries, with one little-endian layout for free
// functions and class alike. Reads load the 32-bit word holding the first bit, plus the next word
// when the value crosses over, and join the parts in Combine; writes go byte by byte through
// WriteBitsAt. The members check the size first, then advance the position even when refused, so
// one look at the overrun mark after a run of calls is enough.
constexpr uint32_t kWordBits = 32;

uint32_t LowMask(uint32_t w) {
    // Shifting a 32-bit value by 32 is undefined, so full width needs its own case.
    return w >= kWordBits ? 0xFFFFFFFFu : (1u << w) - 1u;
}

// The word at byte offset `byte`, with bytes at or beyond `end` read as 0.
uint32_t LoadWordWithin(const uint8_t* bytes, uint64_t byte, uint64_t end) {
    if (byte + 4 <= end)
        return LoadLE32(bytes + byte);
    // The tail of a buffer whose length is no multiple of 4: with 6 bytes, the word at 4 takes
    // bytes 4 and 5 and leaves its upper half 0.
    uint32_t word = 0;
    for (uint32_t i = 0; i < 4 && byte + i < end; ++i)
        word |= uint32_t(bytes[byte + i]) << (8 * i);
    return word;
}

// The shared shape of every read: the low part from the word holding `bit`, the rest from the next.
uint32_t Combine(uint32_t first, uint32_t second, uint32_t bit, uint32_t w) {
    const uint32_t k = bit % kWordBits;
    const uint32_t a = kWordBits - k;
    uint32_t value = (first >> k) & LowMask(a < w ? a : w);
    // For bit 28 and w 8, a is 4: four bits come from the top of first, four from the bottom of
    // second, moved up by 4. With w at most 32, this branch implies a below 32, so the shift is
    // defined.
    if (w > a)
        value |= (second & LowMask(w - a)) << a;
    return value;
}

} // namespace

uint32_t ReadBitsAt(const void* words, uint32_t bit, uint32_t w) {
    const uint8_t* const bytes = static_cast<const uint8_t*>(words);
    const uint64_t byte = uint64_t(bit / kWordBits) * 4;
    const uint32_t first = LoadLE32(bytes + byte);
    const bool spans = w > kWordBits - bit % kWordBits;
    return Combine(first, spans ? LoadLE32(bytes + byte + 4) : 0, bit, w);
}

void WriteBitsAt(uint8_t* bytes, uint32_t value, uint32_t bit, uint32_t w) {
    // Without this return, a zero-width write would still clear the bits from the offset up in its
    // first byte.
    if (w == 0)
        return;
    uint64_t index = bit / 8;
    const uint32_t offset = bit % 8;
    uint64_t v = value;
    bytes[index] = uint8_t((bytes[index] & ((1u << offset) - 1u)) | uint8_t(v << offset));
    // At offset 5 with w 8, the first byte takes 3 bits and one pass of the loop stores the other
    // 5.
    uint32_t written = 8 - offset;
    v >>= written;
    while (written < w) {
        bytes[++index] = uint8_t(v);
        v >>= 8;
        written += 8;
    }
}

void BitBuffer::Attach(const void* bytes, uint32_t n) {
    Free();
    // Never written: writes need an owning buffer.
    mpData = static_cast<uint8_t*>(const_cast<void*>(bytes));
    mSize = n * 8;
    mbOwnsData = false;
    mbOverrun = false;
}

bool BitBuffer::Allocate(uint32_t bits) {
    Free();
    mbOverrun = false;
    if (bits == 0)
        return true;
    // Whole words, so that word loads at the end stay inside.
    const uint64_t bytes = ((uint64_t(bits) + 31) / 32) * 4;
    void* const data = GlobalHeap::Alloc(static_cast<uint32_t>(bytes), 4);
    if (!data)
        return false;
    // Bits not yet written thus read as 0.
    std::memset(data, 0, static_cast<size_t>(bytes));
    mpData = static_cast<uint8_t*>(data);
    mSize = bits;
    mbOwnsData = true;
    return true;
}

void BitBuffer::Free() {
    if (!mbOwnsData)
        return;
    GlobalHeap::Free(mpData);
    mpData = nullptr;
    mSize = 0;
    mPosition = 0;
    mbOwnsData = false;
    mbOverrun = false;
}

bool BitBuffer::Fetch(uint32_t bit, uint32_t w, uint32_t& value) {
    // Summed in 64 bits, so a position near 2^32 cannot wrap round and pass the check.
    if (!mpData || uint64_t(bit) + w > mSize) {
        mbOverrun = true;
        value = 0;
        return false;
    }
    const uint64_t end = (uint64_t(mSize) + 7) / 8;
    const uint64_t byte = uint64_t(bit / kWordBits) * 4;
    const bool spans = w > kWordBits - bit % kWordBits;
    value =
        Combine(LoadWordWithin(mpData, byte, end), spans ? LoadWordWithin(mpData, byte + 4, end) : 0, bit, w);
    return true;
}

uint32_t BitBuffer::ReadBits(uint32_t w) {
    uint32_t value = 0;
    if (w > 0 && w <= kWordBits)
        Fetch(mPosition, w, value);
    // Moves after a failed fetch too: at position 32 of 40 bits, a 16-bit read gives 0 and leaves
    // the position at 48.
    mPosition += w;
    return value;
}

float BitBuffer::ReadFloat() {
    const uint32_t bits = ReadBits(32);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t BitBuffer::ReadRun(uint32_t bit, uint32_t* out, const uint8_t* widths, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t w = widths[i] > kWordBits ? kWordBits : widths[i];
        out[i] = 0;
        if (w == 0)
            continue;
        Fetch(bit, w, out[i]);
        // Advances by the clamped width, fetched or not: widths 3, 0 and 40 from bit 10 end at 45.
        bit += w;
    }
    return bit;
}

void BitBuffer::WriteBits(uint32_t value, uint32_t w) {
    if (w > kWordBits)
        w = kWordBits;
    if (!mbOwnsData || uint64_t(mPosition) + w > mSize) {
        // A value that does not fit is dropped whole, not cut; a zero-width write sets no mark.
        mbOverrun = mbOverrun || w > 0;
    } else {
        WriteBitsAt(mpData, value, mPosition, w);
    }
    mPosition += w;
}

void BitBuffer::AppendBuffer(BitBuffer& other) {
    // Besides starting at the first bit, this keeps the unsigned subtraction below from wrapping.
    // This buffer does not grow, so it needs room for all of other's bits from its current
    // position.
    other.SetPosition(0);
    while (other.GetSize() - other.GetPosition() >= kWordBits)
        WriteBits(other.ReadBits(kWordBits), kWordBits);
    const uint32_t rest = other.GetSize() - other.GetPosition();
    if (rest > 0)
        WriteBits(other.ReadBits(rest), rest);
}
