// The archive as a directory: names looked up in its table and then along its fallback chain,
// enumeration, opening entries as files, and the operations an archive refuses.
#include "filesys/CVArchive.h"

#include <cstdlib>

#include "filesys/CVArchiveImpl.h"
#include "filesys/CVArchive_File.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"

using namespace archive_detail;

namespace archive_detail {

// lower_bound stops at the first entry not below the name, which is some later name when this one
// is absent; the strcmp tells the two cases apart. Case matters here, so a caller that accepts any
// spelling lower-cases the name first.
ArchiveEntrySet::const_iterator FindFirstOf(const ArchiveEntrySet& entries, const char* name) {
    const auto it = entries.lower_bound(name);
    return it != entries.end() && std::strcmp(name, it->mpName) == 0 ? it : entries.end();
}

} // namespace archive_detail

namespace {

// The copy of a name that lies nearest the archive's current read position: a reader walking through
// the archive in order opens the copy it is about to reach.
const ArchiveEntry* ChooseEntry(CVArchive::Impl& s, const String& lowerName) {
    // The result points into the table's own set, and a rewrite replaces that set: the caller must
    // hold the archive's lock until it has finished with the entry.
    const ArchiveEntrySet& entries = s.mTable.mEntries;
    auto it = FindFirstOf(entries, lowerName.c_str());
    if (it == entries.end())
        return nullptr;
    int64_t position = 0;
    if (s.mRead.mbChunked)
        position = s.mReadPosition;
    else if (s.mpFile)
        position = s.mpFile->GetPosition();
    // Entry offsets count from the data area, so the data start comes off the position. With a
    // data start of 100 and a position of 350 this gives 250: copies at offsets 0 and 300 are 250
    // and 50 away, and the second is chosen.
    position -= s.mTable.mDataStart;
    const ArchiveEntry* best = &*it;
    int64_t bestDistance = INT64_MAX;
    for (; it != entries.end() && lowerName == it->mpName; ++it) {
        const int64_t distance = std::llabs(int64_t(it->mOffset) - position);
        // Strictly less, so of two copies equally far away the one earlier in the set stays
        // chosen.
        if (distance < bestDistance) {
            best = &*it;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

} // namespace

String CVArchive::GetPath() {
    return mPath + "\\";
}

// The child is destroyed at once, so the caller must not use the pointer after this call.
void CVArchive::AddChild(FileSys_Directory* child, bool) {
    delete child;
}

void CVArchive::AddChildSorted(FileSys_Directory* child) {
    delete child;
}

FileSys_Directory* CVArchive::GetDirectoryByName(const String& name) {
    if (IsDisabled() || name.empty())
        return nullptr;
    const String lower = pathname::ToLower(name);
    for (CVArchive* a = this; a; a = a->mpImpl->mpFallback) {
        CriticalSectionLock lock(&a->mpImpl->mLock);
        if (pathname::SamePath(lower, pathname::ToLower(a->mPath) + "\\"))
            return a;
        // A folder found in a fallback still answers with this archive, because OpenFile here goes
        // down the same chain. Only an archive's own path, tested above, yields the fallback
        // itself.
        if (a->mpImpl->mTable.mFolders.count(lower))
            return this;
    }
    return nullptr;
}

FileNameSet CVArchive::GetChildPaths() {
    return FileNameSet();
}

// Reopens the archive's file but keeps the table already in memory. An archive without a file, or
// with a memory file, is left as it is.
void CVArchive::Refresh() {
    Impl& s = *mpImpl;
    {
        CriticalSectionLock lock(&s.mLock);
        if (!s.mpFile || s.mpFile->IsMemoryFile())
            return;
        ReleaseFile(s.mpFile);
    }
    // Reopened without the lock: finding the file takes the file system's lock.
    FileInterface* const file = OpenIn(DirectoryOfPath(mPath), mPath, eFileRead);
    CriticalSectionLock lock(&s.mLock);
    // Another thread may have set a file while the lock was free; it is released here so that it
    // does not leak.
    if (s.mpFile)
        ReleaseFile(s.mpFile);
    s.mpFile = file;
    ClearChunkCache(s);
}

bool CVArchive::ExistFile(const String&) {
    return false;
}

FileInterface* CVArchive::OpenFile(const String& name, int mode) {
    if (IsDisabled() || mode != eFileRead)
        return nullptr;
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    const ArchiveEntry* const entry = ChooseEntry(s, pathname::ToLower(name));
    // The fallback is asked while this lock is held, which follows the lock order. A file found
    // there is owned, and logged, by the fallback.
    if (!entry)
        return s.mpFallback ? s.mpFallback->OpenFile(name, mode) : nullptr;
    CVArchive_File* const file = new CVArchive_File;
    file->Open(name, mode, GetKind());
    // The file gets the shared link and a position in the archive file, not the entry, which a
    // later rewrite may remove.
    file->SetEntry(s.mpLink, s.mTable.mDataStart + static_cast<int32_t>(entry->mOffset),
                   static_cast<int32_t>(entry->mSize));
    file->SetOwner(this);
    if (s.mpAccessLog) {
        const String line = name + "\n";
        s.mpAccessLog->Write(line.data(), static_cast<int32_t>(line.size()));
    }
    return file;
}

bool CVArchive::GetFileTimes(const String&, uint64_t out[2]) {
    if (out)
        out[0] = out[1] = 0;
    return true;
}

bool CVArchive::PrefetchFile(const String& name, int flag) {
    Impl& s = *mpImpl;
    int32_t start = 0, size = 0;
    {
        // Start and size are copied out under the lock because the entry may be gone once it is
        // released.
        CriticalSectionLock lock(&s.mLock);
        const ArchiveEntry* const entry = ChooseEntry(s, pathname::ToLower(name));
        if (!entry)
            return s.mpFallback && s.mpFallback->PrefetchFile(name, flag);
        start = s.mTable.mDataStart + static_cast<int32_t>(entry->mOffset);
        size = static_cast<int32_t>(entry->mSize);
    }
    return Prefetch(start, size, flag);
}

bool CVArchive::CopyFile(const String&, const String&, FileSys_Directory*) {
    return false;
}

bool CVArchive::MoveFile(const String&, const String&, FileSys_Directory*) {
    return false;
}

// Each archive holds the state of one walk, so a new FindFirst abandons the one in progress.
// FindNext takes the same lock again on this thread, which relies on the lock being re-entrant.
String CVArchive::FindFirst(const String& pattern) {
    if (IsDisabled())
        return String();
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    s.mpFindArchive = this;
    s.mbFindEntered = true;
    return FindNext(pattern);
}

String CVArchive::FindNext(const String& pattern) {
    // A disabled archive lists nothing, also half-way through a walk; the walk resumes once enabled.
    if (IsDisabled())
        return String();
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    while (CVArchive* const walked = s.mpFindArchive) {
        // The walk reaches into the fallback chain, whose locks come after this archive's.
        CriticalSectionLock walkedLock(&walked->mpImpl->mLock);
        const ArchiveTable& table = walked->mpImpl->mTable;
        const ArchiveEntrySet& entries = table.mEntries;
        auto it = entries.begin();
        // Stamps are unique across tables, so an equal one proves that the remembered iterator
        // still belongs to this set.
        if (!s.mbFindEntered && s.mFindResumeStamp == table.mStamp.Value()) {
            it = s.mFindResume;
        } else if (!s.mbFindEntered) {
            // Just past the copies of the last name visited, up to its rank.
            it = entries.lower_bound(s.mFindName.c_str());
            // Rank counts from 0, hence the <=: after the second of three copies (rank 1) two are
            // skipped and the walk goes on at the third. If the name is gone, nothing is skipped
            // and the walk starts at the next greater name.
            for (uint32_t skip = 0; skip <= s.mFindRank && it != entries.end() && s.mFindName == it->mpName;
                 ++skip)
                ++it;
        }
        for (; it != entries.end(); ++it) {
            // Name and rank advance for entries that don't match the pattern too; otherwise the
            // rank would be wrong after a rewrite.
            if (!s.mbFindEntered && s.mFindName == it->mpName) {
                ++s.mFindRank;
            } else {
                s.mFindName = it->mpName;
                s.mFindRank = 0;
            }
            s.mbFindEntered = false;
            String name = pathname::ToLower(it->mpName);
            if (pathname::MatchesWildcard(name, pattern)) {
                s.mFindResume = std::next(it);
                s.mFindResumeStamp = table.mStamp.Value();
                return name;
            }
        }
        // The fallback is walked from its beginning, so a name held by both archives is listed for
        // each. After the last archive the pointer is null, and further calls return an empty
        // string.
        s.mpFindArchive = walked->mpImpl->mpFallback;
        s.mbFindEntered = true;
    }
    return String();
}

void CVArchive::CloseFind() {
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    s.mpFindArchive = nullptr;
}

int CVArchive::GetPermissions(const String&) {
    return 2;
}

bool CVArchive::SetPermissions(const String&, int) {
    return false;
}

// Archives earlier in the chain are collected first and emplace keeps an existing key, so a name
// found in several maps to the path in the first of them.
void CVArchive::CollectFilePaths(FileNameMap& out, const String& pattern) {
    if (IsDisabled())
        return;
    {
        CriticalSectionLock lock(&mpImpl->mLock);
        const String path = GetPath();
        for (const ArchiveEntry& e : mpImpl->mTable.mEntries)
            if (pathname::MatchesWildcard(e.mpName, pattern))
                out.emplace(String(e.mpName), path + e.mpName);
    }
    if (CVArchive* fallback = mpImpl->mpFallback)
        fallback->CollectFilePaths(out, pattern);
}

void CVArchive::CollectFileNames(FileNameSet& out, const String& pattern) {
    if (IsDisabled())
        return;
    {
        CriticalSectionLock lock(&mpImpl->mLock);
        for (const ArchiveEntry& e : mpImpl->mTable.mEntries)
            if (pathname::MatchesWildcard(e.mpName, pattern))
                out.insert(String(e.mpName));
    }
    if (CVArchive* fallback = mpImpl->mpFallback)
        fallback->CollectFileNames(out, pattern);
}

FileSys_Directory* CVArchive::FindDirectoryOfFile(const String& name) {
    if (IsDisabled() || name.empty())
        return nullptr;
    const String lower = pathname::ToLower(name);
    for (CVArchive* a = this; a; a = a->mpImpl->mpFallback) {
        CriticalSectionLock lock(&a->mpImpl->mLock);
        // As with folders, a file held by a fallback is reported as this archive's, since opening
        // it here reaches the fallback.
        if (FindFirstOf(a->mpImpl->mTable.mEntries, lower.c_str()) != a->mpImpl->mTable.mEntries.end())
            return this;
    }
    return nullptr;
}

bool CVArchive::ResolvePath(String& name) {
    if (IsDisabled() || name.empty())
        return false;
    const String pattern = pathname::ToLower(name);
    {
        CriticalSectionLock lock(&mpImpl->mLock);
        for (const ArchiveEntry& e : mpImpl->mTable.mEntries) {
            if (pathname::MatchesWildcard(e.mpName, pattern)) {
                name = GetPath() + e.mpName;
                return true;
            }
        }
    }
    CVArchive* const fallback = mpImpl->mpFallback;
    return fallback && fallback->ResolvePath(name);
}
