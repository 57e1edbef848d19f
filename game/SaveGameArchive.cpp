// What saving a game needs of the archives.
#include "game/SaveGame.h"

#include "filesys/CVArchive.h"
#include "filesys/PathName.h"

namespace {
// Looks up the user archive among the mounted archives and puts storing into it behind one switch;
// the switch is off, so a store returns false before any lookup.
constexpr const char* kUserArchiveName = "user.cvarch";
} // namespace

bool SaveGame::UsesUserArchive() {
    return false;
}

CVArchive* SaveGame::GetUserArchive() {
    // Folder and letter case are ignored, and the first match in list order wins.
    const LinkedList<CVArchive>& archives = CVArchive::GetArchiveList();
    for (CVArchive* a = archives.GetHead(); a; a = LinkedList<CVArchive>::GetNext(a))
        if (pathname::EqualsIgnoreCase(pathname::FileName(a->GetName()), kUserArchiveName))
            return a;
    return nullptr;
}

bool SaveGame::StoreInUserArchive(const FileNameMap& files) {
    if (!UsesUserArchive())
        return false;
    CVArchive* const archive = GetUserArchive();
    return archive && archive->AddFiles(files);
}
