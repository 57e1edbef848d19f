// Initial subkey and substitution tables of the block cipher: the fractional hexadecimal digits of pi.
#include "filesys/ArchiveBlockCipherTables.h"

#include <vector>

namespace {

// Fixed-point words: index 0 is the integer part, index i >= 1 weighs 2^(-32 i).
constexpr uint32_t kGuardWords = 4;
constexpr uint32_t kFracWords = kArchiveBlockCipherTableWords + kGuardWords;

// acc += sign * c * 16^-k / d, truncated at the last guard word. The numerator has at most two non-zero
// words, so the long division starts at the first of them.
void AddTerm(std::vector<uint32_t>& acc, uint32_t k, uint32_t c, uint32_t d, bool negative,
             std::vector<uint32_t>& q) {
    const uint64_t bit = uint64_t(4) * k;
    const uint32_t word = uint32_t(bit / 32);
    const uint32_t shift = uint32_t(bit % 32);
    if (word > kFracWords)
        return;
    // c * 2^-bit laid out from word `word`.
    uint64_t hi;
    uint64_t lo;
    if (shift == 0) {
        hi = c;
        lo = 0;
    } else {
        const uint64_t v = uint64_t(c) << (32 - shift);
        hi = v >> 32;
        lo = v & 0xFFFFFFFFu;
    }
    uint64_t rem = 0;
    for (uint32_t i = word; i <= kFracWords; ++i) {
        const uint64_t limb = (i == word) ? hi : (i == word + 1 ? lo : 0);
        const uint64_t cur = (rem << 32) | limb;
        q[i] = uint32_t(cur / d);
        rem = cur % d;
    }
    if (!negative) {
        uint64_t carry = 0;
        for (uint32_t i = kFracWords + 1; i-- > word;) {
            const uint64_t s = uint64_t(acc[i]) + q[i] + carry;
            acc[i] = uint32_t(s);
            carry = s >> 32;
        }
        for (uint32_t i = word; carry != 0 && i-- > 0;) {
            const uint64_t s = uint64_t(acc[i]) + carry;
            acc[i] = uint32_t(s);
            carry = s >> 32;
        }
    } else {
        int64_t borrow = 0;
        for (uint32_t i = kFracWords + 1; i-- > word;) {
            int64_t s = int64_t(acc[i]) - int64_t(q[i]) - borrow;
            borrow = s < 0 ? 1 : 0;
            acc[i] = uint32_t(s + (borrow << 32));
        }
        for (uint32_t i = word; borrow != 0 && i-- > 0;) {
            int64_t s = int64_t(acc[i]) - borrow;
            borrow = s < 0 ? 1 : 0;
            acc[i] = uint32_t(s + (borrow << 32));
        }
    }
}

// Bailey-Borwein-Plouffe: pi = sum over k of 16^-k (4/(8k+1) - 2/(8k+4) - 1/(8k+5) - 1/(8k+6)).
// Each term adds four hexadecimal digits of precision, so 8 terms per word suffice.
std::vector<uint32_t> ComputePiWords() {
    std::vector<uint32_t> acc(kFracWords + 1, 0);
    std::vector<uint32_t> q(kFracWords + 1, 0);
    const uint32_t terms = 8 * (kFracWords + 1);
    for (uint32_t k = 0; k < terms; ++k) {
        AddTerm(acc, k, 4, 8 * k + 1, false, q);
        AddTerm(acc, k, 2, 8 * k + 4, true, q);
        AddTerm(acc, k, 1, 8 * k + 5, true, q);
        AddTerm(acc, k, 1, 8 * k + 6, true, q);
    }
    return std::vector<uint32_t>(acc.begin() + 1, acc.begin() + 1 + kArchiveBlockCipherTableWords);
}

} // namespace

const uint32_t* GetArchiveBlockCipherInitialTables() {
    // Built once, thread-safe by the language's static initialisation.
    static const std::vector<uint32_t> words = ComputePiWords();
    return words.data();
}
