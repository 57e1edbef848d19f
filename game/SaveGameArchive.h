// What saving a game needs of the archives: whether saves go into the user archive, which archive that
// is, and the call that stores saved files there.
#pragma once
#include "filesys/FileSys_Directory.h"

class CVArchive;

class SaveGame {
public:
    // False: user data lives in a plain folder, so saves never rewrite an archive.
    static bool UsesUserArchive();
    // The mounted archive whose file is "user.cvarch", or null.
    static CVArchive* GetUserArchive();
    // The save's call into the archive writer: files (source file name -> entry name) go into the user
    // archive, only when saves use it. False when they do not, or when the archive refuses them.
    static bool StoreInUserArchive(const FileNameMap& files);
};
