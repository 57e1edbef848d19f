// A directory over an operating-system folder; sub-folders become child directories.
#pragma once
#include "filesys/FileSys_Directory.h"

class DirectoryWin32 : public FileSys_Directory {
public:
    DirectoryWin32() = default;
    // The base Init with flags 0; scans the sub-folders when `scan` is set.
    DirectoryWin32(const std::string& path, bool scan);
    ~DirectoryWin32() override;

    // Folder paths keep one trailing separator.
    void SetPath(const std::string& path) override;
    // True when the folder exists; it then becomes the current directory. The process's working
    // folder is never changed.
    bool IsValid() override;
    void ScanSubdirectories() override;
    FileSys_Directory* CreateSubdirectory(const std::string& name) override;
    FileSys_Directory* GetDirectoryByName(const std::string& name) override;
    void ClearFolder() override;
    bool ExistFile(const std::string& name) override;
    FileInterface* OpenFile(const std::string& name, int mode) override;
    bool GetFileTimes(const std::string& name, uint64_t out[2]) override;
    bool CopyFile(const std::string& name, const std::string& newName, FileSys_Directory* target) override;
    bool MoveFile(const std::string& name, const std::string& newName, FileSys_Directory* target) override;
    bool DeleteFile(const std::string& name) override;
    std::string FindFirstDirectory(const std::string& pattern) override;
    std::string FindNextDirectory(const std::string& pattern) override;
    std::string FindFirst(const std::string& pattern) override;
    std::string FindNext(const std::string& pattern) override;
    int GetPermissions(const std::string& name) override;
    bool SetPermissions(const std::string& name, int bits) override;
    void CloseFind() override;

    // The operating-system path of a name of this folder. Absolute names must lie inside the
    // folder; names with ".." segments are refused. A refusal writes a console line.
    bool MakeOsPath(const std::string& name, std::string& osPath) const;

private:
    bool StartFind(const std::string& pattern, bool folders);
    std::string NextFound();
    bool CopyOrMove(const std::string& name, const std::string& newName, FileSys_Directory* target, bool move);

    // The running enumeration: a snapshot of the matching entries, sorted like the folder lists them.
    std::vector<std::string> mFound;
    size_t mFoundIndex = 0;
    std::string mFoundPrefix; // folders: the pattern's folder part
    bool mbFinding = false;
    bool mbFindingFolders = false;
};
