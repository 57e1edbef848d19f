// The file-system object: location slots, search list, lookups by name, files and enumeration.
#include "filesys/FileSysBase.h"

#include "filesys/DirectoryWin32.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBaseImpl.h"
#include "filesys/NameRefusal.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "foundation/Thread.h"
#include "platform/FileSystem.h"
#include "foundation/Map.h"
#include "foundation/Set.h"

#include <algorithm>
#include <cerrno>

namespace {

std::atomic<FileSysBase*> gpFileSys{nullptr};
std::atomic<FileSysBase::ClockFn> gFrameClock{nullptr};

// Names with ".." segments would climb out of every mounted folder.
bool RefusedName(const String& name) {
    if (!pathname::HasParentSegment(name))
        return false;
    ConsoleLine(eConsoleError, "FileSystem")
        << "Refused \"" << name << "\": \"..\" leaves the mounted folders";
    return true;
}

// The folder below dir that a relative folder part ("sub\") names, for a file to be written there:
// only the folder of that very path takes files, and a disabled one opens nothing.
FileSys_Directory* WritableSubFolder(FileSys_Directory* dir, const String& folder) {
    FileSys_Directory* const sub = dir ? dir->FindFolderOfPath(dir->GetPath() + folder) : nullptr;
    return sub && !sub->IsDisabled() ? sub : nullptr;
}

} // namespace

uint32_t FileSysBase::WorkerMain(void* self) {
    FileSysBase* fs = static_cast<FileSysBase*>(self);
    for (;;) {
        fs->mpImpl->mWake.Wait();
        if (!fs->mpImpl->mbRunning.load())
            return 0;
        // Drain the queue: a wake-up lost to the semaphore's maximum count strands nothing. Shutdown
        // is looked at before every read, so it waits for one read at most, not for the whole queue.
        while (fs->mpImpl->mbRunning.load() && fs->RunWorkerStep()) {
        }
    }
}

FileSysBase::FileSysBase(WorkerMode mode) : mpImpl(new Impl) {
    mpImpl->mMode = mode;
    gpFileSys.store(this);
    mpImpl->mbRunning.store(true);
    if (mode == WorkerMode::Thread) {
        mpImpl->mpWorker = Thread::Create(&FileSysBase::WorkerMain, this);
        if (!mpImpl->mpWorker || !mpImpl->mpWorker->Start()) {
            // Reads still happen: WaitForPendingReads and CompleteRequest perform them on the caller.
            ConsoleLine(eConsoleError, "FileSystem") << "Cannot start the file-system worker thread";
            Thread::Destroy(mpImpl->mpWorker);
            mpImpl->mpWorker = nullptr;
            mpImpl->mMode = WorkerMode::Manual;
        }
    }
}

FileSysBase::~FileSysBase() {
    Shutdown();
    FileSysBase* self = this;
    gpFileSys.compare_exchange_strong(self, nullptr);
    delete mpImpl;
}

FileSysBase* FileSysBase::Get() {
    return gpFileSys.load();
}

void FileSysBase::SetFrameClock(ClockFn clock) {
    gFrameClock.store(clock);
}

double FileSysBase::GetFrameTime() {
    const ClockFn clock = gFrameClock.load();
    return clock ? clock() : static_cast<double>(FrameClock::Get().GetTotalTime());
}

FileSysBase::MainLockScope::MainLockScope(FileSysBase* fs) : mpFs(fs) {
    if (mpFs)
        mpFs->mpImpl->mMainLock.Enter();
}

FileSysBase::MainLockScope::~MainLockScope() {
    if (mpFs)
        mpFs->mpImpl->mMainLock.Leave();
}

void FileSysBase::SetDispatchClock(ClockFn clock) {
    mpImpl->mDispatchClock = clock;
}

void FileSysBase::AddDirectory(FileSys_Directory* dir, bool atFront) {
    if (!dir)
        return;
    FsLock lock(&mpImpl->mMainLock);
    auto& list = mpImpl->mSearchList;
    if (std::find(list.begin(), list.end(), dir) != list.end())
        return;
    const FileSys_Directory::MountChangeScope change;
    if (atFront)
        list.insert(list.begin(), dir);
    else
        list.push_back(dir);
}

void FileSysBase::RemoveDirectory(FileSys_Directory* dir) {
    FsLock lock(&mpImpl->mMainLock);
    auto& list = mpImpl->mSearchList;
    const FileSys_Directory::MountChangeScope change;
    list.erase(std::remove(list.begin(), list.end(), dir), list.end());
}

void FileSysBase::ForgetDirectory(FileSys_Directory* dir) {
    FsLock lock(&mpImpl->mMainLock);
    // Slots do not own their directories; one that is going away must not stay behind in them.
    for (Ptr<FileSys_Directory>& slot : mpImpl->mLocations)
        if (slot == dir)
            slot = nullptr;
    if (mpImpl->mpCurrent.load() == dir) {
        mpImpl->mpCurrent.store(nullptr);
        SetCurrentDirectoryFromLocation(eLocation_Pack);
    }
    RemoveDirectory(dir);
}

bool FileSysBase::SetLocation(int index, FileSys_Directory* dir) {
    if (index < 0 || index >= kLocationCount)
        return false;
    FsLock lock(&mpImpl->mMainLock);
    mpImpl->mLocations[index] = dir;
    if (dir && index <= eLocation_Global)
        ConsoleLine(eConsoleNotice, "") << "Location " << index << ": " << ConsoleFileName(dir->GetPath());
    return true;
}

FileSys_Directory* FileSysBase::GetLocation(int index) const {
    return index >= 0 && index < kLocationCount ? mpImpl->mLocations[index].get() : nullptr;
}

String FileSysBase::GetLocationPath(int index) const {
    FileSys_Directory* dir = GetLocation(index);
    return dir ? dir->GetPath() : String();
}

bool FileSysBase::SetCurrentDirectory(FileSys_Directory* dir) {
    FsLock lock(&mpImpl->mMainLock);
    if (!dir || !dir->IsValid())
        return false;
    mpImpl->mpCurrent.store(dir);
    return true;
}

bool FileSysBase::SetCurrentDirectoryFromLocation(int index) {
    FileSys_Directory* dir = GetLocation(index);
    return dir ? SetCurrentDirectory(dir) : false;
}

bool FileSysBase::SetCurrentDirectoryByName(const String& name) {
    FsLock lock(&mpImpl->mMainLock);
    return SetCurrentDirectory(FindDirectoryByName(name));
}

void FileSysBase::SetCurrentDirectoryUnchecked(FileSys_Directory* dir) {
    mpImpl->mpCurrent.store(dir);
}

FileSys_Directory* FileSysBase::GetCurrentDirectory() const {
    return mpImpl->mpCurrent.load();
}

String FileSysBase::GetCurrentDirectoryPath() const {
    FileSys_Directory* dir = GetCurrentDirectory();
    return dir ? dir->GetPath() : String();
}

int FileSysBase::GetDirectoryCount() const {
    FsLock lock(&mpImpl->mMainLock);
    return static_cast<int>(mpImpl->mSearchList.size());
}

FileSys_Directory* FileSysBase::GetDirectory(int index) const {
    FsLock lock(&mpImpl->mMainLock);
    const auto& list = mpImpl->mSearchList;
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}

FileSys_Directory* FileSysBase::FindDirectoryByName(const String& name) {
    FsLock lock(&mpImpl->mMainLock);
    for (FileSys_Directory* dir : mpImpl->mSearchList)
        if (FileSys_Directory* found = dir->GetDirectoryByName(name))
            return found;
    return nullptr;
}

FileSys_Directory* FileSysBase::FindFolderOfPath(const String& path) {
    FsLock lock(&mpImpl->mMainLock);
    for (FileSys_Directory* dir : mpImpl->mSearchList)
        if (FileSys_Directory* found = dir->FindFolderOfPath(path))
            return found;
    return nullptr;
}

FileSys_Directory* FileSysBase::FindDirectoryOfFile(const String& name) {
    if (name.empty() || RefusedName(name))
        return nullptr;
    return FindHolder(name);
}

FileSys_Directory* FileSysBase::LocateHolder(const String& name, FileOnDisk& found) {
    found = FileOnDisk();
    if (name.empty() || RefusedName(name))
        return nullptr;
    return FindHolder(name, &found);
}

FileSys_Directory* FileSysBase::FindHolder(const String& name, FileOnDisk* found) {
    if (name.empty())
        return nullptr;
    // Every folder is asked in turn; a refusal is reported once, and only when no folder took the name.
    NameRefusalScope refusals(name);
    FsLock lock(&mpImpl->mMainLock);
    for (FileSys_Directory* dir : mpImpl->mSearchList)
        if (FileSys_Directory* holder =
                found ? dir->LocateFile(name, *found) : dir->FindDirectoryOfFile(name))
            return holder;
    return nullptr;
}

FileSys_Directory* FileSysBase::CreateDirectoryPath(const String& path) {
    if (RefusedName(path))
        return nullptr;
    FsLock lock(&mpImpl->mMainLock);
    // A folder path names the mounted folder of that path: an archive or zip file that lists such a
    // folder holds none of its files and makes no folders, so it does not stop the search.
    const auto find = [this](const String& folder) {
        return pathname::HasSeparator(folder) ? FindFolderOfPath(folder) : FindDirectoryByName(folder);
    };
    String rest = path;
    FileSys_Directory* dir = find(rest);
    std::vector<String> missing;
    while (!dir && rest.size() > 1) {
        // Only a trailing separator is dropped: "a\\new" asks for "new", not "ne".
        if (pathname::IsSeparator(rest.back()))
            rest.pop_back();
        missing.push_back(pathname::FileName(rest));
        rest = pathname::Directory(rest);
        dir = find(rest);
    }
    if (!dir)
        return nullptr;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (it->empty())
            continue;
        FileSys_Directory* sub = dir->CreateSubdirectory(*it);
        if (!sub)
            break;
        dir = sub;
    }
    return dir;
}

bool FileSysBase::ExistFile(const String& name) {
    if (name.empty())
        return false;
    return FindDirectoryOfFile(name) != nullptr;
}

FileInterface* FileSysBase::OpenFile(const String& name, int mode, int source) {
    if (RefusedName(name))
        return nullptr;
    NameRefusalScope refusals(name);
    FsLock lock(&mpImpl->mMainLock);
    FileSys_Directory* target = nullptr;
    if (mode == eFileWrite) {
        target = SelectWriteDirectory(name);
    } else if (source == eSource_ArchivesOnly) {
        FileSys_Directory* holder = FindHolder(name);
        if (holder && pathname::Extension(holder->GetName()) == "cvarch")
            target = holder;
    } else {
        target = FindHolder(name);
    }
    if (target) {
        // Writing goes to the current directory as chosen above; reading and appending open the
        // file that the holder answered for.
        FileInterface* file =
            mode == eFileWrite ? target->OpenFile(name, mode) : OpenHeldFile(target, name, mode);
        if (file) {
            FileSys_Directory* opener = file->GetOwner() ? file->GetOwner() : target;
            file->SetOwner(opener);
            SetCurrentDirectory(opener);
            return file;
        }
    }
    ConsoleLine(eConsoleError, "") << "Cannot open file \"" << ConsoleFileName(name) << "\"";
    return nullptr;
}

FileSys_Directory* FileSysBase::SelectWriteDirectory(const String& name) {
    FsLock lock(&mpImpl->mMainLock);
    const String folder = pathname::Directory(name);
    // An absolute folder part names the mounted folder of that path; no other directory answering for
    // the path (an archive or zip file listing such a folder) can take the file.
    FileSys_Directory* const exact = pathname::IsAbsolute(name) ? FindFolderOfPath(folder) : nullptr;
    if (!exact || !SetCurrentDirectory(exact)) {
        // An absolute name must name a mounted folder; it is not quietly redirected.
        if (pathname::IsAbsolute(name)) {
            ConsoleLine(eConsoleError, "FileSystem")
                << "Refused \"" << name << "\": not inside a mounted folder";
            return nullptr;
        }
        // A relative folder part ("sub\x") is a sub-folder of slot 2's folder, else of the first mounted
        // folder that has it: a read of "sub\x" looks there, so the file reads back by the name it was
        // written under (slot 2's own "x" would be another file). Plain names go to slot 2.
        FileSys_Directory* below = nullptr;
        if (!folder.empty()) {
            below = WritableSubFolder(GetLocation(eLocation_Pack), folder);
            for (auto it = mpImpl->mSearchList.begin(); !below && it != mpImpl->mSearchList.end(); ++it)
                below = WritableSubFolder(*it, folder);
        }
        if (!below || !SetCurrentDirectory(below))
            SetCurrentDirectoryFromLocation(eLocation_Pack);
    }
    return GetCurrentDirectory();
}

FileSys_Directory* FileSysBase::FolderOfHeldName(FileSys_Directory* holder, const String& name) {
    const String folder = pathname::Directory(name);
    if (!holder || folder.empty())
        return nullptr;
    // The sub-folder of that very path: an archive that lists such a folder holds other files.
    return holder->FindFolderOfPath(pathname::IsAbsolute(name) ? folder : holder->GetPath() + folder);
}

FileInterface* FileSysBase::OpenHeldFile(FileSys_Directory* holder, const String& name, int mode) {
    if (!holder)
        return nullptr;
    FsLock lock(&mpImpl->mMainLock);
    // The holder found "sub\x" as its own path plus the name, but opening keeps only the file part:
    // "sub\x" would become the holder's "x", a missing or a different file. The mounted sub-folder
    // opens it; a folder whose sub-folder is not mounted (made after the scan, or never scanned) opens
    // the file below it that it answered for.
    FileSys_Directory* const sub = FolderOfHeldName(holder, name);
    FileSys_Directory* const opener = sub ? sub : holder;
    DirectoryWin32* const folder = dynamic_cast<DirectoryWin32*>(holder);
    FileInterface* const file = !sub && folder && !pathname::Directory(name).empty()
                                    ? folder->OpenFileBelow(name, mode)
                                    : opener->OpenFile(name, mode);
    if (file)
        file->SetOwner(opener);
    return file;
}

FileInterface* OpenFileByMode(const char* name, const char* modeText) {
    FileSysBase* fs = FileSysBase::Get();
    if (!fs || !modeText)
        return nullptr;
    int mode;
    switch (modeText[0]) {
    case 'r':
        mode = eFileRead;
        break;
    case 'w':
        mode = eFileWrite;
        break;
    case 'a':
        mode = eFileAppend;
        break;
    default:
        return nullptr;
    }
    return fs->OpenFile(String(name ? name : ""), mode, FileSysBase::eSource_Any);
}

FileInterface* FileSysBase::OpenFileBySymbol(const Symbol& symbol, int mode) {
    FsLock lock(&mpImpl->mMainLock);
    for (FileSys_Directory* dir : mpImpl->mSearchList) {
        FileSys_Directory::SymbolRecord record;
        record.mSymbol = symbol;
        if (!dir->ResolveSymbol(record) || !record.mpDirectory)
            continue;
        FileSys_Directory* holder = record.mpDirectory;
        FileInterface* file = holder->OpenFileBySymbol(symbol, mode);
        if (file) {
            file->SetOwner(holder);
            SetCurrentDirectory(holder);
        }
        return file;
    }
    return nullptr;
}

bool FileSysBase::ResolveSymbol(FileSys_Directory::SymbolRecord& record) {
    FsLock lock(&mpImpl->mMainLock);
    for (FileSys_Directory* dir : mpImpl->mSearchList)
        if (dir->ResolveSymbol(record))
            return true;
    return false;
}

bool FileSysBase::CloseFile(FileInterface* file) {
    if (!file)
        return false;
    if (FileSys_Directory* owner = file->GetOwner())
        return owner->CloseFile(file);
    const bool closed = file->Close();
    delete file;
    return closed;
}

bool FileSysBase::ReleaseFile(FileInterface*& file) {
    FileInterface* taken = file;
    file = nullptr;
    return CloseFile(taken);
}

bool FileSysBase::DeleteFile(const String& name) {
    FsLock lock(&mpImpl->mMainLock);
    FileSys_Directory* holder = FindDirectoryOfFile(name);
    return holder && holder->DeleteFile(name);
}

bool FileSysBase::CopyFile(const String& name, const String& newName) {
    if (RefusedName(newName))
        return false;
    FsLock lock(&mpImpl->mMainLock);
    FileSys_Directory* holder = FindDirectoryOfFile(name);
    return holder && holder->CopyFile(name, newName, nullptr);
}

int FileSysBase::GetFilePermissions(const String& name) {
    FsLock lock(&mpImpl->mMainLock);
    FileSys_Directory* holder = FindDirectoryOfFile(name);
    return holder ? holder->GetPermissions(name) : 0;
}

bool FileSysBase::SetFilePermissions(const String& name, int bits) {
    FsLock lock(&mpImpl->mMainLock);
    FileSys_Directory* holder = FindDirectoryOfFile(name);
    return holder && holder->SetPermissions(name, bits);
}

bool FileSysBase::GetFileTimes(const String& name, uint64_t out[2]) {
    const String file = pathname::FileName(name);
    FsLock lock(&mpImpl->mMainLock);
    FileSys_Directory* holder = FindDirectoryOfFile(file);
    return holder && holder->GetFileTimes(file, out);
}

bool FileSysBase::PrefetchFile(const String& name, int flag) {
    FsLock lock(&mpImpl->mMainLock);
    FileSys_Directory* holder = FindDirectoryOfFile(name);
    return holder && holder->PrefetchFile(name, flag);
}

bool FileSysBase::ResolvePath(String& name) {
    if (name.empty())
        return false;
    // A name that already carries a folder is kept; either separator counts.
    const String head = name.substr(0, name.find(';'));
    if (pathname::HasSeparator(head))
        return true;
    if (name.size() > 2 && name[1] == ':')
        return true;
    FsLock lock(&mpImpl->mMainLock);
    for (FileSys_Directory* dir : mpImpl->mSearchList)
        if (dir->ResolvePath(name))
            return true;
    return false;
}

bool FileSysBase::CreateEmptyFile(const String& path) {
    FsLock lock(&mpImpl->mMainLock);
    FileSys_Directory* dir = CreateDirectoryPath(pathname::Directory(path));
    if (!dir)
        return false;
    const bool exists = !dir->FindFirst(pathname::FileName(path)).empty();
    dir->CloseFind();
    if (exists)
        return false;
    FileInterface* file = OpenFile(path, eFileWrite, eSource_Any);
    if (!file)
        return false;
    CloseFile(file);
    return true;
}

bool FileSysBase::EnsureFolderPath(const String& path) {
    std::string os = pathname::ToOsPath(path);
    if (os.empty() || os[0] != '/' || RefusedName(path)) {
        ConsoleLine(eConsoleError, "FileSystem")
            << "Cannot make folders for \"" << path << "\": not an absolute path";
        return false;
    }
    // The folders to create, deepest first; the climb ends at the first existing folder or the root.
    std::vector<std::string> missing;
    std::string current = os;
    while (!platform::IsFolder(current)) {
        std::string parent = current.back() == '/' ? current.substr(0, current.size() - 1)
                                                   : pathname::Directory(current).StdString();
        while (parent.size() > 1 && parent.back() == '/')
            parent.pop_back();
        if (parent.empty() || parent == current)
            break;
        missing.push_back(parent);
        current = parent;
    }
    // The first entry is the path's own folder; create from the top down.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const std::string resolved = platform::ResolvePathCase(*it);
        if (!platform::MakeFolder(resolved)) {
            ConsoleLine(eConsoleError, "FileSystem")
                << "Cannot make folder " << *it << ": " << platform::LastErrorText();
            return false;
        }
    }
    return true;
}

bool FileSysBase::ExportFile(const String& name, const String& destination) {
    FsLock lock(&mpImpl->mMainLock);
    if (!ExistFile(name))
        return false;
    FileInterface* file = OpenFile(name, eFileRead, eSource_ArchivesOnly);
    if (!file)
        return false;
    file->Seek(0, eSeekEnd);
    const int32_t size = file->GetPosition();
    file->Seek(0, eSeekBegin);
    bool ok = false;
    if (size > 0) {
        std::vector<char> bytes(static_cast<size_t>(size) + 1, 0);
        const int32_t got = file->Read(bytes.data(), size);
        if (got == size && EnsureFolderPath(destination)) {
            platform::File out;
            const std::string osPath = platform::ResolvePathCase(pathname::ToOsPath(destination));
            ok = out.Open(osPath, platform::FileOpenMode::Write) && out.Write(bytes.data(), size) == size;
            out.Close();
            if (!ok)
                ConsoleLine(eConsoleError, "FileSystem")
                    << "Cannot export to " << destination << ": " << platform::LastErrorText();
        }
    }
    CloseFile(file);
    return ok;
}

void FileSysBase::GetFiles(FileNameSet& out, const String& pattern) {
    NameRefusalScope refusals(pattern);
    FsLock lock(&mpImpl->mMainLock);
    for (FileSys_Directory* dir : mpImpl->mSearchList)
        dir->CollectFileNames(out, pattern);
}

void FileSysBase::GetFilePaths(FileNameMap& out, const String& pattern) {
    NameRefusalScope refusals(pattern);
    FsLock lock(&mpImpl->mMainLock);
    for (FileSys_Directory* dir : mpImpl->mSearchList)
        dir->CollectFilePaths(out, pattern);
}

void FileSysBase::GetFileSymbols(FileSymbolMap& out, const String& pattern) {
    NameRefusalScope refusals(pattern);
    FsLock lock(&mpImpl->mMainLock);
    for (FileSys_Directory* dir : mpImpl->mSearchList)
        dir->CollectFileSymbols(out, pattern);
}

void FileSysBase::GetFilesWithExtension(FileNameSet& out, const char* extension) {
    if (!extension)
        return;
    GetFiles(out, String("*.") + extension);
}

String FileSysBase::FindFirstFile(const String& pattern) {
    FileSys_Directory* dir = GetCurrentDirectory();
    return dir ? dir->FindFirst(pattern) : String();
}

String FileSysBase::FindNextFile(const String& pattern) {
    FileSys_Directory* dir = GetCurrentDirectory();
    return dir ? dir->FindNext(pattern) : String();
}

String FileSysBase::FindFirstDirectory(const String& pattern) {
    FileSys_Directory* dir = GetCurrentDirectory();
    return dir ? dir->FindFirstDirectory(pattern) : String();
}

String FileSysBase::FindNextDirectory(const String& pattern) {
    FileSys_Directory* dir = GetCurrentDirectory();
    return dir ? dir->FindNextDirectory(pattern) : String();
}

bool FileSysBase::ExistMatchingFile(const String& pattern) {
    NameRefusalScope refusals(pattern);
    FsLock lock(&mpImpl->mMainLock);
    const String filePattern = pathname::FileName(pattern);
    for (FileSys_Directory* dir : mpImpl->mSearchList) {
        FileNameMap paths;
        dir->CollectFilePaths(paths, filePattern);
        for (const auto& entry : paths)
            if (pathname::MatchesWildcard(entry.first, pattern) ||
                pathname::MatchesWildcard(entry.second, pattern))
                return true;
    }
    return false;
}

void FileSysBase::SetMediaError(int32_t value) {
    // Kept in the removable-media error codes the directories compare against.
    int32_t code;
    switch (platform::LastError()) {
    case ENOTDIR:
    case ENOENT:
        code = 3;
        break;
    case EBADF:
        code = 6;
        break;
    case ENODEV:
    case ENXIO:
        code = 20;
        break;
    case EBUSY:
    case EAGAIN:
        code = 21;
        break;
    case EIO:
        code = 30;
        break;
    case ENOMEDIUM:
    case EMEDIUMTYPE:
        code = 34;
        break;
    default:
        code = -platform::LastError();
        break; // never one of the codes above
    }
    FsLock lock(&mpImpl->mMainLock);
    mpImpl->mLastMediaError = code;
    mpImpl->mMediaErrorValue = value;
}

int32_t FileSysBase::GetMediaError() const {
    return mpImpl->mLastMediaError;
}
int32_t FileSysBase::GetMediaErrorValue() const {
    return mpImpl->mMediaErrorValue;
}

bool FileSysBase::IsMediaErrorCode(int32_t code) {
    switch (code) {
    case 3:
    case 6:
    case 20:
    case 21:
    case 30:
    case 34:
    case 110:
        return true;
    default:
        return false;
    }
}
