// A directory over an operating-system folder; sub-folders become child directories.
#pragma once
#include "filesys/FileSys_Directory.h"
#include "foundation/Map.h"

class DirectoryWin32 : public FileSys_Directory {
public:
    DirectoryWin32() = default;
    // The base Init with flags 0; scans the sub-folders when `scan` is set.
    DirectoryWin32(const String& path, bool scan);
    ~DirectoryWin32() override;

    // Folder paths keep one trailing separator.
    void SetPath(const String& path) override;
    // True when the folder exists; it then becomes the current directory. The process's working
    // folder is never changed.
    bool IsValid() override;
    void ScanSubdirectories() override;
    FileSys_Directory* CreateSubdirectory(const String& name) override;
    FileSys_Directory* GetDirectoryByName(const String& name) override;
    void ClearFolder() override;
    bool ExistFile(const String& name) override;
    FileSys_Directory* LocateFile(const String& name, FileOnDisk& found) override;
    // The folder part of the name is dropped: the file is always this folder's own.
    FileInterface* OpenFile(const String& name, int mode) override;
    // The file of the name with its folder part, below this folder: the one ExistFile answers for when
    // the name's sub-folder is not a mounted child (made after the scan, or in a folder never scanned).
    FileInterface* OpenFileBelow(const String& name, int mode);
    FileInterface* OpenFileBySymbol(const Symbol& symbol, int mode) override;
    // The folder's names are indexed by Symbol on the first lookup and not refreshed; the last hit
    // is remembered process-wide and answers whichever directory asks next.
    bool ResolveSymbol(SymbolRecord& record) override;
    bool GetFileTimes(const String& name, uint64_t out[2]) override;
    bool CopyFile(const String& name, const String& newName, FileSys_Directory* target) override;
    bool MoveFile(const String& name, const String& newName, FileSys_Directory* target) override;
    bool DeleteFile(const String& name) override;
    String FindFirstDirectory(const String& pattern) override;
    String FindNextDirectory(const String& pattern) override;
    String FindFirst(const String& pattern) override;
    String FindNext(const String& pattern) override;
    int GetPermissions(const String& name) override;
    bool SetPermissions(const String& name, int bits) override;
    void CloseFind() override;

    // The operating-system path of a name of this folder. Absolute names must lie inside the
    // folder; names with ".." segments or a 0 byte are refused (see NameRefusal.h for the report).
    // Folders resolve once and are remembered (platform/ResolvedFolders.h).
    bool MakeOsPath(const String& name, std::string& osPath) const;

private:
    // How MakeOsPath settles the last component: looked at on the disk (resolving its case when the
    // spelling is missing; `exists` tells whether it is there, `fileSize` what PathExists saw of it), taken
    // as spelt without a look, or resolved in another case straight away (the caller has just found the
    // spelling as given missing).
    enum LeafCheck { eLeaf_Resolve, eLeaf_AsSpelt, eLeaf_OtherCase };
    bool MakeOsPath(const String& name, std::string& osPath, LeafCheck check, bool* exists = nullptr,
                    int64_t* fileSize = nullptr) const;
    // The path of the outermost folder directory this one lies in, as the disk spells it: names of this
    // folder may not lead out of that one's resolved location through symbolic links.
    std::string OsRootPath() const;
    // Whether the operating-system path of the name stays inside that root; refuses the name when not.
    bool StaysInsideRoot(const String& name, const std::string& osPath) const;
    // The folder's own path, and a folder below it, as the disk spells them (remembered).
    std::string OsFolderPath() const;
    std::string OsSubfolderPath(const std::string& relative) const;
    // Forgets the remembered spellings of the folder and of the one below it: found gone.
    void ForgetOsSubfolderPath(const std::string& relative) const;
    // ExistFile for this folder alone; `found` is where the file is on the disk (no path for a wildcard).
    bool FindOwnFile(const String& name, FileOnDisk& found);
    // Opens the name (relative to this folder, or absolute inside it) as OpenFile does its file part.
    FileInterface* OpenPath(const String& name, int mode);
    bool StartFind(const String& pattern, bool folders);
    String NextFound();
    bool CopyOrMove(const String& name, const String& newName, FileSys_Directory* target, bool move);

    // The running enumeration: a snapshot of the matching entries, sorted like the folder lists them.
    std::vector<String> mFound;
    size_t mFoundIndex = 0;
    String mFoundPrefix; // folders: the pattern's folder part
    bool mbFinding = false;
    bool mbFindingFolders = false;
    Map<Symbol, String> mNameIndex;
};
