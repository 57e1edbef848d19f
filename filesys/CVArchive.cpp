// The archive object: its life, the process-wide archive list and chunk buffer, opening, the global
// archives and fallbacks, access logs, and the helpers its other source files share.
#include "filesys/CVArchive.h"

#include <atomic>

#include "filesys/ArchiveHuffmanCoder.h"
#include "filesys/CVArchiveImpl.h"
#include "filesys/CVArchive_File.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/MemoryFiles.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "foundation/JobManager.h"
#include "foundation/ScratchBuffer.h"
#include "filesys/ZlibRaw.h"

using namespace archive_detail;

namespace {

// The archive list has no lock of its own: archives are made and destroyed by one thread at a time
// (start-up, mounting, unmounting, shutdown).
LinkedList<CVArchive> gArchives;
uint8_t* gpChunkBuffer = nullptr;
constexpr uint32_t kChunkBufferAlignment = 128;
std::atomic<JobManager*> gpJobManager{nullptr};
std::atomic<void (*)(bool)> gStorageAccessHook{nullptr};
std::atomic<int32_t> gUserArchiveBytes{CVArchive::kDefaultUserArchiveBytes};
// The last stamp given; 0 is never given, so a walk that remembered no place matches no table.
std::atomic<uint64_t> gLastTableStamp{0};
std::atomic<CVArchive::WriterStepHook> gWriterStepHook{nullptr};

// An archive whose file name holds this is read whole into memory when opened.
constexpr const char* kMemoryArchiveMark = "MEM";
constexpr const char* kGlobalPattern = "global*.cvarch";
// The folder flags of the global folder: removable media, as the original installation media were.
constexpr uint32_t kGlobalFolderFlags = 2;
// Copies move at most this much at a time.
constexpr int32_t kCopyBlockBytes = 0x40000;

bool InflateChunkJob(const void* source, uint32_t sourceLength, void* destination, uint32_t capacity) {
    return InflateRawInto(static_cast<const uint8_t*>(source), sourceLength,
                          static_cast<uint8_t*>(destination), capacity);
}

} // namespace

uint64_t ArchiveTableStamp::Next() {
    return ++gLastTableStamp;
}

namespace archive_detail {

LinkedList<CVArchive>& ArchiveList() {
    return gArchives;
}

CriticalSection& RewriteLock() {
    static CriticalSection lock;
    return lock;
}

CriticalSection& ChunkBufferLock() {
    static CriticalSection lock;
    return lock;
}

uint8_t* SharedChunkBuffer() {
    return gpChunkBuffer;
}

bool EnsureSharedChunkBuffer() {
    CriticalSectionLock lock(&ChunkBufferLock());
    if (!gpChunkBuffer)
        gpChunkBuffer = static_cast<uint8_t*>(
            GlobalHeap::Alloc(CVArchive::kSharedChunkBufferBytes, kChunkBufferAlignment));
    return gpChunkBuffer != nullptr;
}

void FreeSharedChunkBuffer() {
    CriticalSectionLock lock(&ChunkBufferLock());
    GlobalHeap::Free(gpChunkBuffer);
    gpChunkBuffer = nullptr;
}

JobManager* GetJobManager() {
    return gpJobManager.load();
}

bool PassWriterStep(CVArchive::WriterStep step) {
    const CVArchive::WriterStepHook hook = gWriterStepHook.load();
    return !hook || hook(step);
}

void ForgetTable(CVArchive::Impl& s) {
    s.mTable = ArchiveTable();
    ++s.mpLink->mLayout;
    GlobalHeap::Free(s.mpNamesBlock);
    s.mpNamesBlock = nullptr;
    s.mpFallback = nullptr;
    // A walk inside this archive goes on by name; one that had reached the old fallback ends.
    if (s.mpFindArchive != s.mpLink->mpArchive)
        s.mpFindArchive = nullptr;
    s.mbDamaged = false;
    ClearChunkCache(s);
}

bool IsBareName(std::string_view name) {
    return name.find('\0') == std::string_view::npos && !pathname::IsAbsolute(name) &&
           !pathname::HasParentSegment(name);
}

String LocationPath(int slot) {
    const FileSysBase* fs = FileSysBase::Get();
    return fs ? fs->GetLocationPath(slot) : String();
}

FileSys_Directory* Location(int slot) {
    const FileSysBase* fs = FileSysBase::Get();
    return fs ? fs->GetLocation(slot) : nullptr;
}

FileSys_Directory* DirectoryOfPath(const String& path) {
    FileSysBase* fs = FileSysBase::Get();
    if (!fs || path.empty())
        return nullptr;
    const String folder = pathname::Directory(path);
    return folder.empty() ? fs->FindDirectoryOfFile(path) : fs->FindFolderOfPath(folder);
}

FileInterface* OpenIn(FileSys_Directory* dir, const String& path, int mode) {
    if (!dir)
        return nullptr;
    FileInterface* file = dir->OpenFile(pathname::FileName(path), mode);
    if (file && !file->GetOwner())
        file->SetOwner(dir);
    return file;
}

void ReleaseFile(FileInterface*& file) {
    FileInterface* const taken = file;
    file = nullptr;
    if (!taken)
        return;
    if (FileSys_Directory* owner = taken->GetOwner()) {
        owner->CloseFile(taken);
        return;
    }
    taken->Close();
    delete taken;
}

bool CopyBytes(FileInterface* from, FileInterface* to, int64_t count, CVArchive::ProgressCallback progress,
               void* userValue, const char* message) {
    if (count < 0 || !from || !to)
        return false;
    ScopedTempBuffer block(kCopyBlockBytes, 32);
    uint8_t* const bytes = static_cast<uint8_t*>(block.Get());
    if (!bytes && count > 0)
        return false;
    const int32_t total = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
    auto report = [&](int64_t left) {
        if (progress) {
            const CVArchive::ProgressRecord record{
                userValue, "Archiving", message, static_cast<int32_t>(count - left), total, 0};
            progress(record); // copies are not cancelled half-way
        }
    };
    report(count);
    int64_t left = count;
    while (left > 0) {
        const int32_t want = left < kCopyBlockBytes ? static_cast<int32_t>(left) : kCopyBlockBytes;
        if (from->Read(bytes, want) != want || to->Write(bytes, want) != want)
            return false;
        left -= want;
        report(left);
    }
    return true;
}

} // namespace archive_detail

CVArchive::CVArchive() : mpImpl(new Impl(this)) {
    gArchives.PushTail(this);
}

CVArchive::~CVArchive() {
    StopAccessLog();
    Impl& s = *mpImpl;
    ArchiveLink* const link = s.mpLink;
    {
        CriticalSectionLock lock(&s.mLock);
        // Entry files still open find the archive gone from here on; closing one through the file
        // system deletes it without coming back here.
        link->mpArchive = nullptr;
        if (const int32_t open = link->mFiles.GetCount()) {
            for (CVArchive_File* f = link->mFiles.GetHead(); f; f = LinkedList<CVArchive_File>::GetNext(f))
                f->SetOwner(nullptr);
            ConsoleLine(eConsoleError, kChannel)
                << "Archive " << ConsoleFileName(mPath) << " was destroyed with " << open
                << " entry files still open: they read nothing more";
        }
        // Files being written into the archive can no longer be committed: their handles close now, so
        // that further writes and the close through the file system fail instead of reaching this
        // archive. Their bytes stay in location slot 4.
        for (FileInterface* f : s.mWritingFiles) {
            ConsoleLine(eConsoleError, kChannel)
                << "Archive " << ConsoleFileName(mPath) << " was destroyed while "
                << ConsoleFileName(f->GetName()) << " was being written into it: not committed";
            f->Close();
            f->SetOwner(nullptr);
        }
        s.mWritingFiles.clear();
        // The cache belongs to the reading state; the buffer is shared by every archive, so only
        // the last one gives it back.
        while (ArchiveCacheEntry* entry = s.mCache.PopHead()) {
            GlobalHeap::Free(entry->mpMemory);
            delete entry;
        }
        if (gArchives.GetCount() == 1 && gArchives.GetHead() == this)
            FreeSharedChunkBuffer();
        delete s.mpHuffman;
        // Closed here rather than through its folder, which may already be on its way out (an
        // archive dies with the folder that mounted it).
        if (s.mpFile) {
            s.mpFile->Close();
            delete s.mpFile;
            s.mpFile = nullptr;
        }
        GlobalHeap::Free(s.mpMemoryImage);
        GlobalHeap::Free(s.mpNamesBlock);
    }
    // Nothing may keep walking into an archive that is gone, by lookup or by enumeration.
    for (CVArchive* a = gArchives.GetHead(); a; a = LinkedList<CVArchive>::GetNext(a)) {
        if (a->mpImpl->mpFallback == this)
            a->mpImpl->mpFallback = nullptr;
        if (a->mpImpl->mpFindArchive == this)
            a->mpImpl->mpFindArchive = nullptr;
    }
    Unlink(this);
    JobManager::DestroyJobSet(s.mpJobSet);
    JobManager::DestroyJobSet(s.mpOtherJobSet);
    delete mpImpl;
    link->Release();
}

FileSys_Directory::MountKind CVArchive::GetMountKind() {
    return {"*.cvarch", true, &CVArchive::CreateForMount, &CVArchive::IsGlobalArchiveFile};
}

bool CVArchive::IsGlobalArchiveFile(const String& path) {
    for (CVArchive* a = gArchives.GetHead(); a; a = LinkedList<CVArchive>::GetNext(a))
        if (a->mpImpl->mbGlobal && pathname::SamePath(a->mPath.View(), path.View()))
            return true;
    return false;
}

FileSys_Directory* CVArchive::CreateForMount(const String& path, uint32_t kind) {
    CVArchive* const archive = new CVArchive;
    archive->SetFlags(kind);
    archive->Open(path);
    return archive;
}

void CVArchive::SetJobManager(JobManager* manager) {
    JobManager::SetDecompressFunction(&InflateChunkJob);
    gpJobManager.store(manager);
    // Sets of the manager that was installed go now, so that it may be destroyed once this returns;
    // each archive takes a set of the new one at its next chunked read.
    for (CVArchive* a = gArchives.GetHead(); a; a = LinkedList<CVArchive>::GetNext(a)) {
        CriticalSectionLock lock(&a->mpImpl->mLock);
        JobManager::DestroyJobSet(a->mpImpl->mpJobSet);
        JobManager::DestroyJobSet(a->mpImpl->mpOtherJobSet);
        a->mpImpl->mpJobSet = nullptr;
        a->mpImpl->mpOtherJobSet = nullptr;
    }
}

JobManager* CVArchive::GetJobManager() {
    return gpJobManager.load();
}

void CVArchive::SetStorageAccessHook(void (*hook)(bool begin)) {
    gStorageAccessHook.store(hook);
}

void CVArchive::SetUserArchiveSize(int32_t bytes) {
    gUserArchiveBytes.store(bytes);
}

int32_t CVArchive::GetUserArchiveSize() {
    return gUserArchiveBytes.load();
}

void CVArchive::SetWriterStepHook(WriterStepHook hook) {
    gWriterStepHook.store(hook);
}

void CVArchive::Open(const String& name) {
    Impl& s = *mpImpl;
    {
        CriticalSectionLock lock(&s.mLock);
        // A mounted archive opened over another file answers for other names: a mount change.
        const MountChangeScope change;
        mPath = name;
        // Nothing of the file read before answers any more, also when the new one cannot be opened.
        ForgetTable(s);
        if (s.mpFile && !s.mpFile->IsMemoryFile())
            ReleaseFile(s.mpFile);
    }
    // The file is found before the archive locks itself (lookups take the file system's lock).
    FileSys_Directory* const dir = DirectoryOfPath(name);
    FileInterface* file = OpenIn(dir, name, eFileRead);
    while (!file && IsMediaError())
        file = OpenIn(dir, name, eFileRead);
    if (!file) {
        ConsoleLine(eConsoleError, kChannel) << "Cannot open the archive " << ConsoleFileName(name);
        // A file that is there but cannot be read must not be replaced by a rewrite that knows none of
        // its entries; one that is not there yet may be made by one.
        if (dir && dir->ExistFile(pathname::FileName(name))) {
            CriticalSectionLock lock(&s.mLock);
            s.mbDamaged = true;
        }
        return;
    }
    if (pathname::FileName(name).Contains(kMemoryArchiveMark)) {
        const int32_t size = file->GetSize();
        void* const image = GlobalHeap::Alloc(static_cast<uint32_t>(size > 0 ? size : 1), 32);
        const bool read = image && file->Read(image, size) == size;
        ReleaseFile(file);
        if (!read) {
            GlobalHeap::Free(image);
            ConsoleLine(eConsoleError, kChannel)
                << "Cannot read the archive " << ConsoleFileName(name) << " into memory";
            CriticalSectionLock lock(&s.mLock);
            s.mbDamaged = true;
            return;
        }
        FileInterface_MemBuffer* const memory = new FileInterface_MemBuffer;
        memory->SetBuffer(image, size, 0, false);
        memory->SetName(name);
        CriticalSectionLock lock(&s.mLock);
        GlobalHeap::Free(s.mpMemoryImage);
        s.mpMemoryImage = image;
        file = memory;
    }
    ReadHeader(file);
}

FileSys_Directory* CVArchive::MountGlobalArchives(const String& root) {
    FileSysBase* fs = FileSysBase::Get();
    if (!fs)
        return nullptr;
    const String path = root + "global\\";
    DirectoryWin32* const dir = new DirectoryWin32;
    dir->Init(path, false, kGlobalFolderFlags);
    ConsoleLine(eConsoleNotice, kChannel) << "Global archives: " << ConsoleFileName(path);
    fs->AddDirectory(dir, true);
    std::vector<String> names;
    for (String name = dir->FindFirst(kGlobalPattern); !name.empty(); name = dir->FindNext(kGlobalPattern))
        names.push_back(name);
    for (const String& name : names) {
        CVArchive* const archive = new CVArchive;
        archive->Open(dir->GetName() + name);
        archive->mpImpl->mbGlobal = true;
    }
    if (names.empty()) {
        ConsoleLine(eConsoleNotice, kChannel) << "No global archives in " << ConsoleFileName(path);
        fs->RemoveDirectory(dir);
        delete dir;
        return nullptr;
    }
    return dir;
}

void CVArchive::DestroyGlobalArchives() {
    for (CVArchive* a = gArchives.GetHead(); a; a = LinkedList<CVArchive>::GetNext(a))
        a->mpImpl->mpFallback = nullptr;
    std::vector<CVArchive*> globals;
    for (CVArchive* a = gArchives.GetHead(); a; a = LinkedList<CVArchive>::GetNext(a))
        if (a->mpImpl->mbGlobal)
            globals.push_back(a);
    for (CVArchive* a : globals)
        delete a;
}

const LinkedList<CVArchive>& CVArchive::GetArchiveList() {
    return gArchives;
}

bool CVArchive::Unlink(CVArchive* archive) {
    return archive && gArchives.Remove(archive);
}

bool CVArchive::SetFallback(CVArchive* fallback) {
    for (CVArchive* a = fallback; a; a = a->mpImpl->mpFallback)
        if (a == this)
            return false;
    mpImpl->mpFallback = fallback;
    return true;
}

CVArchive* CVArchive::GetFallback() const {
    return mpImpl->mpFallback;
}

bool CVArchive::IsGlobal() const {
    return mpImpl->mbGlobal;
}

bool CVArchive::StartAccessLog() {
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    ++s.mLogCount;
    FileSys_Directory* const folder = Location(4);
    if (!folder)
        return false;
    String name = pathname::FileName(mPath);
    name.RemoveExtension();
    name += "_" + String(s.mLogCount) + ".txt";
    ReleaseFile(s.mpAccessLog);
    if (auto hook = gStorageAccessHook.load())
        hook(true);
    s.mpAccessLog = OpenIn(folder, name, eFileWrite);
    if (auto hook = gStorageAccessHook.load())
        hook(false);
    s.mAccessLogName = s.mpAccessLog ? name : String();
    return s.mpAccessLog != nullptr;
}

void CVArchive::StopAccessLog() {
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    ReleaseFile(s.mpAccessLog);
    s.mAccessLogName.clear();
}

void CVArchive::DumpContents() {
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    ConsoleLine(eConsoleInfo, kChannel)
        << "Archive " << ConsoleFileName(mPath) << ": " << int(s.mTable.mEntries.size()) << " entries";
    for (const ArchiveEntry& e : s.mTable.mEntries)
        ConsoleLine(eConsoleInfo, kChannel)
            << "  " << e.mpName << " offset " << e.mOffset << " size " << e.mSize;
}

int32_t CVArchive::GetVersion() const {
    return mpImpl->mVersion;
}
uint32_t CVArchive::GetMode() const {
    return mpImpl->mMode;
}
bool CVArchive::IsEncrypted() const {
    return mpImpl->mbEncrypted;
}
uint32_t CVArchive::GetChunkSizeKB() const {
    return mpImpl->mChunkSizeKB;
}
int32_t CVArchive::GetChunkCount() const {
    return static_cast<int32_t>(mpImpl->mTable.mChunkSizes.size());
}
int32_t CVArchive::GetDataStart() const {
    return mpImpl->mTable.mDataStart;
}
uint32_t CVArchive::GetDataSize() const {
    return mpImpl->mTable.mDataSize;
}
bool CVArchive::HasNoDebugStrings() const {
    return mpImpl->mbNoDebugStrings;
}
bool CVArchive::HasNoMemberBlocks() const {
    return mpImpl->mbNoMemberBlocks;
}
ArchiveHuffmanCoder* CVArchive::GetHuffmanCoder() const {
    return mpImpl->mpHuffman;
}
int32_t CVArchive::GetEntryCount() const {
    CriticalSectionLock lock(&mpImpl->mLock);
    return static_cast<int32_t>(mpImpl->mTable.mEntries.size());
}
bool CVArchive::IsDamaged() const {
    return mpImpl->mbDamaged;
}

bool CVArchive::SetVersion(int32_t version) {
    if (version < 1)
        return false;
    CriticalSectionLock lock(&mpImpl->mLock);
    mpImpl->mVersion = version;
    return true;
}

void CVArchive::SetMode(uint32_t mode) {
    CriticalSectionLock lock(&mpImpl->mLock);
    mpImpl->mMode = mode;
}

void CVArchive::SetEncrypted(bool encrypted) {
    CriticalSectionLock lock(&mpImpl->mLock);
    mpImpl->mbEncrypted = encrypted;
}

bool CVArchive::SetChunkSizeKB(uint32_t kilobytes) {
    if (kilobytes < 1 || kilobytes > kMaxChunkSizeKB)
        return false;
    CriticalSectionLock lock(&mpImpl->mLock);
    mpImpl->mChunkSizeKB = kilobytes;
    return true;
}

void CVArchive::SetHeaderFlags(bool noDebugStrings, bool noMemberBlocks) {
    CriticalSectionLock lock(&mpImpl->mLock);
    mpImpl->mbNoDebugStrings = noDebugStrings;
    mpImpl->mbNoMemberBlocks = noMemberBlocks;
}

void CVArchive::SetHuffmanCoder(ArchiveHuffmanCoder* coder) {
    CriticalSectionLock lock(&mpImpl->mLock);
    if (coder != mpImpl->mpHuffman)
        delete mpImpl->mpHuffman;
    mpImpl->mpHuffman = coder;
}

CriticalSection& CVArchive::GetLock() {
    return mpImpl->mLock;
}
