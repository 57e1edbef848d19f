/*
 * Parses a word file's bytes into hashed buckets and answers lookups against them. Loading and
 * searching both upper-case their text first, while the exact lookup hashes the bytes it is given,
 * so callers of that one must pass upper case to hit.
 */
#include "scriptapi/DictionaryWordSets.h"

#include "foundation/CRC32.h"
#include "foundation/String.h"

#include <algorithm>

namespace {

// Bits of the CRC-32 below the bucket number.
constexpr int kBucketShift = 24;

std::string UpperCased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AsciiToUpper(c);
    return out;
}

} // namespace

DictionaryWordSets& DictionaryWordSets::Get() {
    static DictionaryWordSets store;
    return store;
}

int DictionaryWordSets::BucketOf(std::string_view word) {
    return static_cast<int>(CRC32(0, word.data(), word.size()) >> kBucketShift);
}

void DictionaryWordSets::Load(const uint8_t* data, size_t size) {
    // Runs before the size check, so even a failed load discards the old words and leaves 256
    // buckets to index.
    mBuckets.assign(kBucketCount, std::set<std::string>());
    if (!data || size < kHeaderBytes)
        return;
    size_t at = kHeaderBytes;
    while (at < size) {
        // The length is signed: byte 200 reads as -56 and stops the load.
        const int length = static_cast<int8_t>(data[at++]);
        // Here at <= size, so the subtraction cannot wrap.
        if (length < 0 || size - at < static_cast<size_t>(length))
            return;
        const std::string_view word(reinterpret_cast<const char*>(data + at), static_cast<size_t>(length));
        at += static_cast<size_t>(length);
        if (length >= kShortestWord && length <= kLongestWord) {
            const std::string upper = UpperCased(word);
            // The bucket must come from the upper-cased bytes; "Cat" and "CAT" become one entry.
            mBuckets[static_cast<size_t>(BucketOf(upper))].insert(upper);
        }
    }
}

bool DictionaryWordSets::Contains(std::string_view word) const {
    if (mBuckets.empty())
        return false;
    const std::set<std::string>& bucket = mBuckets[static_cast<size_t>(BucketOf(word))];
    return bucket.find(std::string(word)) != bucket.end();
}

std::string DictionaryWordSets::FindLongestWord(std::string_view text, int minimum) const {
    if (mBuckets.empty())
        return std::string();
    const std::string upper = UpperCased(text);
    const int length = static_cast<int>(upper.size());
    // Windows from the text's length down to the minimum (with the minimum above the length only the
    // whole text); only those of a storable length can hit, so the others are not looked up.
    const int lowest = std::max({std::min(minimum, length), kShortestWord});
    // With 8 letters, minimum 4 tries lengths 6, 5, 4; minimum 10 gives lowest 8, so nothing is
    // tried.
    for (int n = std::min(length, kLongestWord); n >= lowest; --n) {
        for (int p = 0; p + n <= length; ++p) {
            // Only the first character is tested; windows with a later space are still looked up.
            if (upper[static_cast<size_t>(p)] == ' ')
                continue;
            const std::string_view window(upper.data() + p, static_cast<size_t>(n));
            if (Contains(window))
                return std::string(window);
        }
    }
    return std::string();
}

size_t DictionaryWordSets::GetWordCount() const {
    size_t count = 0;
    for (const std::set<std::string>& bucket : mBuckets)
        count += bucket.size();
    return count;
}
