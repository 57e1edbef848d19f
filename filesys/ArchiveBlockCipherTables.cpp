// Initial subkey and substitution tables of the block cipher: the fractional hexadecimal digits of pi.
#include "filesys/ArchiveBlockCipherTables.h"

#include <vector>

namespace {

// Fixed-point words: index 0 is the integer part, index i >= 1 weighs 2^(-32 i).
constexpr uint32_t kGuardWords = 4;
constexpr uint32_t kFracWords = kArchiveBlockCipherTableWords + kGuardWords;

// sums += sign * (c / d) * 2^-bit, the quotient truncated at the last guard word, for c < 2^18 and
// d < 2^32. The words are summed without carries, 64 bits each (fewer than 2^15 terms of less than
// 2^32 each), and carried once at the end. The numerator has at most two non-zero words, so the long
// division starts at the first of them. Each step divides by the same d: by a multiplication with its
// reciprocal, floor((2^64 - 1) / d), which gives the quotient or one less (the remainder says which),
// instead of a hardware division per word. A plain pointer: the loop also runs in unoptimised builds, in
// every tool and test process that reads or writes an enciphered file.
void AddQuotient(int64_t* sums, uint64_t bit, uint32_t c, uint32_t d, int64_t sign) {
    const uint32_t word = uint32_t(bit / 32);
    if (word > kFracWords)
        return;
    const uint64_t numerator = uint64_t(c) << (32 - bit % 32);
    const uint64_t reciprocal = ~uint64_t(0) / d;
    uint64_t rem = 0;
    for (uint32_t i = word; i <= kFracWords; ++i) {
        const uint64_t limb = i == word ? numerator >> 32 : (i == word + 1 ? numerator & 0xFFFFFFFFu : 0);
        const uint64_t cur = (rem << 32) | limb;
        // cur < d * 2^32, so the estimate is below 2^32 and at most one short.
        uint64_t q = uint64_t((static_cast<unsigned __int128>(cur) * reciprocal) >> 64);
        rem = cur - q * d;
        if (rem >= d) {
            ++q;
            rem -= d;
        }
        sums[i] += sign * int64_t(q);
    }
}

// Bailey-Borwein-Plouffe: pi = sum over k of 16^-k (4/(8k+1) - 2/(8k+4) - 1/(8k+5) - 1/(8k+6)). Each
// term adds four hexadecimal digits of precision, so 8 terms per word suffice. The four fractions of a
// term, taken in pairs, are 2^-1 (8k+7)/((8k+1)(2k+1)) and 2^-1 (16k+11)/((8k+5)(4k+3)): two long
// divisions a term instead of four, the denominators still below 2^32 for every k used.
std::vector<uint32_t> ComputePiWords() {
    std::vector<int64_t> sums(kFracWords + 1, 0);
    const uint32_t terms = 8 * (kFracWords + 1);
    for (uint32_t k = 0; k < terms; ++k) {
        const uint64_t bit = uint64_t(4) * k + 1;
        AddQuotient(sums.data(), bit, 8 * k + 7, (8 * k + 1) * (2 * k + 1), 1);
        AddQuotient(sums.data(), bit, 16 * k + 11, (8 * k + 5) * (4 * k + 3), -1);
    }
    std::vector<uint32_t> words(kFracWords + 1);
    int64_t carry = 0;
    for (uint32_t i = kFracWords + 1; i-- > 0;) {
        const int64_t s = sums[i] + carry;
        words[i] = uint32_t(s & 0xFFFFFFFF);
        carry = s >> 32;
    }
    return std::vector<uint32_t>(words.begin() + 1, words.begin() + 1 + kArchiveBlockCipherTableWords);
}

} // namespace

const uint32_t* GetArchiveBlockCipherInitialTables() {
    // Built once, thread-safe by the language's static initialisation.
    static const std::vector<uint32_t> words = ComputePiWords();
    return words.data();
}
