// The script file loader behind luaL_loadfile: finds a script in the game's own folders, in its
// enciphered form ".lenc" first, reads it whole, deciphers it and compiles it.
#include "script/ScriptManager.h"

#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/GlobalHeap.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "object/ObjCacheManager.h"
#include "script/ScriptFileCipher.h"
#include "script/lua/Lua.h"

#include <cstring>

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

// A game started from its own medium keeps its saves in the game folder itself: that folder stays the
// game's, and refusing it would leave the game without a single script.
bool IsGameFolderPath(FileSysBase& fs, const String& path) {
    for (const int location : kGameLocations)
        if (FileSys_Directory* const game = fs.GetLocation(location))
            if (pathname::SamePath(pathname::WithTrailingSeparator(game->GetPath().View()).View(),
                                   pathname::WithTrailingSeparator(path.View()).View()))
                return true;
    return false;
}

// A folder of the game that lies inside the user's folder (a game kept among the user's files) stays
// the game's.
bool IsInGameFolderWithin(FileSysBase& fs, const FileSys_Directory* dir, const String& userPath) {
    for (const int location : kGameLocations)
        if (FileSys_Directory* const game = fs.GetLocation(location))
            if (IsInside(game, dir) && pathname::IsInsideFolder(game->GetPath().View(), userPath.View()))
                return true;
    return false;
}

// The save folder and the remote-sync folder hold files that users and servers write: a script or a
// precompiled chunk from there could be anyone's code (a crafted chunk can corrupt the interpreter's
// memory), so scripts load only from the game's own folders and archives. A user's folder is found by
// what it mounted, and by its path too: kept inside a folder of the game (`--save-folder` pointed into
// the game), its files are also reached through that folder's own directories.
bool IsUserWritable(FileSysBase& fs, FileSys_Directory* dir) {
    for (const int location : kUserLocations) {
        FileSys_Directory* const user = fs.GetLocation(location);
        if (!user || IsGameFolderPath(fs, user->GetPath()))
            continue;
        if (IsInside(user, dir))
            return true;
        const String userPath = user->GetPath();
        if (pathname::IsInsideFolder(dir->GetPath().View(), userPath.View()) &&
            !IsInGameFolderWithin(fs, dir, userPath))
            return true;
    }
    return false;
}

enum class Lookup { eMissing, eRefused, eFound };

Lookup FindScriptFile(FileSysBase& fs, const String& name) {
    FileSys_Directory* const holder = fs.FindDirectoryOfFile(name);
    if (!holder)
        return Lookup::eMissing;
    return IsUserWritable(fs, holder) ? Lookup::eRefused : Lookup::eFound;
}

// Opens a script of the game's own folders. The folder that answered for the name is checked first
// (no file of a user's folder is opened), then the folder that opened it: a name with a folder part is
// opened by that sub-folder, and only the opener says where the file lies.
Lookup OpenScriptFile(FileSysBase& fs, const String& name, FileInterface*& file) {
    file = nullptr;
    const Lookup lookup = FindScriptFile(fs, name);
    if (lookup != Lookup::eFound)
        return lookup;
    file = fs.OpenFile(name, eFileRead, FileSysBase::eSource_Any);
    if (!file)
        return Lookup::eMissing;
    if (FileSys_Directory* const opener = file->GetOwner(); opener && IsUserWritable(fs, opener)) {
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
