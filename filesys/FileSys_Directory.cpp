// The base behaviour every directory kind shares: recursive search, enumeration, flags, mounting.
#include "filesys/FileSys_Directory.h"

#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/Map.h"
#include "foundation/Set.h"

#include <atomic>
#include <iterator>

namespace {
// Implements what a node of the directory tree does whatever its storage: a lookup asks the node
// itself through the virtual ExistFile, then its children depth first, and the Collect functions
// walk FindFirst and FindNext in the same order. MountArchives turns matching files into child
// directories through a table of factories, so SetMountKinds has to run before it. Changes to
// flags or children run inside a MountChangeScope, which moves a generation counter that tells
// holders of remembered lookups to ask again. The table, the hook and the counter are shared by
// the whole process.
const FileSys_Directory::MountKind* gpMountKinds = nullptr;
int gMountKindCount = 0;
// Mounted files may hold mountable files themselves; a file that (through links) holds itself
// must not mount without end.
constexpr int kMaxMountDepth = 16;
// How many MountArchives calls are nested on this thread. Being per thread, two threads that mount
// at once do not use up each other's limit.
thread_local int tMountDepth = 0;
FileSys_Directory::UnmountHook gUnmountHook = nullptr;
std::atomic<uint64_t> gMountGeneration{0};
} // namespace

uint64_t FileSys_Directory::GetMountGeneration() {
    return gMountGeneration.load();
}

void FileSys_Directory::NoteMountChange() {
    // One scope adds two, and nested scopes (Init runs SetPath and SetFlags inside its own) add
    // more, so compare generations for equality only, not for how far they moved.
    gMountGeneration.fetch_add(1);
}

void FileSys_Directory::SetUnmountHook(UnmountHook hook) {
    gUnmountHook = hook;
}

void FileSys_Directory::NotifyUnmountedFile(const String& fileName) {
    if (gUnmountHook)
        gUnmountHook(fileName);
}

// Only the pointer is kept, so the array must outlive every later mount. A null table, or a count
// of zero or less, leaves the loop in MountArchives with nothing to do.
void FileSys_Directory::SetMountKinds(const MountKind* kinds, int count) {
    gpMountKinds = count > 0 ? kinds : nullptr;
    gMountKindCount = kinds ? count : 0;
}

// The node leaves its parent's list before its children go. When DeleteChildren of the parent
// destroys it, mpParent is already null and that step is skipped.
FileSys_Directory::~FileSys_Directory() {
    const MountChangeScope change;
    FileInterface::ReleaseOwnedFiles(*this);
    if (FileSysBase* fs = FileSysBase::Get())
        fs->ForgetDirectory(this);
    if (mpParent) {
        mpParent->mChildren.remove(this);
    }
    DeleteChildren();
}

void FileSys_Directory::DeleteChildren() {
    // Detach first: a child's destructor must not find itself in a half-emptied list.
    List<FileSys_Directory*> children;
    children.swap(mChildren);
    for (FileSys_Directory* child : children) {
        child->mpParent = nullptr;
        delete child;
    }
}

// Walks the list from its head, so the cost grows with the index. An index out of range gives
// null.
FileSys_Directory* FileSys_Directory::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    auto it = mChildren.begin();
    std::advance(it, index);
    return *it;
}

void FileSys_Directory::Init(const String& path, bool scan, uint32_t flags) {
    const MountChangeScope change;
    SetPath(path);
    // The disabled bit belongs to the directory and survives Init. With mFlags 0xA and flags 0x4
    // the result is 0xC.
    const uint32_t disabled = mFlags & eDisabled;
    mFlags = (flags & ~static_cast<uint32_t>(eDisabled)) | disabled;
    if (scan)
        ScanSubdirectories();
    // The flags were stored above so that the scan runs with them in place; this second pass hands
    // them to the children the scan added.
    SetFlags(flags);
}

// Hands the flags down the whole tree, but each directory keeps its own disabled bit and the one
// in the argument is dropped: 0x9 given 0x2 becomes 0xA.
void FileSys_Directory::SetFlags(uint32_t flags) {
    const MountChangeScope change;
    const uint32_t disabled = mFlags & eDisabled;
    mFlags = (flags & ~static_cast<uint32_t>(eDisabled)) | disabled;
    for (FileSys_Directory* child : mChildren)
        child->SetFlags(flags);
}

void FileSys_Directory::SetDisabled(bool disabled, bool recursive, const String& filter) {
    const MountChangeScope change;
    // The filter is tested against each directory on its own, so a parent that does not match
    // still passes the call on to its children.
    if (filter.empty() || pathname::ContainsIgnoreCase(GetPath(), filter)) {
        if (disabled)
            mFlags |= eDisabled;
        else
            mFlags &= ~static_cast<uint32_t>(eDisabled);
    }
    if (recursive)
        for (FileSys_Directory* child : mChildren)
            child->SetDisabled(disabled, recursive, filter);
}

// This directory owns the child from here on and deletes it in its destructor. The position
// matters: FindInChildren takes the first child that holds a name, so one added at the front wins
// over the others.
void FileSys_Directory::AddChild(FileSys_Directory* child, bool atFront) {
    if (!child)
        return;
    const MountChangeScope change;
    child->mpParent = this;
    if (atFront)
        mChildren.push_front(child);
    else
        mChildren.push_back(child);
}

namespace {

// The key of sorted insertion: the last segment of the path, lower-cased, followed by '\'. An archive
// keeps the whole path of its file while a zip file keeps the bare name it was opened with: only their
// names let the two kinds interleave by name.
String SortKey(FileSys_Directory* dir) {
    // Keeps the string alive while the view below points into it. A path such as "C:\Data\B.zip\"
    // ends up as the key "b.zip\".
    const String whole = dir->GetPath();
    std::string_view path = whole.View();
    while (!path.empty() && pathname::IsSeparator(path.back()))
        path.remove_suffix(1);
    return pathname::ToLower(pathname::FileName(path)) + "\\";
}

} // namespace

void FileSys_Directory::AddChildSorted(FileSys_Directory* child) {
    if (!child)
        return;
    const MountChangeScope change;
    child->mpParent = this;
    const String key = SortKey(child);
    auto it = mChildren.begin();
    // Stops at the first key that is not smaller, so the order is sorted only if the list already
    // was. Adding "b" to "a", "c" puts it between them; adding it to "z", "a" puts it first.
    while (it != mChildren.end() && SortKey(*it) < key)
        ++it;
    mChildren.insert(it, child);
}

FileSys_Directory* FileSys_Directory::FindFolderOfPath(const String& folder) {
    return FindFolderOfSeparatedPath(pathname::WithTrailingSeparator(folder.View()));
}

FileSys_Directory* FileSys_Directory::FindFolderOfSeparatedPath(const String& folder) {
    // Both sides end in a separator here, so a directory stored as "C:\data" still matches.
    // Disabled directories answer too, unlike in FindDirectoryOfFile.
    if (pathname::SamePath(pathname::WithTrailingSeparator(GetPath().View()).View(), folder.View()))
        return this;
    for (FileSys_Directory* child : mChildren)
        if (FileSys_Directory* found = child->FindFolderOfSeparatedPath(folder))
            return found;
    return nullptr;
}

FileNameSet FileSys_Directory::GetChildPaths() {
    FileNameSet paths;
    for (FileSys_Directory* child : mChildren)
        paths.insert(child->GetPath());
    return paths;
}

void FileSys_Directory::MountArchives() {
    // Calls at depths 0 to 15 mount; one at depth 16 only logs. Plain subfolders count as levels
    // too, since the descent below goes through every child.
    if (tMountDepth >= kMaxMountDepth) {
        ConsoleLine(eConsoleError, "FileSystem")
            << "Archives nested too deep, not mounted below " << GetPath();
        return;
    }
    IsValid();
    const String path = GetPath();
    for (int k = 0; k < gMountKindCount; ++k) {
        const MountKind& kind = gpMountKinds[k];
        if (!kind.mFactory)
            continue;
        // The search runs to its end before any factory is called, so no file is opened or child
        // added in the middle of it. The set also drops names found twice.
        FileNameSet names;
        for (String name = FindFirst(kind.mpPattern); !name.empty(); name = FindNext(kind.mpPattern)) {
            if (kind.mbSkipFolders && GetDirectoryByName(path + name + "\\"))
                continue;
            if (kind.mServedElsewhere && kind.mServedElsewhere(path + name))
                continue;
            names.insert(name);
        }
        for (const String& name : names)
            AddChildSorted(kind.mFactory(path + name, static_cast<uint32_t>(GetKind())));
    }
    // List nodes stay put while the children mount their own children.
    ++tMountDepth;
    for (FileSys_Directory* child : mChildren)
        child->MountArchives();
    --tMountDepth;
}

void FileSys_Directory::UnmountChildren() {
    while (!mChildren.empty()) {
        FileSys_Directory* child = mChildren.front();
        if (gUnmountHook) {
            // The names have to be gathered, from the child's whole subtree, while it is still
            // alive.
            FileNameSet names;
            child->CollectFileNames(names, "*.*");
            for (const String& name : names)
                gUnmountHook(name);
        }
        // The child leaves this list itself as it is destroyed.
        delete child;
    }
}

void FileSys_Directory::Refresh() {
    for (FileSys_Directory* child : mChildren)
        child->Refresh();
}

bool FileSys_Directory::CloseFile(FileInterface* file) {
    if (!file)
        return false;
    const bool closed = file->Close();
    delete file;
    return closed;
}

FileInterface* FileSys_Directory::OpenFileBySymbol(const Symbol&, int) {
    return nullptr;
}

bool FileSys_Directory::ResolveSymbol(SymbolRecord&) {
    return false;
}

bool FileSys_Directory::GetFileTimes(const String&, uint64_t[2]) {
    return false;
}

bool FileSys_Directory::PrefetchFile(const String&, int) {
    return false;
}

// A disabled directory hides its whole subtree here, not just its own files. An empty name ends
// the search.
void FileSys_Directory::CollectFileNames(FileNameSet& out, const String& pattern) {
    if (IsDisabled())
        return;
    for (String name = FindFirst(pattern); !name.empty(); name = FindNext(pattern))
        out.insert(pathname::FileName(pathname::ToLower(name)));
    for (FileSys_Directory* child : mChildren)
        child->CollectFileNames(out, pattern);
}

void FileSys_Directory::CollectFilePaths(FileNameMap& out, const String& pattern) {
    if (IsDisabled())
        return;
    const String path = GetPath();
    for (String name = FindFirst(pattern); !name.empty(); name = FindNext(pattern)) {
        const String lower = pathname::ToLower(name);
        // emplace keeps an existing entry, so this directory wins over its children and an earlier
        // child over a later one. With path "C:\Data\", a found "Sub\A.TXT" gives key "a.txt" and
        // value "C:\Data\sub\a.txt".
        out.emplace(pathname::FileName(lower), path + lower);
    }
    for (FileSys_Directory* child : mChildren)
        child->CollectFilePaths(out, pattern);
}

void FileSys_Directory::CollectFileSymbols(FileSymbolMap& out, const String& pattern) {
    if (IsDisabled())
        return;
    const String path = GetPath();
    for (String name = FindFirst(pattern); !name.empty(); name = FindNext(pattern)) {
        const String lower = pathname::ToLower(name);
        // Indexing creates an empty Symbol for a new key; the test for empty then lets the first
        // directory win.
        Symbol& value = out[Symbol(pathname::FileName(lower))];
        if (value.IsEmpty())
            value = Symbol(path + lower);
    }
    for (FileSys_Directory* child : mChildren)
        child->CollectFileSymbols(out, pattern);
}

void FileSys_Directory::CollectFileOwners(FileOwnerMap& out, const String& pattern) {
    if (IsDisabled())
        return;
    const String name = GetName();
    // Adds every holder instead of keeping the first, and the key is the whole lower-cased name as
    // found, not cut to its last segment.
    for (String file = FindFirst(pattern); !file.empty(); file = FindNext(pattern))
        out[pathname::ToLower(file)].insert(name);
    for (FileSys_Directory* child : mChildren)
        child->CollectFileOwners(out, pattern);
}

FileSys_Directory* FileSys_Directory::FindDirectoryOfFile(const String& name) {
    if (IsDisabled())
        return nullptr;
    if (ExistFile(name))
        return this;
    return FindInChildren(name);
}

FileSys_Directory* FileSys_Directory::LocateFile(const String& name, FileOnDisk& found) {
    // Cleared so that a reused record cannot carry the path of an earlier lookup; this base
    // version fills in nothing.
    found = FileOnDisk();
    return FindDirectoryOfFile(name);
}

FileSys_Directory* FileSys_Directory::FindInChildren(const String& name, FileOnDisk* found) {
    for (FileSys_Directory* child : mChildren) {
        if (FileSys_Directory* holder =
                found ? child->LocateFile(name, *found) : child->FindDirectoryOfFile(name)) {
            // Runs again at each level as the recursion returns, with the same holder. A file
            // found in this directory itself does not pass here.
            if (FileSysBase* fs = FileSysBase::Get())
                fs->SetCurrentDirectory(holder);
            return holder;
        }
    }
    return nullptr;
}

int FileSys_Directory::CountHolders(const String& name, std::vector<String>& paths) {
    // A directory that holds the name counts as one and its children are not asked. The count
    // equals the number of paths appended.
    if (ExistFile(name)) {
        paths.push_back(GetPath());
        return 1;
    }
    int count = 0;
    for (FileSys_Directory* child : mChildren)
        count += child->CountHolders(name, paths);
    return count;
}

bool FileSys_Directory::ResolvePath(String& name) {
    FileSys_Directory* holder = FindDirectoryOfFile(name);
    if (!holder)
        return false;
    // The path is joined as it is, so it must end in a separator. When no holder is found, name
    // stays unchanged.
    name = holder->GetPath() + name;
    return true;
}

int FileSys_Directory::GetKind() {
    // The first bit set in this order decides: flags 0x44 give 4. With none of the three set the
    // answer is eKind1, even for flags of 0.
    for (const uint32_t kind : {eKindRemovable, eKind4, eKind64})
        if (mFlags & kind)
            return static_cast<int>(kind);
    return eKind1;
}

bool FileSys_Directory::IsMediaError() {
    if (!(mFlags & eKindRemovable))
        return false;
    const FileSysBase* fs = FileSysBase::Get();
    return fs && FileSysBase::IsMediaErrorCode(fs->GetMediaError());
}
