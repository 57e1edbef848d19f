// Wildcard masks: '*' any run, '?' any byte but '.', case-blind, full match or match inside.
#include "foundation/String.h"
#include "tests/foundation/StringPrinting.h"

#include <gtest/gtest.h>
#include <cstring>

// A wrong backtrack, a '?' that swallows a dot or case-sensitive letters each flip one of these.
TEST(Wildcard, FullMatch) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"*.lua", "Boot.LUA", true},
        {"*.lua", "boot.lu", false},
        {"?.txt", "..txt", false},
        {"?.txt", "a.txt", true},
        {"a*", "a", true},
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"**b", "ab", true},
        {"*ab*cd", "xabyabzcd", true},
        {"*ab*cd", "xabyabzcde", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"prefs_*", "PREFS_general.prop", true},
        {"*a*a*a", "aaa", true},
        {"*a*a*a", "aa", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.pattern).MatchesWildcard(c.text), c.match) << c.pattern << " / " << c.text;
        EXPECT_EQ(String(c.pattern).WildcardCompare(String(c.text)), !c.match)
            << c.pattern << " / " << c.text;
    }
}

TEST(Wildcard, MatchInside) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"ab", "xaby", true}, {"ab", "xayb", false},  {"a?c", "zzabcz", true},
        {"", "x", true},      {"b*d", "abcde", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text, nullptr, 1), c.match) << c.pattern << " / " << c.text;
}

// A list of masks separated by ';' is matched one mask at a time through the pattern end.
TEST(Wildcard, PatternEndStopsAtSeparator) {
    const char* list = "*.lua;*.lenc";
    const char* semi = std::strchr(list, ';');
    EXPECT_TRUE(WildcardMatch(list, "boot.lua", semi));
    EXPECT_FALSE(WildcardMatch(list, "boot.lenc", semi));
    EXPECT_TRUE(WildcardMatch(semi + 1, "boot.lenc"));
}

// The folder dialect differs only in '?', which takes a '.' there; everything else matches alike.
TEST(Wildcard, Dialects) {
    struct Case {
        const char* pattern;
        const char* text;
        bool engine;
        bool folder;
    };
    const Case cases[] = {
        {"a?b", "a.b", false, true},       {"?.txt", "..txt", false, true},
        {"*.lua", "Boot.LUA", true, true}, {"b?ot.*", "BOOT.lua", true, true},
        {"a?c", "ac", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.engine) << c.pattern << " / " << c.text;
        EXPECT_EQ(WildcardMatch(c.pattern, c.text, nullptr, 0, true), c.folder)
            << c.pattern << " / " << c.text;
    }
}
