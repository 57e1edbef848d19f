// A directory kind for tests: a fixed list of file names held in memory, files are memory files.
#pragma once
#include "filesys/FileMemory.h"
#include "filesys/FileSys_Directory.h"
#include "filesys/PathName.h"

#include <map>
#include <string>

class FakeDirectory : public FileSys_Directory {
public:
    explicit FakeDirectory(const std::string& path) : FileSys_Directory(path) {}

    void Add(const std::string& name, const std::string& content = "") { mFiles[pathname::ToLower(name)] = content; }

    bool IsValid() override { return true; }
    FileSys_Directory* CreateSubdirectory(const std::string&) override { return nullptr; }
    FileSys_Directory* GetDirectoryByName(const std::string& name) override {
        if (!name.empty() && pathname::SamePath(name, mPath))
            return this;
        for (FileSys_Directory* child : mChildren)
            if (FileSys_Directory* found = child->GetDirectoryByName(name))
                return found;
        return nullptr;
    }
    bool ExistFile(const std::string& name) override { return mFiles.count(pathname::ToLower(name)) != 0; }
    FileInterface* OpenFile(const std::string& name, int mode) override {
        if (IsDisabled() || (mode != eFileWrite && !ExistFile(name)))
            return nullptr;
        FileMemory* f = new FileMemory;
        const std::string& content = mFiles[pathname::ToLower(name)];
        if (mode != eFileWrite)
            f->Write(content.data(), static_cast<int32_t>(content.size()));
        f->Seek(0, 0);
        f->SetName(name);
        f->SetOwner(this);
        return f;
    }
    bool CopyFile(const std::string&, const std::string&, FileSys_Directory*) override { return false; }
    bool MoveFile(const std::string&, const std::string&, FileSys_Directory*) override { return false; }
    bool DeleteFile(const std::string& name) override { return mFiles.erase(pathname::ToLower(name)) != 0; }
    std::string FindFirstDirectory(const std::string&) override { return std::string(); }
    std::string FindNextDirectory(const std::string&) override { return std::string(); }
    std::string FindFirst(const std::string& pattern) override {
        if (IsDisabled())
            return std::string();
        mCursor = mFiles.begin();
        return FindNext(pattern);
    }
    std::string FindNext(const std::string& pattern) override {
        while (mCursor != mFiles.end()) {
            const std::string name = (mCursor++)->first;
            if (pathname::MatchesWildcard(name, pattern))
                return name;
        }
        return std::string();
    }
    int GetPermissions(const std::string& name) override { return ExistFile(name) ? 2 : 0; }
    bool SetPermissions(const std::string&, int) override { return false; }

    std::map<std::string, std::string> mFiles;

private:
    std::map<std::string, std::string>::iterator mCursor = mFiles.end();
};
