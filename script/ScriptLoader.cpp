// The script file loader behind luaL_loadfile: finds a script in the game's own folders, in its
// enciphered form ".lenc" first, reads it whole, deciphers it and compiles it.
#include "script/ScriptManager.h"

#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/FileWin32.h"
#include "filesys/PathName.h"
#include "foundation/CriticalSection.h"
#include "foundation/EngineStatics.h"
#include "foundation/GlobalHeap.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "object/ObjCacheManager.h"
#include "script/ScriptFileCipher.h"
#include "platform/FileSystem.h"
#include "script/lua/Lua.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kBufferAlignment = 4;

// The whole file, handed to the compiler in a single block.
struct ChunkSource {
    const char* mpData;
    size_t mSize;
    size_t mOffset;
};

const char* ChunkReader(lua_State*, void* data, size_t* size) {
    ChunkSource& source = *static_cast<ChunkSource*>(data);
    if (source.mOffset >= source.mSize) {
        *size = 0;
        return nullptr;
    }
    const char* const block = source.mpData + source.mOffset;
    *size = source.mSize;
    source.mOffset += source.mSize;
    return block;
}

bool IsInside(FileSys_Directory* root, const FileSys_Directory* dir) {
    if (root == dir)
        return true;
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (IsInside(root->GetChild(i), dir))
            return true;
    return false;
}

// The folders users and servers write, and the folders of the game itself.
const int kUserLocations[] = {FileSysBase::eLocation_Save, FileSysBase::eLocation_RemoteSync};
const int kGameLocations[] = {FileSysBase::eLocation_Pack, FileSysBase::eLocation_Install,
                              FileSysBase::eLocation_Global};

// Where a directory lies on the disk, resolved (platform::RealPath): its own path when that is
// absolute (a folder, an archive file), else that of the nearest directory above it whose path is (a
// zip file is mounted by its bare name). Empty when unknown.
std::string RealPathOf(FileSys_Directory* dir) {
    for (; dir; dir = dir->GetParent()) {
        const std::string os = pathname::ToOsPath(dir->GetPath().View());
        if (!os.empty() && os[0] == '/')
            return platform::RealPath(os);
    }
    return std::string();
}

// The resolved paths of the location folders, made once for each folder a location names: a location
// given another folder, or its folder given another path, is resolved anew, and a folder that could not
// be resolved (not made yet) is tried again at the next look.
class LocationRealPaths {
public:
    std::string Get(FileSysBase& fs, int location) {
        FileSys_Directory* const dir = fs.GetLocation(location);
        if (!dir)
            return std::string();
        const String path = dir->GetPath();
        CriticalSectionLock lock(&mLock);
        Entry& entry = mEntries[location];
        if (entry.mpDirectory != dir || entry.mPath != path || entry.mRealPath.empty()) {
            entry.mpDirectory = dir;
            entry.mPath = path;
            entry.mRealPath = RealPathOf(dir);
        }
        return entry.mRealPath;
    }

private:
    struct Entry {
        const FileSys_Directory* mpDirectory = nullptr;
        String mPath;
        std::string mRealPath;
    };
    CriticalSection mLock;
    Entry mEntries[FileSysBase::kLocationCount];
};

std::string LocationRealPath(FileSysBase& fs, int location) {
    static EngineStatic<LocationRealPaths> sPaths("ScriptLoaderLocationPaths");
    return sPaths->Get(fs, location);
}

// A game started from its own medium keeps its saves in the game folder itself: that folder stays the
// game's, and refusing it would leave the game without a single script.
bool IsGameFolder(FileSysBase& fs, FileSys_Directory* user, const std::string& userReal) {
    for (const int location : kGameLocations)
        if (FileSys_Directory* const game = fs.GetLocation(location)) {
            if (game == user ||
                pathname::SamePath(pathname::WithTrailingSeparator(game->GetPath().View()).View(),
                                   pathname::WithTrailingSeparator(user->GetPath().View()).View()))
                return true;
            if (!userReal.empty() && LocationRealPath(fs, location) == userReal)
                return true;
        }
    return false;
}

// A folder of the game that lies inside the user's folder (a game kept among the user's files) stays
// the game's: the place lies in such a folder.
bool IsInGameFolderWithin(FileSysBase& fs, const std::string& realPath, const std::string& userReal) {
    for (const int location : kGameLocations) {
        const std::string game = LocationRealPath(fs, location);
        if (!game.empty() && platform::IsRealPathInside(game, userReal) &&
            platform::IsRealPathInside(realPath, game))
            return true;
    }
    return false;
}

// The save folder and the remote-sync folder hold files that users and servers write: a script or a
// precompiled chunk from there could be anyone's code (a crafted chunk can corrupt the interpreter's
// memory), so scripts load only from the game's own folders and archives. A user's folder is found by
// what it mounted, and by where it lies on the disk: kept inside a folder of the game (`--save-folder`
// pointed into the game, spelt in any way or reached through a symbolic link), its files are also
// reached through that folder's own directories. `realPath` is where the directory, or the file opened
// from it, lies (empty when unknown).
bool IsUserWritable(FileSysBase& fs, FileSys_Directory* dir, const std::string& realPath) {
    for (const int location : kUserLocations) {
        FileSys_Directory* const user = fs.GetLocation(location);
        if (!user)
            continue;
        const std::string userReal = LocationRealPath(fs, location);
        if (IsGameFolder(fs, user, userReal))
            continue;
        if (IsInside(user, dir))
            return true;
        if (!userReal.empty() && !realPath.empty() && platform::IsRealPathInside(realPath, userReal) &&
            !IsInGameFolderWithin(fs, realPath, userReal))
            return true;
    }
    return false;
}

enum class Lookup { eMissing, eRefused, eFound };

Lookup FindScriptFile(FileSysBase& fs, const String& name) {
    FileSys_Directory* const holder = fs.FindDirectoryOfFile(name);
    if (!holder)
        return Lookup::eMissing;
    return IsUserWritable(fs, holder, RealPathOf(holder)) ? Lookup::eRefused : Lookup::eFound;
}

// Where an opened file lies: a plain file as the system opened it (whatever the name's spelling or the
// links on the way), an entry of an archive or a zip file where its directory lies.
std::string RealPathOfOpened(FileInterface* file) {
    if (const FileWin32* const plain = dynamic_cast<const FileWin32*>(file))
        if (std::string path = plain->GetRealPath(); !path.empty())
            return path;
    return RealPathOf(file->GetOwner());
}

// Opens a script of the game's own folders. The folder that answered for the name is checked first
// (no file of a user's folder is opened), then the file that was opened: a name with a folder part is
// opened by that sub-folder, the disk may have changed since the look, and only the opened file says
// where it lies.
Lookup OpenScriptFile(FileSysBase& fs, const String& name, FileInterface*& file) {
    file = nullptr;
    const Lookup lookup = FindScriptFile(fs, name);
    if (lookup != Lookup::eFound)
        return lookup;
    file = fs.OpenFile(name, eFileRead, FileSysBase::eSource_Any);
    if (!file)
        return Lookup::eMissing;
    if (IsUserWritable(fs, file->GetOwner(), RealPathOfOpened(file))) {
        fs.CloseFile(file);
        file = nullptr;
        return Lookup::eRefused;
    }
    return Lookup::eFound;
}

String EncipheredName(const String& name) {
    String enciphered(name);
    enciphered.SetExtension(kScriptEncipheredExtension);
    return enciphered;
}

// The buffer of one file plus its terminating zero: the main thread's scratch buffer when it is free
// and large enough, else the global heap.
class FileBuffer {
public:
    explicit FileBuffer(int32_t bytes) {
        if (!FastTempBuffer::IsLocked() && bytes <= FastTempBuffer::GetFreeBytes())
            mpData = static_cast<char*>(FastTempBuffer::Lock());
        mbScratch = mpData != nullptr;
        if (!mpData)
            mpData = static_cast<char*>(GlobalHeap::Alloc(static_cast<uint32_t>(bytes), kBufferAlignment));
    }
    ~FileBuffer() {
        if (mbScratch)
            FastTempBuffer::Unlock();
        else
            GlobalHeap::Free(mpData);
    }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    char* Get() const { return mpData; }

private:
    char* mpData = nullptr;
    bool mbScratch = false;
};

int CannotRead(lua_State* L, const String& path, const char* reason) {
    lua_pushfstring(L, "cannot read %s: %s", path.c_str(), reason);
    return ScriptManager::kStatusNoFile;
}

} // namespace

int ScriptManager::LoadFile(lua_State* L, const char* path) {
    const String name(path);
    FileSysBase* const fs = FileSysBase::Get();
    if (!path || !fs)
        return CannotRead(L, name, path ? "no file system" : "scripts are not read from standard input");

    // The enciphered form first; then the name as passed, read as it is (game makers work on plain
    // files, shipped games carry the enciphered ones).
    const String enciphered = EncipheredName(name);
    FileInterface* file = nullptr;
    Lookup lookup = OpenScriptFile(*fs, enciphered, file);
    const bool decipher = lookup == Lookup::eFound;
    if (lookup != Lookup::eFound && !name.EqualsIgnoreCase(enciphered.View())) {
        const Lookup plain = OpenScriptFile(*fs, name, file);
        lookup = lookup == Lookup::eRefused && plain == Lookup::eMissing ? Lookup::eRefused : plain;
    }
    if (lookup == Lookup::eRefused)
        return CannotRead(L, name, "it lies in a user-writable folder");
    if (!file)
        return CannotRead(L, name, "no such file in the game's folders");

    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        cache->LoadHeartbeat(false);
    const int32_t size = file->GetSize();
    if (size < 0 || size == INT32_MAX) {
        fs->CloseFile(file);
        return CannotRead(L, name, "the file size is unusable");
    }
    FileBuffer buffer(size + 1);
    if (!buffer.Get()) {
        fs->CloseFile(file);
        return CannotRead(L, name, "no memory for the file");
    }
    const int32_t read = file->Read(buffer.Get(), size);
    fs->CloseFile(file);
    if (read != size)
        return CannotRead(L, name, "the file ended early");

    if (decipher)
        DecipherScriptBytes(reinterpret_cast<uint8_t*>(buffer.Get()), static_cast<size_t>(size));
    buffer.Get()[size] = '\0';
    ChunkSource source{buffer.Get(), static_cast<size_t>(size), 0};
    return lua_load(L, &ChunkReader, &source, name.c_str());
}

bool ScriptManager::EncryptedVariantExists(const String& name) {
    FileSysBase* const fs = FileSysBase::Get();
    return fs && fs->ExistFile(EncipheredName(name));
}

bool ScriptManager::ScriptFileExists(const String& name) {
    FileSysBase* const fs = FileSysBase::Get();
    return fs && !name.empty() &&
           (FindScriptFile(*fs, EncipheredName(name)) == Lookup::eFound ||
            FindScriptFile(*fs, name) == Lookup::eFound);
}
