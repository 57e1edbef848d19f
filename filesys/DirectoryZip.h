// A ".zip" file mounted as a read-only directory: its entries are found by lower-cased file name.
#pragma once
#include "filesys/FileSys_Directory.h"

// The zip file itself is read through the file system, found by its file name in the search list.
// Entries are indexed once, by the file part of their names (folders inside the zip are dropped,
// and of two entries with the same file part the later one wins). Open entries share a pool of
// eight readers. The disabled bit is not consulted: a disabled zip still holds, opens and lists.
// Files opened here may outlive the directory: they then read nothing (FileZip).
class DirectoryZip : public FileSys_Directory {
public:
    struct zipFileInfo; // an indexed entry: where it lies in the zip and its inflated size

    // What MountArchives needs to mount every "*.zip" file of a folder as a DirectoryZip.
    static const MountKind kMountKind;
    // The mount factory: a DirectoryZip of `kind` opened on the file part of `path`.
    static FileSys_Directory* Mount(const String& path, uint32_t kind);

    DirectoryZip();
    ~DirectoryZip() override;

    // Indexes the zip `zipName` (usually a bare file name); the path becomes `zipName` + '\'.
    // A zip that cannot be read, or whose central directory cannot be walked, leaves the
    // directory empty, with one console line, and gives false. Entries whose names are absolute,
    // hold a ".." segment or a 0 byte, are enciphered, compressed with a method other than
    // stored or deflated, or too large for a file are left out.
    bool Open(const String& zipName);
    int GetEntryCount() const;

    bool IsValid() override { return true; }
    FileSys_Directory* CreateSubdirectory(const String&) override { return nullptr; }
    // This directory when the lower-cased name is the folder part of an entry, as stored (with the
    // separator the zip uses, after the folder part of the zip's own name).
    FileSys_Directory* GetDirectoryByName(const String& name) override;
    FileNameSet GetChildPaths() override;
    // Holding is answered by FindDirectoryOfFile alone.
    bool ExistFile(const String&) override { return false; }
    // Only mode 2 (read) opens; the name is looked up whole, so a name with a folder part is not found.
    FileInterface* OpenFile(const String& name, int mode) override;
    bool CopyFile(const String&, const String&, FileSys_Directory*) override { return false; }
    bool MoveFile(const String&, const String&, FileSys_Directory*) override { return false; }
    bool DeleteFile(const String&) override { return false; }
    String FindFirstDirectory(const String&) override { return String(); }
    String FindNextDirectory(const String&) override { return String(); }
    // Entry names in key order that the engine's wildcard (case ignored) matches.
    String FindFirst(const String& pattern) override;
    String FindNext(const String& pattern) override;
    int GetPermissions(const String&) override { return 2; }
    bool SetPermissions(const String&, int) override { return false; }
    void CollectFilePaths(FileNameMap&, const String&) override {}
    void CollectFileNames(FileNameSet& out, const String& pattern) override;
    FileSys_Directory* FindDirectoryOfFile(const String& name) override;
    bool ResolvePath(String&) override { return false; }
    void CloseFind() override {}

private:
    struct Index;
    Index* mpIndex;
};
