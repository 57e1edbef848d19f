// Resource folders: the folders the start-up mounts, in which order and under which location slots,
// and the kinds of files inside them that mount as directories. Each mounted folder goes to the
// engine's owned directories, which the shutdown deletes.
//
// The search order they make: the pack folder's "Localized" folder, the global archives' folder, the
// pack folder (with its archives), the save folder (with its archives), the global folder, and the
// install folder last.
#pragma once

class CVArchive;
class FileSys_Directory;

// The start-up calls them in this order, the install folder after the preferences are read.
// The global folder: front of the search list, location 4, the current directory. Always true.
bool MountGlobalFolder();
// The save folder: front of the search list, location 0, its archives mounted. Always true.
bool MountSaveFolder();
// The pack folder: front of the search list, location 2, the current directory; then the global
// archives when the game ships in packs, the "Localized" folder with its sub-folders closed, the pack
// folder's archives and the platform settings. No pack folder is a fatal error (the platform's box
// ends the process); a platform that returns from it gets false.
bool MountResourceFolders();
// The install folder: end of the search list, location 1. False without one.
bool MountInstallFolder();

// Mounts the archives and zip files of a folder and of the folders below it, unless some are mounted
// there already: mounting a folder twice would list each of its archives twice.
void MountArchivesOnce(FileSys_Directory& folder);
// The first directory mounted in the save folder when it is an archive; null otherwise (user data
// lives in plain folders: UsesUserArchive is false).
CVArchive* GetUserArchive();
