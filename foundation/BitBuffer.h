// Values of any bit width in a byte buffer, least significant bit first: owned or attached bytes.
#pragma once
#include <cstdint>

// Bit n of a buffer is bit (n mod 8) of byte n / 8, which is also bit (n mod 32) of the little-endian
// 32-bit word at byte 4 * (n / 32). A value of w bits keeps its least significant bit lowest.
//
// The free functions below trust their caller, as the compressed key streams do (they bound every read
// by the counts of their own headers): they may touch the whole 32-bit words around the bits asked for.
// The member reads and writes never touch a byte outside the buffer: bits asked for beyond its size read
// as 0 (writes are refused) and set the sticky overrun mark, so that a decoder fed damaged data ends
// cleanly.

// The w bits (1 to 32) that start at `bit` of a little-endian word array. No position changes.
uint32_t ReadBitsAt(const void* words, uint32_t bit, uint32_t w);
// Writes the w low bits of value at `bit`, byte by byte: the first byte keeps its bits below the
// offset, every byte touched loses its bits above the run (meant for appending in increasing order).
// The value must have no bits set above its w low bits.
void WriteBitsAt(uint8_t* bytes, uint32_t value, uint32_t bit, uint32_t w);

class BitBuffer {
public:
    BitBuffer() = default;
    ~BitBuffer() { Free(); }
    BitBuffer(const BitBuffer&) = delete;
    BitBuffer& operator=(const BitBuffer&) = delete;

    // Reads someone else's n bytes (never written through this buffer). Owned data is freed first,
    // which zeroes every field; a buffer that owned nothing keeps its position.
    void Attach(const void* bytes, uint32_t n);
    // `bits` zeroed bits of its own, rounded up to whole 32-bit words; owned data is freed first.
    // False (an empty buffer) when the heap cannot serve.
    bool Allocate(uint32_t bits);
    bool AllocateBytes(uint32_t n) { return Allocate(n * 8); }
    // Owned data: freed, and every field zeroed. Attached data: nothing changes.
    void Free();

    void SetPosition(uint32_t bit) { mPosition = bit; }
    uint32_t GetPosition() const { return mPosition; }
    uint32_t GetSize() const { return mSize; }
    const uint8_t* GetData() const { return mpData; }
    bool OwnsData() const { return mbOwnsData; }
    // Set by the first read or write that reached beyond the size; cleared by Attach, Allocate, Free.
    bool HasOverrun() const { return mbOverrun; }

    // w bits (1 to 32) at the position, which advances by w.
    uint32_t ReadBits(uint32_t w);
    // 32 bits at the position taken as a float; the position advances by 32.
    float ReadFloat();
    // count values from `bit`: value i takes widths[i] bits (0 to 32; 0 stores 0 and consumes nothing)
    // into out[i]. Gives the bit after the run; the buffer's own position does not move.
    uint32_t ReadRun(uint32_t bit, uint32_t* out, const uint8_t* widths, uint32_t count);

    // WriteBitsAt at the position, then position += w. Only an owning buffer is written.
    void WriteBits(uint32_t value, uint32_t w);
    void WriteUInt32(uint32_t value) { WriteBits(value, 32); }
    // Rewinds other, then appends all of its bits: whole words first, then the rest.
    void AppendBuffer(BitBuffer& other);

private:
    // The w bits at `bit`, loading only bytes inside the buffer; false (and overrun) past the size.
    bool Fetch(uint32_t bit, uint32_t w, uint32_t& value);

    uint8_t* mpData = nullptr; // written only when owned
    uint32_t mSize = 0;        // bits
    uint32_t mPosition = 0;    // the next bit to read or write
    bool mbOwnsData = false;
    bool mbOverrun = false;
};
