// What saving a game needs of the archives: saves do not go into the user archive.
#include <gtest/gtest.h>

#include "filesys/CVArchive.h"
#include "foundation/Map.h"
#include "game/SaveGame.h"

// The user archive is found by its file name, but saves never rewrite it: the call answers false and
// leaves the archive as it was.
TEST(SaveGameArchive, SavesStayOutOfTheUserArchive) {
    EXPECT_FALSE(SaveGame::UsesUserArchive());
    EXPECT_EQ(SaveGame::GetUserArchive(), nullptr);
    CVArchive other, user;
    other.Open("/nowhere/other.cvarch");
    user.Open("/nowhere/User.cvarch");
    EXPECT_EQ(SaveGame::GetUserArchive(), &user);
    FileNameMap files;
    files["/nowhere/save1.dat"] = "save1.dat";
    EXPECT_FALSE(SaveGame::StoreInUserArchive(files));
    EXPECT_EQ(user.GetEntryCount(), 0);
}
