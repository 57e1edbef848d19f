// The abstract directory: one node of the tree that answers for its names and asks its children.
#pragma once
#include "foundation/ContainersFwd.h"
#include "foundation/List.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"

#include <cstdint>
#include <vector>

class FileInterface;

using FileNameSet = Set<String>;
using FileNameMap = Map<String, String>;
using FileOwnerMap = Map<String, FileNameSet>;
using FileSymbolMap = Map<Symbol, Symbol>;

// Where a lookup found a file on the disk, for a reader that opens it there itself (LocateFile).
struct FileOnDisk {
    std::string mOsPath; // empty when the holder is not a plain folder on fixed media
    int64_t mSize = -1;  // the size the lookup's look at the disk saw; -1 when it saw no plain file
};

class FileSys_Directory {
public:
    // Flag bits: 8 disables the directory; 1, 2, 4 and 64 are kind bits (2: removable media).
    enum : uint32_t { eKind1 = 0x1, eKindRemovable = 0x2, eKind4 = 0x4, eDisabled = 0x8, eKind64 = 0x40 };

    // Creates a child directory for a mounted file (an archive or a zip file) of a folder.
    // `path` is the folder's path followed by the file name; `kind` the folder's kind.
    // The factory opens it; a file that cannot be opened still gives an (empty) directory.
    using MountFactory = FileSys_Directory* (*)(const String& path, uint32_t kind);
    struct MountKind {
        const char* mpPattern; // "*.cvarch", "*.zip"
        bool mbSkipFolders;    // a folder whose name matches is not mounted
        MountFactory mFactory;
        // A file (folder path followed by the name) that is served another way and must not be mounted
        // a second time here; null: every matching file mounts.
        bool (*mServedElsewhere)(const String& path) = nullptr;
    };
    // The kinds that MountArchives mounts, in the order it mounts them. The table is not copied.
    static void SetMountKinds(const MountKind* kinds, int count);
    // Called by UnmountChildren for every file name of a child before the child goes, so that the
    // resource cache can drop what it loaded from there. Null: nothing is called.
    using UnmountHook = void (*)(const String& fileName);
    static void SetUnmountHook(UnmountHook hook);
    // Calls the hook for one file name that left the mounted folders another way (deleted, replaced).
    static void NotifyUnmountedFile(const String& fileName);

    // What a lookup by Symbol fills in: whether a directory holds the name, which one, and the
    // name as that directory spells it.
    struct SymbolRecord {
        Symbol mSymbol;
        bool mbFound = false;
        FileSys_Directory* mpDirectory = nullptr;
        String mName;
    };

    FileSys_Directory() = default;
    explicit FileSys_Directory(const String& path) : mPath(path) {}
    virtual ~FileSys_Directory();
    FileSys_Directory(const FileSys_Directory&) = delete;
    FileSys_Directory& operator=(const FileSys_Directory&) = delete;

    virtual void Init(const String& path, bool scan, uint32_t flags);
    virtual String GetPath() { return mPath; }
    virtual void SetPath(const String& path) {
        const MountChangeScope change;
        mPath = path;
    }
    virtual bool IsValid() = 0;
    // Sets or clears the disabled bit when the filter is empty or the path contains it.
    virtual void SetDisabled(bool disabled, bool recursive, const String& filter);
    virtual bool IsDisabled() { return (mFlags & eDisabled) != 0; }
    virtual void ScanSubdirectories() {}
    virtual FileSys_Directory* CreateSubdirectory(const String& name) = 0;
    virtual void AddChild(FileSys_Directory* child, bool atFront);
    // Before the first child whose lower-cased name (the last segment of its path) is not smaller; equal
    // keys put the newcomer first.
    virtual void AddChildSorted(FileSys_Directory* child);
    virtual FileSys_Directory* GetDirectoryByName(const String& name) = 0;
    // The directory whose path is exactly this folder path (either separator, any case): this one, else
    // the first in its children's trees, depth first; null when none is. Archives and zip files that
    // merely list such a folder do not answer: only this directory holds the folder's files.
    FileSys_Directory* FindFolderOfPath(const String& folder);
    virtual FileNameSet GetChildPaths();
    virtual void ClearFolder() {}
    virtual void MountArchives();
    virtual void UnmountChildren();
    virtual void Refresh();
    virtual bool ExistFile(const String& name) = 0;
    virtual FileInterface* OpenFile(const String& name, int mode) = 0;
    virtual FileInterface* OpenFileBySymbol(const Symbol& symbol, int mode);
    // Null gives false; otherwise closes the file, deletes it and gives what Close gave.
    virtual bool CloseFile(FileInterface* file);
    // out[0] the last-write time, out[1] the creation time (100 ns units since 1601).
    virtual bool GetFileTimes(const String& name, uint64_t out[2]);
    virtual bool PrefetchFile(const String& name, int flag);
    virtual bool CopyFile(const String& name, const String& newName, FileSys_Directory* target) = 0;
    virtual bool MoveFile(const String& name, const String& newName, FileSys_Directory* target) = 0;
    virtual bool DeleteFile(const String& name) = 0;
    virtual String FindFirstDirectory(const String& pattern) = 0;
    virtual String FindNextDirectory(const String& pattern) = 0;
    virtual String FindFirst(const String& pattern) = 0;
    virtual String FindNext(const String& pattern) = 0;
    // Bits: 1 writable, 2 readable.
    virtual int GetPermissions(const String& name) = 0;
    // 1 makes the file writable, 2 read-only.
    virtual bool SetPermissions(const String& name, int bits) = 0;
    // Key: lower-cased file name; value: this directory's path and the lower-cased name. First wins.
    virtual void CollectFilePaths(FileNameMap& out, const String& pattern);
    virtual void CollectFileNames(FileNameSet& out, const String& pattern);
    // Key: Symbol of the lower-cased file name; value: Symbol of this directory's path and that name.
    virtual void CollectFileSymbols(FileSymbolMap& out, const String& pattern);
    virtual FileSys_Directory* FindDirectoryOfFile(const String& name);
    // FindDirectoryOfFile, and where the holder found the file on the disk when it is a plain folder on
    // fixed media (empty otherwise): a reader may open that path itself, as long as GetMountGeneration
    // and the disk's resolved-folder generation stand still. The size found is only a hint: the file may
    // change before it is read.
    virtual FileSys_Directory* LocateFile(const String& name, FileOnDisk& found);
    virtual void CollectFileOwners(FileOwnerMap& out, const String& pattern);
    virtual int CountHolders(const String& name, std::vector<String>& paths);
    virtual bool ResolveSymbol(SymbolRecord& record);
    // Rewrites name to the holder's path followed by the name.
    virtual bool ResolvePath(String& name);
    virtual void SetFlags(uint32_t flags);
    virtual bool HasKind2() { return (mFlags & eKindRemovable) != 0; }
    virtual bool HasKind4() { return (mFlags & eKind4) != 0; }
    virtual bool HasKind64() { return (mFlags & eKind64) != 0; }
    virtual int GetKind();
    virtual bool IsMediaError();
    virtual String GetName() { return mPath; }
    virtual void CloseFind() {}

    // Changes with everything that can change which directory answers for a name: a directory added to
    // or taken from a parent or a search list, enabled, disabled, given new flags or a new path, or
    // destroyed.
    static uint64_t GetMountGeneration();
    static void NoteMountChange();
    // Brackets such a change: the generation moves before it and again after it, so that a lookup made
    // while the change is under way never keeps its answer under the generation that follows.
    class MountChangeScope {
    public:
        MountChangeScope() { NoteMountChange(); }
        ~MountChangeScope() { NoteMountChange(); }
        MountChangeScope(const MountChangeScope&) = delete;
        MountChangeScope& operator=(const MountChangeScope&) = delete;
    };

    uint32_t GetFlags() const { return mFlags; }
    int GetChildCount() const { return static_cast<int>(mChildren.size()); }
    FileSys_Directory* GetChild(int index) const;
    // The directory whose child this one is; null for a directory that is nobody's child.
    FileSys_Directory* GetParent() const { return mpParent; }

protected:
    void DeleteChildren();
    // The first child, in list order and depth first, that holds the name; it becomes current. With
    // `found`, the children are asked through LocateFile.
    FileSys_Directory* FindInChildren(const String& name, FileOnDisk* found = nullptr);

    List<FileSys_Directory*> mChildren; // owned
    uint32_t mFlags = 0;
    String mPath;

private:
    friend class FileInterface;
    // FindFolderOfPath's walk, the folder path already ending in a separator.
    FileSys_Directory* FindFolderOfSeparatedPath(const String& folder);
    FileSys_Directory* mpParent = nullptr; // a deleted child leaves its parent's list
    // The files whose owner this directory is, kept by FileInterface::SetOwner: a file left open when
    // its directory goes loses its owner instead of keeping a pointer to the dead directory.
    std::vector<FileInterface*> mOwnedFiles;
};
