// MD5 message digest (RFC 1321): incremental context, final digest and its text form.
#pragma once
#include <cstddef>
#include <cstdint>

class String;

inline constexpr int kMd5DigestBytes = 16;
inline constexpr int kMd5BlockBytes = 64;

// Feed a context with Md5Update after Md5Init, as often as the data arrives; Md5Final pads, writes
// the digest and clears the context, which then needs Md5Init again before it is reused.
struct Md5Context {
    uint32_t mState[4];
    uint32_t mCount[2];              // bits taken in so far, low word first
    uint8_t mBuffer[kMd5BlockBytes]; // bytes of the block not complete yet
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* bytes, size_t n);
void Md5Final(uint8_t digest[kMd5DigestBytes], Md5Context* context);
// The compression function on one 64-byte block.
void Md5Transform(uint32_t state[4], const uint8_t block[kMd5BlockBytes]);

// The digest of one buffer as 32 lower-case hexadecimal digits.
String Md5HexDigest(const void* bytes, size_t n);
