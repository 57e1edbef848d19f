// MD5 message digest: the RFC 1321 compression function fully unrolled, with block-at-a-time updates.
#include "foundation/Md5.h"

#include "foundation/ByteOrder.h"
#include "foundation/String.h"

#include <array>
#include <bit>
#include <cstring>
#include <numbers>
#include <utility>

namespace {

// sin(x) for 0 < x <= 64, at compile time in plain C++ (the library's sine is no constant expression):
// x is brought into [-pi, pi], then the Taylor series runs until its terms vanish. The result is good to
// about 1e-14; every constant below lies at least 0.015 away from an integer before it is truncated,
// i.e. the sine would have to be off by 3.6e-12 to change one.
constexpr double CompileTimeSine(double x) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    x -= kTwoPi * static_cast<double>(static_cast<int>(x / kTwoPi + 0.5));
    double term = x;
    double sum = x;
    for (int k = 1; k <= 20; ++k) { // the last term, pi^41 / 41!, is below 1e-29
        term *= -x * x / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

// The per-step additive constants are defined as floor(|sin(i + 1)| * 2^32); they are derived from
// that definition rather than written out.
constexpr std::array<uint32_t, 64> MakeSineTable() {
    constexpr double kTwoTo32 = static_cast<double>(uint64_t(1) << 32);
    std::array<uint32_t, 64> t{};
    for (int i = 0; i < 64; ++i) {
        const double s = CompileTimeSine(static_cast<double>(i + 1));
        // Truncation is the floor of a positive value.
        t[i] = static_cast<uint32_t>((s < 0 ? -s : s) * kTwoTo32);
    }
    return t;
}
constexpr std::array<uint32_t, 64> kSine = MakeSineTable();
static_assert(kSine[0] == 0xD76AA478u && kSine[63] == 0xEB86D391u, "MD5 sine constants");

// Which message word each step takes: round 1 in order, then 1 + 5i, 5 + 3i and 7i, modulo 16.
constexpr std::array<int, 64> MakeWordOrder() {
    std::array<int, 64> w{};
    for (int i = 0; i < 16; ++i) {
        w[i] = i;
        w[16 + i] = (1 + 5 * i) % 16;
        w[32 + i] = (5 + 3 * i) % 16;
        w[48 + i] = (7 * i) % 16;
    }
    return w;
}
constexpr std::array<int, 64> kWordOrder = MakeWordOrder();

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr uint32_t kInitialState[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

// The round functions of rounds 1, 3 and 4; the first in a form with one operation fewer than
// (b & c) | (~b & d). Round 2's is taken apart in Step.
template <int Round> inline uint32_t Mix(uint32_t b, uint32_t c, uint32_t d) {
    if constexpr (Round == 0)
        return d ^ (b & (c ^ d));
    else if constexpr (Round == 2)
        return b ^ c ^ d;
    else
        return c ^ (b | ~d);
}

template <int I> inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, const uint32_t* x) {
    constexpr int round = I / 16;
    a += x[kWordOrder[I]] + kSine[I];
    if constexpr (round == 1) {
        // (b & d) | (c & ~d): the two halves share no bit, so they may be added one by one, and the
        // half without b, the register computed last, starts early.
        a += c & ~d;
        a += b & d;
    } else {
        a += Mix<round>(b, c, d);
    }
    a = std::rotl(a, kShift[round][I % 4]) + b;
}

// Four steps: each takes the next register in turn as its target.
template <int I> inline void Quad(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* x) {
    Step<I>(a, b, c, d, x);
    Step<I + 1>(d, a, b, c, x);
    Step<I + 2>(c, d, a, b, x);
    Step<I + 3>(b, c, d, a, x);
}

template <size_t... Q>
inline void AllSteps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* x,
                     std::index_sequence<Q...>) {
    (Quad<static_cast<int>(4 * Q)>(a, b, c, d, x), ...);
}

// Runs every complete block of [p, p + blocks * 64).
void TransformBlocks(uint32_t state[4], const uint8_t* p, size_t blocks) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks > 0; --blocks, p += kMd5BlockBytes) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLE32(p + 4 * i);
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        AllSteps(a, b, c, d, x, std::make_index_sequence<16>());
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

uint32_t BufferedBytes(const Md5Context* context) {
    return (context->mCount[0] >> 3) & (kMd5BlockBytes - 1);
}

} // namespace

void Md5Transform(uint32_t state[4], const uint8_t block[kMd5BlockBytes]) {
    TransformBlocks(state, block, 1);
}

void Md5Init(Md5Context* context) {
    std::memcpy(context->mState, kInitialState, sizeof(kInitialState));
    context->mCount[0] = 0;
    context->mCount[1] = 0;
}

void Md5Update(Md5Context* context, const void* bytes, size_t n) {
    if (!bytes || n == 0)
        return;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t used = BufferedBytes(context);

    // The bit count is 64 bits wide and wraps, as the digest defines it.
    const uint64_t bits = (uint64_t(context->mCount[1]) << 32 | context->mCount[0]) + (uint64_t(n) << 3);
    context->mCount[0] = static_cast<uint32_t>(bits);
    context->mCount[1] = static_cast<uint32_t>(bits >> 32);

    if (used != 0) {
        const size_t room = kMd5BlockBytes - used;
        if (n < room) {
            std::memcpy(context->mBuffer + used, p, n);
            return;
        }
        std::memcpy(context->mBuffer + used, p, room);
        TransformBlocks(context->mState, context->mBuffer, 1);
        p += room;
        n -= room;
        used = 0;
    }
    // Whole blocks straight from the caller's bytes, without a copy.
    const size_t blocks = n / kMd5BlockBytes;
    TransformBlocks(context->mState, p, blocks);
    p += blocks * kMd5BlockBytes;
    n -= blocks * kMd5BlockBytes;
    if (n)
        std::memcpy(context->mBuffer, p, n);
}

void Md5Final(uint8_t digest[kMd5DigestBytes], Md5Context* context) {
    // Padding: 0x80, zeros up to 56 bytes modulo 64, then the bit count, low byte first.
    uint8_t length[8];
    StoreLE32(length, context->mCount[0]);
    StoreLE32(length + 4, context->mCount[1]);
    const uint32_t used = BufferedBytes(context);
    const uint32_t padding = used < 56 ? 56 - used : 120 - used;
    uint8_t pad[kMd5BlockBytes] = {0x80};
    Md5Update(context, pad, padding);
    Md5Update(context, length, sizeof(length));
    for (int i = 0; i < 4; ++i)
        StoreLE32(digest + 4 * i, context->mState[i]);
    // Nothing of the message may linger in the context.
    std::memset(static_cast<void*>(context), 0, sizeof(*context));
}

String Md5HexDigest(const void* bytes, size_t n) {
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, bytes, n);
    uint8_t digest[kMd5DigestBytes];
    Md5Final(digest, &context);
    return BytesToHexString(digest, sizeof(digest));
}
