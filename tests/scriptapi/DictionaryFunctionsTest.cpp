// Word lists for word games: a word file made here (a header, then records of a signed length byte
// and the word) loaded into the store, words and hidden words looked up from scripts, and loads that
// would reach outside the game's folders refused.
#include "scriptapi/DictionaryWordSets.h"
#include "tests/scriptapi/StartedEngineTest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvtest {
namespace {

// A word file: four header bytes, then one record per entry. A record of `length` -1 holds the byte
// 0xFF as its length; `cut` ends the file that many bytes before the last record's end.
std::string MakeWordFile(const std::vector<std::string>& words, size_t cut = 0) {
    std::string bytes = "DICT";
    for (const std::string& word : words) {
        bytes.push_back(static_cast<char>(word.size()));
        bytes += word;
    }
    return bytes.substr(0, bytes.size() - cut);
}

DictionaryWordSets LoadedStore(const std::string& bytes) {
    DictionaryWordSets store;
    store.Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return store;
}

// A script call and its value.
struct DictionaryCall {
    const char* call;
    const char* result;
};

class DictionaryFunctions : public StartedEngineTest {
protected:
    void PrepareGame() override {
        Temp().WriteFile("game/Pack/default/words.dic",
                         MakeWordFile({"cat", "house", "elephant", "at", "Sat"}));
        Temp().WriteFile("outside/words.dic", MakeWordFile({"dog"}));
    }
    void TearDown() override {
        DictionaryWordSets::Get().Clear();
        StartedEngineTest::TearDown();
    }
    std::string Pack() const { return Temp().Path() + "/game/Pack/default/"; }
    // Each call's value as the script's "return" gives it.
    template <size_t N> void ExpectCalls(const DictionaryCall (&cases)[N]) {
        for (const DictionaryCall& c : cases)
            EXPECT_EQ(Run(std::string("return ") + c.call), c.result) << c.call;
    }
};

} // namespace

// Words of 3 to 6 bytes are stored upper-cased; shorter and longer records are read past without
// upsetting the ones after them.
TEST(DictionaryWordStore, ShortAndLongRecordsAreSkipped) {
    const DictionaryWordSets store =
        LoadedStore(MakeWordFile({"at", "cat", "elephant", "house", "sixsix", "seven77", "Ox", "dog"}));
    EXPECT_EQ(store.GetBucketCount(), 256);
    EXPECT_EQ(store.GetWordCount(), 4u);
    EXPECT_TRUE(store.Contains("CAT"));
    EXPECT_TRUE(store.Contains("HOUSE"));
    EXPECT_TRUE(store.Contains("SIXSIX"));
    EXPECT_TRUE(store.Contains("DOG"));
    EXPECT_FALSE(store.Contains("cat"));
    EXPECT_FALSE(store.Contains("AT"));
    EXPECT_FALSE(store.Contains("ELEPHANT"));
    EXPECT_FALSE(store.Contains("SEVEN77"));
    EXPECT_FALSE(store.Contains("OX"));
}

// A negative length ends the load: the words before it stay, nothing after it is read.
TEST(DictionaryWordStore, NegativeLengthEndsTheLoad) {
    std::string bytes = MakeWordFile({"cat"});
    bytes.push_back(static_cast<char>(0xFD));
    bytes += MakeWordFile({"dog"}).substr(4);
    const DictionaryWordSets store = LoadedStore(bytes);
    EXPECT_TRUE(store.Contains("CAT"));
    EXPECT_FALSE(store.Contains("DOG"));
    EXPECT_EQ(store.GetWordCount(), 1u);
}

// A record cut short by the end is dropped; so is a header alone, and bytes too short for a header
// leave the 256 empty buckets.
TEST(DictionaryWordStore, CutShortAndEmptyFiles) {
    const DictionaryWordSets cut = LoadedStore(MakeWordFile({"cat", "house"}, 1));
    EXPECT_TRUE(cut.Contains("CAT"));
    EXPECT_FALSE(cut.Contains("HOUS"));
    EXPECT_FALSE(cut.Contains("HOUSE"));
    EXPECT_EQ(cut.GetWordCount(), 1u);
    EXPECT_EQ(LoadedStore("DICT").GetWordCount(), 0u);
    const DictionaryWordSets tiny = LoadedStore("DI");
    EXPECT_EQ(tiny.GetBucketCount(), 256);
    EXPECT_EQ(tiny.GetWordCount(), 0u);
    EXPECT_FALSE(DictionaryWordSets().Contains("CAT"));
}

// The bucket is the top byte of the CRC-32 of the bytes as they are.
TEST(DictionaryWordStore, BucketIsTheTopByteOfTheCrc) {
    EXPECT_EQ(DictionaryWordSets::BucketOf("123456789"), 0xCB); // CRC-32 0xCBF43926
    EXPECT_EQ(DictionaryWordSets::BucketOf(""), 0);
}

// The longest word first, left to right within a length; windows starting with a space never match.
TEST(DictionaryWordStore, LongestHiddenWord) {
    const DictionaryWordSets store = LoadedStore(MakeWordFile({"cat", "house", "hat", "sat", "cats"}));
    struct Case {
        const char* text;
        int minimum;
        const char* word;
    };
    const Case cases[] = {
        {"thecatsat", 3, "CATS"}, {"thecatsat", 4, "CATS"}, {"thecatsat", 5, ""}, {"thehatsat", 3, "HAT"},
        {"thehatsat", 4, ""},     {"a house", 0, "HOUSE"},  {" cat", 3, "CAT"},   {"xyz", 0, ""},
        {"xyz", -4, ""},          {"cat", 9, "CAT"},        {"cats", 9, "CATS"},  {"", 0, ""},
        {"hatcat", 3, "HAT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.FindLongestWord(c.text, c.minimum), c.word) << c.text << " " << c.minimum;
}

// The script face: case counts in a match and the argument is not changed.
TEST_F(DictionaryFunctions, MatchAndSubString) {
    Run("DictionaryLoad('" + Pack() + "words.dic')");
    const DictionaryCall cases[] = {
        {"tostring(DictionaryMatch('CAT'))", "true"},
        {"tostring(DictionaryMatch('cat'))", "false"},
        {"tostring(DictionaryMatch('HOUSE'))", "true"},
        {"tostring(DictionaryMatch('ELEPHANT'))", "false"},
        {"tostring(DictionaryMatch('SAT'))", "true"},
        {"tostring(DictionaryMatch('AT'))", "false"},
        {"DictionaryMatchSubString('thecatsat', 3)", "CAT"},
        {"DictionaryMatchSubString('thecatsat', 4)", "nil"},
        {"DictionaryMatchSubString('the cat', 3)", "CAT"},
        {"DictionaryMatchSubString('zzzz', 0)", "nil"},
        {"DictionaryMatchSubString('myhouse')", "HOUSE"},
        {"DictionaryMatchSubString('cat', -2)", "CAT"},
    };
    ExpectCalls(cases);
}

// A zero byte is one more character of the word or text: it neither ends a lookup early nor hides what
// follows it.
TEST_F(DictionaryFunctions, ZeroBytesAreCharactersOfTheText) {
    Temp().WriteFile("game/Pack/default/zero.dic", MakeWordFile({"cat", std::string("ab\0", 3), "dog"}));
    Run("DictionaryLoad('" + Pack() + "zero.dic')");
    const DictionaryCall cases[] = {
        {"tostring(DictionaryMatch('CAT\\0'))", "false"},
        {"tostring(DictionaryMatch('CAT\\0X'))", "false"},
        {"tostring(DictionaryMatch('AB\\0'))", "true"},
        {"tostring(DictionaryMatch('AB'))", "false"},
        {"DictionaryMatchSubString('x\\0hotdog', 3)", "DOG"},
        {"tostring(DictionaryMatchSubString('xab\\0y', 3) == 'AB\\0')", "true"},
    };
    ExpectCalls(cases);
}

// Relative names start in the script folder; a second load replaces the words.
TEST_F(DictionaryFunctions, RelativeNamesAndReplacement) {
    Run("FileSetCWD('" + Pack() + "')");
    Run("DictionaryLoad('words.dic')");
    EXPECT_EQ(Run("return tostring(DictionaryMatch('HOUSE'))"), "true");
    Temp().WriteFile("game/Pack/default/more.dic", MakeWordFile({"mouse"}));
    Run("DictionaryLoad('more.dic')");
    EXPECT_EQ(Run("return tostring(DictionaryMatch('HOUSE'))"), "false");
    EXPECT_EQ(Run("return tostring(DictionaryMatch('MOUSE'))"), "true");
    Run("FileSetCWD('" + Temp().Path() + "')");
    Run("FileSetCWD('nowhere')");
}

// A file outside the mounted folders, by ".." or by an absolute name, loads nothing and leaves the
// store empty; so does a missing one.
TEST_F(DictionaryFunctions, LoadsOutsideTheGameLeaveTheStoreEmpty) {
    const std::string loads[] = {
        "DictionaryLoad('" + Temp().Path() + "/outside/words.dic')",
        "DictionaryLoad('" + Pack() + "../../../outside/words.dic')",
        "DictionaryLoad('" + Pack() + "missing.dic')",
        "DictionaryLoad(nil)",
    };
    for (const std::string& load : loads) {
        Run("DictionaryLoad('" + Pack() + "words.dic')");
        ASSERT_EQ(Run("return tostring(DictionaryMatch('CAT'))"), "true");
        Run(load);
        EXPECT_EQ(DictionaryWordSets::Get().GetWordCount(), 0u) << load;
        EXPECT_EQ(Run("return tostring(DictionaryMatch('DOG'))"), "false") << load;
        EXPECT_EQ(Run("return DictionaryMatchSubString('hotdog', 3)"), "nil") << load;
    }
}

} // namespace cvtest
