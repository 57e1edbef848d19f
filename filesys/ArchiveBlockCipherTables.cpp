// Initial subkey and substitution tables of the block cipher: the fractional hexadecimal digits of pi.
#include "filesys/ArchiveBlockCipherTables.h"

#include <vector>

namespace {

// Fixed-point words: index 0 is the integer part, index i >= 1 weighs 2^(-32 i).
constexpr uint32_t kGuardWords = 4;
constexpr uint32_t kFracWords = kArchiveBlockCipherTableWords + kGuardWords;
constexpr uint32_t kWordBits = 32;
constexpr uint64_t kWordMask = 0xFFFFFFFFu;
// The words a term's numerator c * 2^-bit spans.
constexpr int64_t kNumeratorWords = 2;
// Bailey-Borwein-Plouffe: pi = sum over k of 16^-k (4/(8k+1) - 2/(8k+4) - 1/(8k+5) - 1/(8k+6)).
// Each term adds four hexadecimal digits of precision, so 8 terms per word suffice.
constexpr uint32_t kBitsPerTerm = 4;
constexpr uint32_t kTermsPerWord = kWordBits / kBitsPerTerm;
constexpr uint32_t kDenominatorStep = 8;
struct Fraction {
    uint32_t mNumerator;
    uint32_t mDenominatorOffset;
    bool mbNegative;
};
constexpr Fraction kFractions[] = {{4, 1, false}, {2, 4, true}, {1, 5, true}, {1, 6, true}};

// sum[i] += or -= word i of c * 16^-k / d, truncated at the last guard word. The numerator has at most
// two non-zero words, so the long division starts at the first of them; past the second its limbs are
// 0. Every step divides a number below d * 2^32 by d (below 2^17): the quotient comes from a multiply
// by d's reciprocal, at most one short, and one correction.
void AddTerm(int64_t* sum, uint32_t k, const Fraction& fraction) {
    const uint64_t bit = uint64_t(kBitsPerTerm) * k;
    const uint32_t word = uint32_t(bit / kWordBits);
    const uint32_t shift = uint32_t(bit % kWordBits);
    if (word > kFracWords)
        return;
    const uint64_t d = uint64_t(kDenominatorStep) * k + fraction.mDenominatorOffset;
    const uint64_t reciprocal = ~uint64_t(0) / d;
    // c * 2^-bit laid out from word `word`.
    const uint64_t c = fraction.mNumerator;
    const uint64_t v = shift == 0 ? c << kWordBits : c << (kWordBits - shift);
    const uint64_t head[kNumeratorWords] = {v >> kWordBits, v & kWordMask};
    const int64_t sign = fraction.mbNegative ? -1 : 1;
    uint64_t rem = 0;
    int64_t* const first = sum + word;
    int64_t* const end = sum + kFracWords + 1;
    for (int64_t* out = first; out != end; ++out) {
        const uint64_t cur = rem << kWordBits | (out - first < kNumeratorWords ? head[out - first] : 0);
        uint64_t q = uint64_t((unsigned __int128)cur * reciprocal >> 64);
        rem = cur - q * d;
        if (rem >= d) {
            ++q;
            rem -= d;
        }
        *out += sign * int64_t(q);
    }
}

// Every term's words are summed with their signs per word (at most 4 x 8376 words below 2^32 each: far
// inside 64 bits), then carried once from the last word up; the same words as adding and subtracting
// each term in turn with its carries.
std::vector<uint32_t> ComputePiWords() {
    std::vector<int64_t> sums(kFracWords + 1, 0);
    const uint32_t terms = kTermsPerWord * (kFracWords + 1);
    for (uint32_t k = 0; k < terms; ++k)
        for (const Fraction& fraction : kFractions)
            AddTerm(sums.data(), k, fraction);
    std::vector<uint32_t> words(kArchiveBlockCipherTableWords);
    int64_t carry = 0;
    for (uint32_t i = kFracWords + 1; i-- > 1;) {
        const int64_t total = sums[i] + carry;
        const uint32_t low = uint32_t(uint64_t(total) & kWordMask);
        carry = (total - int64_t(low)) / (int64_t(1) << kWordBits);
        if (i <= kArchiveBlockCipherTableWords)
            words[i - 1] = low;
    }
    return words;
}

} // namespace

const uint32_t* GetArchiveBlockCipherInitialTables() {
    // Built once, thread-safe by the language's static initialisation.
    static const std::vector<uint32_t> words = ComputePiWords();
    return words.data();
}
