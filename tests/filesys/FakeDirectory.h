// A directory kind for tests: a fixed list of file names held in memory, files are memory files.
#pragma once
#include "filesys/FileMemory.h"
#include "filesys/FileSys_Directory.h"
#include "filesys/PathName.h"

#include <map>

// Answers lookups, opens and walks from one map keyed by lower-case name, so case never matters
// and walks give lower-case names in sorted order. Each opened file is a separate copy, so writing
// to it leaves the stored content unchanged.
class FakeDirectory : public FileSys_Directory {
public:
    explicit FakeDirectory(const String& path) : FileSys_Directory(path) {}

    void Add(const String& name, const String& content = "") { mFiles[pathname::ToLower(name)] = content; }

    bool IsValid() override { return true; }
    FileSys_Directory* CreateSubdirectory(const String&) override { return nullptr; }
    FileSys_Directory* GetDirectoryByName(const String& name) override {
        // The own path is tested before the children are asked in list order; an empty name never
        // matches here.
        if (!name.empty() && pathname::SamePath(name, mPath))
            return this;
        for (FileSys_Directory* child : mChildren)
            if (FileSys_Directory* found = child->GetDirectoryByName(name))
                return found;
        return nullptr;
    }
    bool ExistFile(const String& name) override { return mFiles.count(pathname::ToLower(name)) != 0; }
    FileInterface* OpenFile(const String& name, int mode) override {
        if (IsDisabled() || (mode != eFileWrite && !ExistFile(name)))
            return nullptr;
        FileMemory* f = new FileMemory;
        // In write mode an unknown name gains an empty entry here, so ExistFile finds it from then
        // on.
        const String& content = mFiles[pathname::ToLower(name)];
        if (mode != eFileWrite)
            f->Write(content.data(), static_cast<int32_t>(content.size()));
        f->Seek(0, 0);
        f->SetName(name);
        f->SetOwner(this);
        return f;
    }
    bool CopyFile(const String&, const String&, FileSys_Directory*) override { return false; }
    bool MoveFile(const String&, const String&, FileSys_Directory*) override { return false; }
    bool DeleteFile(const String& name) override { return mFiles.erase(pathname::ToLower(name)) != 0; }
    String FindFirstDirectory(const String&) override { return String(); }
    String FindNextDirectory(const String&) override { return String(); }
    String FindFirst(const String& pattern) override {
        if (IsDisabled())
            return String();
        mCursor = mFiles.begin();
        return FindNext(pattern);
    }
    String FindNext(const String& pattern) override {
        while (mCursor != mFiles.end()) {
            // Stepping on before the test lets the next call resume after a match: with a.lua,
            // b.txt and c.lua, "*.lua" gives a.lua, then c.lua.
            const String name = (mCursor++)->first;
            if (pathname::MatchesWildcard(name, pattern))
                return name;
        }
        return String();
    }
    int GetPermissions(const String& name) override { return ExistFile(name) ? 2 : 0; }
    bool SetPermissions(const String&, int) override { return false; }

    std::map<String, String> mFiles;

private:
    // Must stay declared after mFiles, whose end() it takes; FindNext without a FindFirst then
    // gives an empty name.
    std::map<String, String>::iterator mCursor = mFiles.end();
};
