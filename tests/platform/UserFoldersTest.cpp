// The user's documents folder as a "user-dirs.dirs" file names it, and the folders of this user.
#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <string>

// Only a quoted "$HOME/..." or absolute value counts; the last usable line wins; the home itself
// means "not set"; escapes are undone.
TEST(PlatformUserFolders, ParseUserDirsDocuments) {
    struct Case {
        const char* mText;
        bool mFound;
        const char* mFolder;
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", true, "/home/ann/Documents"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"  \r\n", true,
         "/home/ann/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/data/docs/\"", true, "/data/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", true, "/home/ann/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", true, "/home/ann/b"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"relative\"\n", true, "/home/ann/a"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", false, ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", false, ""},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"", false, ""},
        {"XDG_DOCUMENTS_DIR=$HOME/Documents", false, ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents", false, ""},
        {"XDG_DOCUMENTS_DIR_OLD=\"$HOME/Old\"", false, ""},
        {"", false, ""},
        {"\x01\x02=\"\"\n\"\n=", false, ""},
    };
    for (const Case& c : cases) {
        std::string folder = "untouched";
        EXPECT_EQ(platform::ParseUserDirsDocuments(c.mText, "/home/ann", folder), c.mFound) << c.mText;
        EXPECT_EQ(folder, c.mFound ? std::string(c.mFolder) : std::string("untouched")) << c.mText;
    }
}

// Whatever the environment says, the folders handed out are absolute.
TEST(PlatformUserFolders, FoldersAreAbsolute) {
    for (const std::string& folder :
         {platform::GetHomeFolder(), platform::GetConfigHome(), platform::GetDocumentsFolder()})
        EXPECT_TRUE(folder.empty() || folder.front() == '/') << folder;
}
