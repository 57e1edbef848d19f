// A directory over an operating-system folder.
#include "filesys/DirectoryWin32.h"

#include "filesys/FileSysBase.h"
#include "filesys/FileWin32.h"
#include "filesys/NameRefusal.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/CriticalSection.h"
#include "platform/FileSystem.h"
#include "platform/ResolvedFolders.h"
#include "foundation/Map.h"
#include "foundation/Set.h"

#include <algorithm>

namespace {

// Folder trees deeper than this are not scanned: a symbolic link that points at its own parent
// would otherwise recurse without end.
constexpr int kMaxScanDepth = 32;
thread_local int tScanDepth = 0;

// The last successful Symbol lookup of any folder directory.
struct SymbolCache {
    CriticalSection mLock;
    FileSys_Directory::SymbolRecord mRecord;
};
SymbolCache& GetSymbolCache() {
    static SymbolCache cache;
    return cache;
}

bool HasWildcard(const String& text) {
    return text.find_first_of("*?") != String::npos;
}

String WithoutTrailingSeparator(String path) {
    while (path.size() > 1 && pathname::IsSeparator(path.back()))
        path.pop_back();
    return path;
}

} // namespace

DirectoryWin32::DirectoryWin32(const String& path, bool scan) {
    Init(path, scan, 0);
}

DirectoryWin32::~DirectoryWin32() {
    CloseFind();
    // A directory that goes away must not stay the answer of the remembered lookup.
    SymbolCache& cache = GetSymbolCache();
    CriticalSectionLock lock(&cache.mLock);
    if (cache.mRecord.mpDirectory == this)
        cache.mRecord = SymbolRecord();
}

void DirectoryWin32::SetPath(const String& path) {
    FileSys_Directory::SetPath(pathname::WithTrailingSeparator(path));
}

std::string DirectoryWin32::OsFolderPath() const {
    const std::string os = pathname::ToOsPath(WithoutTrailingSeparator(mPath));
    return os.size() > 1 && os[0] == '/' ? platform::ResolveFolderCaseCached("/", os.substr(1)) : os;
}

std::string DirectoryWin32::OsSubfolderPath(const std::string& relative) const {
    const std::string folder = OsFolderPath();
    return relative.empty() ? folder : platform::ResolveFolderCaseCached(folder, relative);
}

void DirectoryWin32::ForgetOsSubfolderPath(const std::string& relative) const {
    const std::string os = pathname::ToOsPath(WithoutTrailingSeparator(mPath));
    if (os.size() > 1)
        platform::ForgetResolvedFolder("/", os.substr(1));
    if (!relative.empty())
        platform::ForgetResolvedFolder(OsFolderPath(), relative);
}

bool DirectoryWin32::MakeOsPath(const String& name, std::string& osPath) const {
    return MakeOsPath(name, osPath, eLeaf_Resolve);
}

bool DirectoryWin32::MakeOsPath(const String& name, std::string& osPath, LeafCheck check, bool* exists,
                                int64_t* fileSize) const {
    // Folders are absolute: the process never changes its working folder, so nothing is relative.
    if (mPath.empty() || !pathname::IsSeparator(mPath[0])) {
        ConsoleLine(eConsoleError, "FileSystem")
            << "Folder \"" << ConsoleFileName(mPath) << "\" is not an absolute path";
        return false;
    }
    // The operating system would stop reading the name at a 0 byte and open something else.
    if (name.find('\0') != String::npos) {
        ReportNameRefused(name, mPath, "the name holds a 0 byte");
        return false;
    }
    if (pathname::HasParentSegment(name)) {
        ReportNameRefused(name, mPath, "\"..\" would leave the mounted folders");
        return false;
    }
    std::string_view rest = name.View();
    if (pathname::IsAbsolute(name)) {
        if (!pathname::IsInsideFolder(name, mPath)) {
            ReportNameRefused(name, mPath, "it lies outside the mounted folders");
            return false;
        }
        rest.remove_prefix(mPath.size());
    }
    // The rest of the name joins the folder's own spelling: on a case-sensitive disk a case twin of the
    // folder, or of one of its parents, is another folder, and resolving the whole name could land there.
    // The folders are resolved once (exact spelling first) and remembered; the last component is looked
    // at as spelt, and resolved against its folder's listing only when that spelling is missing.
    const std::string osRest = pathname::ToOsPath(rest);
    const size_t slash = osRest.rfind('/');
    const std::string folderPart = slash == std::string::npos ? std::string() : osRest.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? osRest : osRest.substr(slash + 1);
    std::string folder = OsSubfolderPath(folderPart);
    const auto join = [](const std::string& f, const std::string& l) {
        return f.empty() || f.back() != '/' ? f + '/' + l : f + l;
    };
    osPath = join(folder, leaf);
    if (fileSize)
        *fileSize = -1;
    if (check == eLeaf_AsSpelt)
        return StaysInsideRoot(name, osPath);
    if (leaf.empty() || (check == eLeaf_Resolve && platform::PathExists(osPath, fileSize))) {
        if (exists)
            *exists = leaf.empty() ? platform::IsFolder(folder) : true;
        return StaysInsideRoot(name, osPath);
    }
    // Missing as spelt: the name in another case, from the folder's remembered listing (checked, since
    // someone else may have changed the folder). A folder that cannot be listed any more is resolved
    // afresh, so that a stale spelling never answers for the name.
    std::string found;
    if (!platform::ResolveNameInFolderCached(folder, leaf, found)) {
        ForgetOsSubfolderPath(folderPart);
        folder = OsSubfolderPath(folderPart);
        platform::ResolveNameInFolderCached(folder, leaf, found);
    }
    bool there = !found.empty() && platform::PathExists(join(folder, found), fileSize);
    if (!found.empty() && !there) {
        platform::ForgetFolderListing(folder);
        platform::ResolveNameInFolderCached(folder, leaf, found);
        there = !found.empty() && platform::PathExists(join(folder, found), fileSize);
    }
    osPath = join(folder, found.empty() ? leaf : found);
    if (exists)
        *exists = there;
    return StaysInsideRoot(name, osPath);
}

std::string DirectoryWin32::OsRootPath() const {
    const DirectoryWin32* top = this;
    while (const DirectoryWin32* up = dynamic_cast<const DirectoryWin32*>(top->GetParent()))
        top = up;
    return top->OsFolderPath();
}

bool DirectoryWin32::StaysInsideRoot(const String& name, const std::string& osPath) const {
    if (!platform::StaysInsideFolder(OsRootPath(), osPath)) {
        ReportNameRefused(name, mPath, "a symbolic link on it leads outside the mounted folder");
        return false;
    }
    ReportNameAccepted();
    return true;
}

bool DirectoryWin32::IsValid() {
    if (mPath.empty() || !pathname::IsSeparator(mPath[0]) || !platform::IsFolder(OsFolderPath()))
        return false;
    if (FileSysBase* fs = FileSysBase::Get())
        fs->SetCurrentDirectoryUnchecked(this);
    return true;
}

void DirectoryWin32::ScanSubdirectories() {
    IsValid();
    if (tScanDepth >= kMaxScanDepth) {
        ConsoleLine(eConsoleError, "FileSystem")
            << "Folder tree too deep, not scanned below " << ConsoleFileName(mPath);
        return;
    }
    FileNameMap found;
    for (String sub = FindFirstDirectory("*.*"); !sub.empty(); sub = FindNextDirectory("*.*"))
        found.emplace(pathname::ToLower(sub), sub);
    ++tScanDepth;
    for (const auto& entry : found) {
        DirectoryWin32* child = new DirectoryWin32;
        child->Init(entry.second, true, mFlags);
        AddChild(child, false);
    }
    --tScanDepth;
}

FileSys_Directory* DirectoryWin32::CreateSubdirectory(const String& name) {
    std::string osPath;
    if (name.empty() || !MakeOsPath(name, osPath))
        return nullptr;
    // An absolute name has passed MakeOsPath: it starts with this folder's path, in some spelling.
    const String inside = pathname::IsAbsolute(name) ? name.substr(mPath.size()) : name;
    const String newPath = pathname::WithTrailingSeparator(mPath + inside);
    IsValid();
    platform::MakeFolder(osPath);
    // Only the folder of that path: an archive listing such a folder is not it.
    if (FileSys_Directory* existing = FindFolderOfPath(newPath))
        return existing;
    const String folder = FindFirstDirectory(inside);
    CloseFind();
    if (folder.empty())
        return nullptr;
    DirectoryWin32* child = new DirectoryWin32(newPath, true);
    child->SetDisabled(IsDisabled(), true, String());
    child->SetFlags(static_cast<uint32_t>(GetKind()));
    AddChild(child, false);
    return child;
}

FileSys_Directory* DirectoryWin32::GetDirectoryByName(const String& name) {
    if (name.empty())
        return nullptr;
    bool same;
    if (!pathname::HasSeparator(name))
        same = pathname::EqualsIgnoreCase(name, pathname::FileName(WithoutTrailingSeparator(mPath)));
    else
        same = pathname::SamePath(WithoutTrailingSeparator(name), WithoutTrailingSeparator(mPath));
    if (same)
        return this;
    for (FileSys_Directory* child : mChildren)
        if (FileSys_Directory* found = child->GetDirectoryByName(name))
            return found;
    return nullptr;
}

void DirectoryWin32::ClearFolder() {
    DeleteChildren();
    CloseFind();
    const std::string osPath = WithoutTrailingSeparator(String(OsFolderPath())).StdString();
    if (!platform::RemoveTree(osPath))
        ConsoleLine(eConsoleError, "FileSystem")
            << "Cannot clear " << mPath << ": " << platform::LastErrorText();
    platform::MakeFolder(osPath);
}

bool DirectoryWin32::ExistFile(const String& name) {
    FileOnDisk found;
    return FindOwnFile(name, found);
}

FileSys_Directory* DirectoryWin32::LocateFile(const String& name, FileOnDisk& found) {
    found = FileOnDisk();
    if (IsDisabled())
        return nullptr;
    if (FindOwnFile(name, found)) {
        // Removable media retry their reads through the file object (FileWin32): no path to open directly.
        if (mFlags & eKindRemovable)
            found = FileOnDisk();
        return this;
    }
    found = FileOnDisk();
    return FindInChildren(name, &found);
}

bool DirectoryWin32::FindOwnFile(const String& name, FileOnDisk& found) {
    bool exists = false;
    std::string& osPath = found.mOsPath;
    if (name.empty() || !MakeOsPath(name, osPath, eLeaf_Resolve, &exists, &found.mSize))
        return false;
    const String file = pathname::FileName(osPath);
    if (!HasWildcard(file))
        return exists;
    const std::string folder = pathname::Directory(osPath).StdString();
    found = FileOnDisk();
    std::vector<std::string> names;
    if (!platform::ListFolderNames(folder, names))
        return false;
    // A link that leads out of the mounted folder is not one of its names, here as in the listing.
    const std::string root = OsRootPath();
    for (const std::string& n : names)
        if (pathname::MatchesFolderWildcard(n, file) &&
            platform::StaysInsideFolder(root, folder + (folder.back() == '/' ? "" : "/") + n))
            return true;
    return false;
}

FileInterface* DirectoryWin32::OpenFile(const String& name, int mode) {
    return OpenPath(pathname::FileName(name), mode);
}

FileInterface* DirectoryWin32::OpenFileBelow(const String& name, int mode) {
    return OpenPath(name, mode);
}

FileInterface* DirectoryWin32::OpenPath(const String& file, int mode) {
    if (IsDisabled() || pathname::FileName(file).empty())
        return nullptr;
    std::string osPath;
    if (!MakeOsPath(file, osPath, eLeaf_AsSpelt))
        return nullptr;
    const String shown = pathname::IsAbsolute(file) ? file : mPath + file;
    FileWin32* opened = new FileWin32;
    // Reading tries the name as spelt in the remembered folder first: the usual case opens with no look
    // at the disk beforehand. Anything else (a name in another case, writing) resolves it first.
    const bool direct = mode == eFileRead && opened->OpenOsPath(shown, osPath, mode, GetKind(), false);
    // Only a spelling that is missing is looked for in another case: a file there that could not be opened
    // is not replaced by a case twin.
    const LeafCheck check =
        mode == eFileRead && platform::LastErrorIsMissing() ? eLeaf_OtherCase : eLeaf_Resolve;
    if (!direct &&
        (!MakeOsPath(file, osPath, check) || !opened->OpenOsPath(shown, osPath, mode, GetKind()))) {
        opened->Close();
        delete opened;
        return nullptr;
    }
    opened->SetOwner(this);
    return opened;
}

bool DirectoryWin32::ResolveSymbol(SymbolRecord& record) {
    if (IsDisabled())
        return false;
    SymbolCache& cache = GetSymbolCache();
    {
        CriticalSectionLock lock(&cache.mLock);
        if (!record.mSymbol.IsEmpty() && cache.mRecord.mSymbol == record.mSymbol) {
            record.mbFound = cache.mRecord.mbFound;
            record.mpDirectory = cache.mRecord.mpDirectory;
            record.mName = cache.mRecord.mName;
            return record.mbFound;
        }
        cache.mRecord = SymbolRecord();
    }
    if (mNameIndex.empty()) {
        // The empty Symbol keeps the index from looking unbuilt when the folder is empty.
        mNameIndex.emplace(Symbol(), String());
        std::vector<platform::FolderEntry> entries;
        platform::ListFolder(OsFolderPath(), entries);
        for (const platform::FolderEntry& e : entries)
            if (!e.mbFolder && !e.mbHidden)
                mNameIndex.emplace(Symbol(e.mName.c_str()), String(e.mName));
    }
    const auto it = record.mSymbol.IsEmpty() ? mNameIndex.end() : mNameIndex.find(record.mSymbol);
    if (it != mNameIndex.end()) {
        record.mbFound = true;
        record.mpDirectory = this;
        record.mName = it->second;
        CriticalSectionLock lock(&cache.mLock);
        cache.mRecord = record;
        return true;
    }
    for (FileSys_Directory* child : mChildren)
        if (child->ResolveSymbol(record))
            return true;
    return false;
}

FileInterface* DirectoryWin32::OpenFileBySymbol(const Symbol& symbol, int mode) {
    if (IsDisabled())
        return nullptr;
    SymbolRecord record;
    record.mSymbol = symbol;
    if (!ResolveSymbol(record) || !record.mpDirectory)
        return nullptr;
    return record.mpDirectory->OpenFile(record.mName, mode);
}

bool DirectoryWin32::GetFileTimes(const String& name, uint64_t out[2]) {
    std::string osPath;
    platform::PathInfo info;
    if (!out || !MakeOsPath(name, osPath) || !platform::GetPathInfo(osPath, info))
        return false;
    out[0] = info.mWriteTime;
    out[1] = info.mCreateTime;
    return true;
}

bool DirectoryWin32::CopyOrMove(const String& name, const String& newName, FileSys_Directory* target,
                                bool move) {
    const char* what = move ? "move" : "copy";
    DirectoryWin32* into = target ? dynamic_cast<DirectoryWin32*>(target) : this;
    if (!into) {
        ConsoleLine(eConsoleError, "FileSystem")
            << "Cannot " << what << " \"" << ConsoleFileName(name) << "\": the target is not a folder";
        return false;
    }
    std::string from, to;
    if (name.empty() || newName.empty() || !MakeOsPath(name, from) || !into->MakeOsPath(newName, to))
        return false;
    const bool ok = move ? platform::MoveFile(from, to) : platform::CopyFile(from, to);
    if (!ok)
        ConsoleLine(eConsoleError, "FileSystem")
            << "Cannot " << what << " \"" << ConsoleFileName(name) << "\" to \"" << ConsoleFileName(newName)
            << "\": " << platform::LastErrorText();
    return ok;
}

bool DirectoryWin32::CopyFile(const String& name, const String& newName, FileSys_Directory* target) {
    return CopyOrMove(name, newName, target, false);
}

bool DirectoryWin32::MoveFile(const String& name, const String& newName, FileSys_Directory* target) {
    return CopyOrMove(name, newName, target, true);
}

bool DirectoryWin32::DeleteFile(const String& name) {
    std::string osPath;
    if (name.empty() || !MakeOsPath(name, osPath))
        return false;
    if (platform::DeleteFile(osPath))
        return true;
    ConsoleLine(eConsoleError, "FileSystem")
        << "Cannot delete \"" << name << "\": " << platform::LastErrorText();
    return false;
}

bool DirectoryWin32::StartFind(const String& pattern, bool folders) {
    CloseFind();
    if (IsDisabled() || pattern.empty())
        return false;
    std::string osPattern;
    if (!MakeOsPath(pattern, osPattern))
        return false;
    const String filePattern = pathname::FileName(osPattern);
    std::vector<platform::FolderEntry> entries;
    const std::string listed = pathname::Directory(osPattern).StdString();
    if (listed.empty() || !platform::ListFolder(listed, entries))
        return false;
    const std::string root = OsRootPath();
    // Listed in a stable order, names compared as the folder would compare them.
    std::sort(entries.begin(), entries.end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) {
                  const String la = pathname::ToLower(a.mName), lb = pathname::ToLower(b.mName);
                  return la != lb ? la < lb : a.mName < b.mName;
              });
    // Folders come back under the searched folder: the pattern's folder part, taken below this
    // folder unless the pattern is absolute.
    mFoundPrefix =
        folders ? pathname::Directory(pathname::IsAbsolute(pattern) ? pattern : mPath + pattern) : String();
    for (const platform::FolderEntry& e : entries) {
        if (e.mbFolder != folders || (folders && e.mbHidden))
            continue;
        if (!pathname::MatchesFolderWildcard(e.mName, filePattern))
            continue;
        // A link that leads out of the mounted folder is not one of its names (nor, for a folder, mounted).
        if (e.mbLink &&
            !platform::StaysInsideFolder(root, listed + (listed.back() == '/' ? "" : "/") + e.mName))
            continue;
        mFound.push_back(String(e.mName));
    }
    mbFinding = true;
    mbFindingFolders = folders;
    return true;
}

String DirectoryWin32::NextFound() {
    if (!mbFinding || mFoundIndex >= mFound.size()) {
        CloseFind();
        return String();
    }
    const String& name = mFound[mFoundIndex++];
    if (!mbFindingFolders)
        return name;
    const char separator = mFoundPrefix.empty() ? '/' : mFoundPrefix.back();
    return mFoundPrefix + name + separator;
}

String DirectoryWin32::FindFirstDirectory(const String& pattern) {
    return StartFind(pattern, true) ? NextFound() : String();
}

String DirectoryWin32::FindNextDirectory(const String&) {
    return mbFinding && mbFindingFolders ? NextFound() : String();
}

String DirectoryWin32::FindFirst(const String& pattern) {
    return StartFind(pattern, false) ? NextFound() : String();
}

String DirectoryWin32::FindNext(const String&) {
    return mbFinding && !mbFindingFolders ? NextFound() : String();
}

void DirectoryWin32::CloseFind() {
    mFound.clear();
    mFoundIndex = 0;
    mFoundPrefix.clear();
    mbFinding = false;
}

int DirectoryWin32::GetPermissions(const String& name) {
    std::string osPath;
    if (name.empty() || !MakeOsPath(name, osPath))
        return 0;
    return (platform::CanWrite(osPath) ? 1 : 0) | (platform::CanRead(osPath) ? 2 : 0);
}

bool DirectoryWin32::SetPermissions(const String& name, int bits) {
    std::string osPath;
    if (!name.empty() && MakeOsPath(name, osPath))
        platform::SetWritable(osPath, (bits & 1) != 0);
    return true;
}
