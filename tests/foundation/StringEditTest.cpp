// String: the in-place editors (trim, replace, escape, scope prefix, enclosed spans).
#include "foundation/String.h"
#include "tests/foundation/StringPrinting.h"

#include <gtest/gtest.h>

TEST(StringEdit, Trim) {
    struct Case {
        const char* in;
        const char* trimmed;
        const char* noNewlines;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t\r\n", "", " \t"},
        {"  a b \n", "a b", "  a b "},
        {"x\r\n\r\n", "x", "x"},
        {"\na\n", "a", "\na"},
        {"\v a", "\v a", "\v a"}, // only " \t\r\n" are white space
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.in).Trim(), c.trimmed) << '"' << c.in << '"';
        EXPECT_EQ(String(c.in).TrimTrailingNewlines(), c.noNewlines) << '"' << c.in << '"';
    }
}

// A replacement containing the searched text must not be replaced again (no endless growth).
TEST(StringEdit, ReplaceAll) {
    struct Case {
        const char* in;
        const char* from;
        const char* to;
        const char* out;
    };
    const Case cases[] = {
        {"aba", "a", "aa", "aabaa"}, {"aaaa", "aa", "b", "bb"},
        {"abc", "", "x", "abc"}, // nothing to find: unchanged, and no endless loop
        {"abc", "b", "", "ac"},      {"xyz", "q", "r", "xyz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.in).ReplaceAll(c.from, c.to), c.out) << c.in;
}

TEST(StringEdit, ReplaceWholeWords) {
    struct Case {
        const char* in;
        const char* from;
        const char* to;
        const char* extra;
        const char* out;
    };
    const Case cases[] = {
        {"cat cats cat", "cat", "dog", nullptr, "dog cats dog"},
        {"catcat cat", "cat", "x", nullptr, "catcat x"}, // the rest of a longer word is skipped
        {"cat-a cat", "cat", "x", "-", "cat-a x"},
        {"a+b a+", "a+", "c", nullptr, "cb c"},
        {"cat", "cat", "cat cat", nullptr, "cat cat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.in).ReplaceWholeWords(c.from, c.to, c.extra), c.out) << c.in;
}

TEST(StringEdit, CharacterEditors) {
    EXPECT_EQ(String(" a b  c ").RemoveSpaces(), "abc");
    EXPECT_EQ(String("a-b_c-d").RemoveChars("-_"), "abcd");
    EXPECT_EQ(String("a/b/c").ReplaceForwardSlashes(), "a\\b\\c");
    EXPECT_EQ(String("a\\b\\c").ReplaceBackslashes(), "a/b/c");
    EXPECT_EQ(String("a b c").SpacesToUnderscores(), "a_b_c");
    EXPECT_EQ(String("Map<a:b,\"c\"> *?").ReplaceReservedFileNameChars(), "Map_a_b,_c_____");
    EXPECT_EQ(String("a b  c").EscapeSpacesForUrl(), "a%20b%20%20c");
    EXPECT_EQ(String("a\\b\\\\c").DoubleBackslashes(), "a\\\\b\\\\\\\\c");
    EXPECT_EQ(String("say \"hi\"").EscapeQuotes(), "say \\\"hi\\\"");
}

TEST(StringEdit, StripScopePrefix) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Ns::Name", "Name"}, {"a|b", "b"}, {"A::B|c", "c"}, {"a|B::c", "c"}, {"plain", "plain"}, {"x:", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.in).StripScopePrefix(), c.out) << c.in;
}

// Bracketed remarks leave dialog text; tidy mode keeps one space (two after a full stop), and a
// close marker before the first open marker stops the whole pass.
TEST(StringEdit, RemoveEnclosed) {
    struct Case {
        const char* in;
        bool tidy;
        const char* out;
    };
    const Case cases[] = {
        {"Go [x] now", true, "Go now"}, {"Done. [x] Next", true, "Done.  Next"},
        {"[x]Text", true, "Text"},      {"Go [x] now", false, "Go  now"},
        {"] [x]", true, "] [x]"},       {"a [x] b [y] c", true, "a b c"},
        {"a   [x]   b", true, "a b"},   {"a [x", true, "a [x"},
        {"[a][b]c", false, "c"},        {"end [x]", true, "end "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.in).RemoveEnclosed("[", "]", c.tidy), c.out) << c.in;
}

// Markers longer than one character are found and removed whole.
TEST(StringEdit, RemoveEnclosedLongMarkers) {
    EXPECT_EQ(String("a <<x>> b").RemoveEnclosed("<<", ">>", true), "a b");
    EXPECT_EQ(String("a <<x>y>> b").RemoveEnclosed("<<", ">>", false), "a  b");
    EXPECT_EQ(String("a >> <<x>> b").RemoveEnclosed("<<", ">>", true), "a >> <<x>> b");
}
