// Path text: folder and file parts, escaping names, and both wildcard dialects.
#include "filesys/PathName.h"

#include "foundation/String.h"
#include "foundation/Map.h"
#include "foundation/Set.h"

#include <gtest/gtest.h>

// Both separators split a name; a mistake here sends files to the wrong folder.
TEST(PathName, Parts) {
    struct Case {
        const char* name;
        const char* file;
        const char* folder;
        const char* ext;
    };
    const Case cases[] = {
        {"boot.lua", "boot.lua", "", "lua"},
        {"a\\b\\Boot.LUA", "Boot.LUA", "a\\b\\", "LUA"},
        {"a/b/c", "c", "a/b/", ""},
        {"/abs/dir/", "", "/abs/dir/", ""},
        {"mixed\\x/y.tar.gz", "y.tar.gz", "mixed\\x/", "gz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathname::FileName(c.name), c.file) << c.name;
        EXPECT_EQ(pathname::Directory(c.name), c.folder) << c.name;
        EXPECT_EQ(pathname::Extension(c.name), c.ext) << c.name;
    }
}

// Names that would climb out of a mounted folder must be recognised in every spelling.
TEST(PathName, EscapingNames) {
    struct Case {
        const char* name;
        bool absolute;
        bool parent;
    };
    const Case cases[] = {
        {"scripts/boot.lua", false, false}, {"/etc/passwd", true, false},  {"\\etc\\passwd", true, false},
        {"C:\\game\\x", true, false},       {"..", false, true},           {"a/../../b", false, true},
        {"a\\..\\b", false, true},          {"..foo/bar..", false, false}, {"x/..", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathname::IsAbsolute(c.name), c.absolute) << c.name;
        EXPECT_EQ(pathname::HasParentSegment(c.name), c.parent) << c.name;
    }
}

// A name from data that must stay directly inside its folder is one plain name; a folder's own name is
// its last name whatever separators end it.
TEST(PathName, SingleAndLastNames) {
    struct Case {
        std::string_view name;
        bool single;
        const char* last;
    };
    const Case cases[] = {
        {"german", true, "german"},
        {"..", false, ".."},
        {".", false, "."},
        {"", false, ""},
        {"a/b", false, "b"},
        {"a\\b\\", false, "b"},
        {"/g/Pack/default/", false, "default"},
        {"C:x", false, "C:x"},
        {std::string_view("ab\0c", 4), false, "ab"},
        {"..german", true, "..german"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathname::IsSingleName(c.name), c.single) << c.name;
        EXPECT_EQ(pathname::LastName(c.name).c_str(), std::string(c.last)) << c.name;
    }
}

// A folder holds what starts with its own path and a separator: a sibling that only shares the
// folder's text ("saves2") must not count as inside it.
TEST(PathName, InsideFolder) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/g/saves/x.lua", "/g/saves/", true},
        {"/g/saves/x.lua", "/g/saves", true},
        {"\\G\\Saves\\x.lua", "/g/saves/", true},
        {"/g/saves/", "/g/saves/", true},
        {"/g/saves2/x.lua", "/g/saves", false},
        {"/g/save", "/g/saves/", false},
        {"/g/x.lua", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathname::IsInsideFolder(c.path, c.folder), c.inside) << c.path << " / " << c.folder;
}

// Folder matching lets "*.*" take names without a dot and lets '?' take a dot; the engine's own
// matching never lets '?' take a dot.
TEST(PathName, Wildcards) {
    struct Case {
        const char* name;
        const char* pattern;
        bool folder;
        bool engine;
    };
    const Case cases[] = {
        {"Boot.LUA", "*.lua", true, true},
        {"boot.lu", "*.lua", false, false},
        {"README", "*.*", true, false},
        {"a.b.c", "*.*", true, true},
        {"abc", "a?c", true, true},
        {"a.c", "a?c", true, false},
        {"x.lua", "?.lua", true, true},
        {"xy.lua", "?.lua", false, false},
        {"save01.dat", "SAVE*.DAT", true, true},
        {"", "*", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathname::MatchesFolderWildcard(c.name, c.pattern), c.folder)
            << c.name << " / " << c.pattern;
        EXPECT_EQ(pathname::MatchesWildcard(c.name, c.pattern), c.engine) << c.name << " / " << c.pattern;
    }
}
