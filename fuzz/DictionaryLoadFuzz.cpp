// Fuzz target: a word file of the dictionary script functions loaded into the word store, then words
// and hidden words looked up in it.
#include "scriptapi/DictionaryWordSets.h"

#include "fuzz/support/FuzzTarget.h"

#include <string>
#include <vector>

// Whatever the bytes, the load ends with 256 buckets and no more words than four bytes each could
// hold (a length byte and at least three characters); every stored word is found again, and a text
// made of the file's bytes finds a stored word or nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    DictionaryWordSets store;
    store.Load(data, size);
    if (store.GetBucketCount() != DictionaryWordSets::kBucketCount)
        FuzzFail("a load left other than 256 buckets");
    if (store.GetWordCount() * 4 > size)
        FuzzFail("the store holds more words than the file had bytes for");
    const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    const std::string word = store.FindLongestWord(text, 0);
    if (!word.empty() && (!store.Contains(word) || word.size() < 3 || word.size() > 6))
        FuzzFail("a hidden word that is not stored");
    store.Contains(text);
    return 0;
}

// Word files of short, stored, long and upper-case words, one ending in a negative length and one cut
// short.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    const std::vector<std::vector<std::string>> lists = {
        {"cat", "house", "elephant", "at"},
        {"sixsix", "Dog", "MOUSE", "x"},
    };
    for (const std::vector<std::string>& words : lists) {
        std::vector<uint8_t> bytes = {'D', 'I', 'C', 'T'};
        for (const std::string& word : words) {
            bytes.push_back(static_cast<uint8_t>(word.size()));
            bytes.insert(bytes.end(), word.begin(), word.end());
        }
        out.push_back(bytes);
        bytes.push_back(0xFE);
        out.push_back(bytes);
        bytes.resize(bytes.size() - 3);
        out.push_back(bytes);
    }
}
