// The word store of the dictionary script functions: short upper-case words in 256 buckets chosen by
// the top byte of each word's CRC-32, each bucket an ordered set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class DictionaryWordSets {
public:
    static constexpr int kBucketCount = 256;
    // Only words of this many bytes are stored.
    static constexpr int kShortestWord = 3;
    static constexpr int kLongestWord = 6;
    // Bytes before the first record, read and ignored.
    static constexpr size_t kHeaderBytes = 4;

    // The one store the script functions share.
    static DictionaryWordSets& Get();

    // CRC-32 of the bytes, shifted right by 24.
    static int BucketOf(std::string_view word);

    // Replaces the words by those of a word file's bytes: the header, then records of a signed length
    // byte and that many bytes. Records of 3 to 6 bytes are stored upper-cased; other lengths are read
    // past. A negative length ends the load (what follows it cannot be trusted); a record cut short
    // by the end is dropped. Bytes too short for the header leave the store with its empty buckets.
    void Load(const uint8_t* data, size_t size);
    // No buckets at all, as before the first load.
    void Clear() { mBuckets.clear(); }

    // Whether the word, exactly as given (case counts), is stored.
    bool Contains(std::string_view word) const;
    // The longest stored word inside the text (upper-cased first), trying every window from the text's
    // length down to `minimum` (below 0 reads as 0), left to right; a window starting with a space is
    // never a match. Empty when there is none.
    std::string FindLongestWord(std::string_view text, int minimum) const;

    size_t GetWordCount() const;
    int GetBucketCount() const { return static_cast<int>(mBuckets.size()); }

private:
    std::vector<std::set<std::string>> mBuckets;
};
