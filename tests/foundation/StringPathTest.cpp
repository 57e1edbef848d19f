// String: path and extension helpers, with '\' winning over '/' and folders that contain dots.
#include "foundation/String.h"
#include "tests/foundation/StringPrinting.h"

#include <gtest/gtest.h>

TEST(StringPath, FileNameAndDirectory) {
    struct Case {
        const char* path;
        const char* file;
        const char* dir;
        bool sep;
    };
    const Case cases[] = {
        {"x", "x", "", false},
        {"a/b", "b", "a/", true},
        {"a\\b/c", "b/c", "a\\", true}, // a '\' anywhere wins over '/'
        {"a\\b\\c.txt", "c.txt", "a\\b\\", true},
        {"dir\\", "", "dir\\", true},
        {"\\root", "root", "\\", true},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        const String p(c.path);
        EXPECT_EQ(p.GetFileName(), c.file) << c.path;
        EXPECT_EQ(p.GetDirectory(), c.dir) << c.path;
        EXPECT_EQ(p.HasPathSeparator(), c.sep) << c.path;
    }
}

TEST(StringPath, ParentDirectoryAndFolderName) {
    EXPECT_EQ(String("a\\b\\c\\").GetParentDirectory(), "a\\b\\");
    EXPECT_EQ(String("a\\b\\c").GetParentDirectory(), "a\\b\\");
    EXPECT_EQ(String("a").GetParentDirectory(), "");
    EXPECT_EQ(String("a\\b\\c.txt").GetParentFolderName(), "b");
    EXPECT_EQ(String("c.txt").GetParentFolderName(), "c.txt");
    EXPECT_EQ(String("a/b/c.txt").GetParentFolderName(), "a/b/c.txt"); // only '\' is sought
}

// Extensions belong to the file name: a dotted folder must neither give an extension nor be cut.
TEST(StringPath, Extensions) {
    struct Case {
        const char* path;
        const char* ext;
        const char* stem;
        const char* removed;
    };
    const Case cases[] = {
        {"tex.d3dtx", "d3dtx", "tex", "tex"}, {"a\\b.c\\tex.d3dtx", "d3dtx", "tex", "a\\b.c\\tex"},
        {"a.b\\tex", "", "tex", "a.b\\tex"},  {"noext", "", "noext", "noext"},
        {"x.tar.gz", "gz", "x.tar", "x.tar"}, {"trailing.", "", "trailing", "trailing"},
    };
    for (const Case& c : cases) {
        const String p(c.path);
        EXPECT_EQ(p.GetExtension(), c.ext) << c.path;
        EXPECT_EQ(p.GetFileNameWithoutExtension(), c.stem) << c.path;
        EXPECT_EQ(String(p).RemoveExtension(), c.removed) << c.path;
    }
}

// Setting an extension on a path whose folder holds a dot must keep the folder: the file name
// gains the extension ('a.b\tex' becomes 'a.b\tex.d3dtx', never 'a.d3dtx').
TEST(StringPath, SetExtension) {
    struct Case {
        const char* path;
        const char* ext;
        const char* out;
    };
    const Case cases[] = {
        {"a.b\\tex", "d3dtx", "a.b\\tex.d3dtx"},
        {"tex", "d3dtx", "tex.d3dtx"},
        {"tex.png", "d3dtx", "tex.d3dtx"},
        {"a.b/c.d/tex.png", "d3dtx", "a.b/c.d/tex.d3dtx"},
        {"tex.png", nullptr, "tex."},
        {"tex", "", "tex."},
    };
    for (const Case& c : cases) {
        String p(c.path);
        EXPECT_EQ(p.SetExtension(c.ext), c.out) << c.path;
    }
}

TEST(StringPath, TruncateAtSecondDot) {
    EXPECT_EQ(String("a.b.c.d").TruncateAtSecondDot(), "a.b");
    EXPECT_EQ(String("a.b").TruncateAtSecondDot(), "a.b");
    EXPECT_EQ(String("ab").TruncateAtSecondDot(), "ab");
}
