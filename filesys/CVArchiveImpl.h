// Private state of the archive, shared by its source files: the table of contents in memory, the
// chunk cache, the writer's queue and the process-wide archive list and chunk buffer.
#pragma once
#include "filesys/ArchiveBlockCipher.h"
#include "filesys/CVArchive.h"
#include "filesys/EntryLink.h"
#include "foundation/CriticalSection.h"
#include "foundation/LinkedList.h"
#include "foundation/Map.h"
#include "foundation/Set.h"
#include "foundation/StdAllocator.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"

#include <cstring>
#include <list>
#include <set>
#include <string_view>
#include <vector>

class CVArchive_File;
class DirectoryWin32;
class JobManager;
class JobSet;

// Lock order: the file system's main lock, then the rewrite lock (writers only), then an archive's lock,
// then its fallback's, then the shared chunk buffer's. So an archive never calls a file-system operation that
// takes the main lock (lookups by name, FileSysBase::OpenFile) while it holds its own: such directories are
// resolved first.

// One entry: its name lives in the names block read from the file, or among the writer's owned names.
struct ArchiveEntry {
    const char* mpName;
    uint32_t mOffset; // into the uncompressed data area
    uint32_t mSize;
};

// Names compare as unsigned bytes (strcmp); lookups by text need no entry.
struct ArchiveEntryLess {
    using is_transparent = void;
    bool operator()(const ArchiveEntry& a, const ArchiveEntry& b) const {
        return std::strcmp(a.mpName, b.mpName) < 0;
    }
    bool operator()(const ArchiveEntry& a, const char* b) const { return std::strcmp(a.mpName, b) < 0; }
    bool operator()(const char* a, const ArchiveEntry& b) const { return std::strcmp(a, b.mpName) < 0; }
};

// Equal names all stay, each inserted after the ones already there.
using ArchiveEntrySet = std::multiset<ArchiveEntry, ArchiveEntryLess, StdAllocator<ArchiveEntry>>;

// A number no other table has had: every table made or copied, and every table its entries were replaced
// or added to (Renew), takes a new one, so that a place remembered in the entries of a table of the same
// number is still there.
class ArchiveTableStamp {
public:
    ArchiveTableStamp() : mValue(Next()) {}
    ArchiveTableStamp(const ArchiveTableStamp&) : mValue(Next()) {}
    ArchiveTableStamp& operator=(const ArchiveTableStamp&) {
        mValue = Next();
        return *this;
    }
    void Renew() { mValue = Next(); }
    uint64_t Value() const { return mValue; }

private:
    static uint64_t Next();
    uint64_t mValue;
};

// What a rewrite replaces as a whole, and restores when it fails.
struct ArchiveTable {
    // Replacing the entries or adding to them renews the stamp.
    ArchiveEntrySet mEntries;
    ArchiveTableStamp mStamp;
    FileNameSet mFolders;              // lower-cased, with location slot 2's path in front
    std::vector<uint32_t> mChunkSizes; // stored size of each chunk
    uint32_t mDataSize = 0;            // of the uncompressed data area
    int32_t mDataStart = 0;            // file offset of the data area
};

// One decompressed chunk of the cache.
struct ArchiveCacheEntry : ListNode<ArchiveCacheEntry> {
    uint8_t* mpMemory = nullptr; // chunk bytes
    int32_t mChunkIndex = -1;
    bool mbPinned = false; // a read still has to copy from it: never recycled meanwhile
};

// What an archive shares with its entry files, counted so that it outlives whichever of them goes last:
// the archive's lock, whether the archive still lives, and the layout of its data. An entry file takes
// the lock before it looks at the archive, so the archive's destructor, which takes it to let go of its
// files, never runs while a file is using it.
struct ArchiveLink : EntryLink<ArchiveLink, CVArchive_File> {
    CVArchive* mpArchive = nullptr; // null once the archive is destroyed
    uint32_t mLayout = 0;           // advances whenever a rewrite moves the data
};

struct CVArchive::FileRec {
    String mPath;
    int32_t mFolderIndex = -1;                // into the queued folders; -1 for none
    FileInterface* mpFile = nullptr;          // the caller's, or null to open the path
    FileSys_Directory* mpDirectory = nullptr; // resolved from the path before the archive is locked
};

// How the data area of the archive's present file is laid out. The header values of Impl are the
// choices for the next write, which tools may change on an opened archive; its entries are still read
// (and carried into the next file) in the layout they were read in, until a written file replaces it.
struct ArchiveDataLayout {
    bool mbChunked = false;
    bool mbEncrypted = false;
    uint32_t mChunkBytes = CVArchive::kDefaultChunkSizeKB * 1024;
};

struct CVArchive::Impl {
    explicit Impl(CVArchive* archive) : mpLink(new ArchiveLink), mLock(mpLink->mLock) {
        mpLink->mpArchive = archive;
    }

    ArchiveLink* mpLink; // shared with the entry files
    CriticalSection& mLock;

    // Header.
    int32_t mVersion = kNewVersion;
    bool mbEncrypted = false;
    uint32_t mKeptValue2 = kNewKeptValue;
    uint32_t mMode = kModePlain;
    uint32_t mKeptValue4 = 0;
    bool mbNoDebugStrings = false;
    bool mbNoMemberBlocks = false;
    uint32_t mChunkSizeKB = kDefaultChunkSizeKB;
    ArchiveHuffmanCoder* mpHuffman = nullptr; // owned

    bool mbGlobal = false;
    bool mbDamaged = false;
    CVArchive* mpFallback = nullptr;

    ArchiveTable mTable;
    char* mpNamesBlock = nullptr; // every name read from the file, NUL-terminated, back to back
    FileNameSet mOwnedNames;      // names the writer added (set nodes never move: pointers stay)
    FileInterface* mpFile = nullptr;
    void* mpMemoryImage = nullptr; // the whole file, for archives held in memory
    ArchiveBlockCipher mCipher;

    // Enumeration: the archive walked and the last entry visited in it, as its name and its rank among
    // the copies of that name (none yet when the walk has just entered the archive). Held by name: a
    // rewrite between two calls replaces the entries. While the walked table keeps the stamp it had when
    // the last name was given, the walk goes on from the entry after it, without finding the name's
    // copies again one by one (many copies of one name would make a walk take their square).
    CVArchive* mpFindArchive = nullptr;
    std::string mFindName;
    uint32_t mFindRank = 0;
    bool mbFindEntered = false;
    ArchiveEntrySet::const_iterator mFindResume;
    uint64_t mFindResumeStamp = 0;

    // Chunk reading.
    ArchiveDataLayout mRead; // of the file as read or last written
    int32_t mReadPosition = 0;
    JobSet* mpJobSet = nullptr;
    JobSet* mpOtherJobSet = nullptr;      // of the same manager: the second half of the shared buffer
    uint32_t mLargestStored = 0;          // the largest stored chunk of the table
    LinkedList<ArchiveCacheEntry> mCache; // least recently used first
    std::vector<ArchiveCacheEntry*> mChunkSlots;
    std::vector<int64_t> mChunkStarts; // stored offset of each chunk from the data start, and the end

    // Writer.
    FileNameMap mWrittenFiles;              // temporary file name in slot 4 -> entry name
    std::set<FileInterface*> mWritingFiles; // those files, open until committed
    int32_t mWriteCount = 0;
    Set<Symbol> mQueuedNames;
    std::vector<String> mQueuedFolders;
    std::list<CVArchive::FileRec> mQueuedFiles;

    // Access log.
    int32_t mLogCount = 0;
    FileInterface* mpAccessLog = nullptr;
    String mAccessLogName;

    uint32_t ChunkBytes() const { return mChunkSizeKB * 1024; }
    // Versions 1 and 2 cannot record a chunked data area; version 0 is written back with the layout
    // of a new archive, which can (asking this of the version as it will be written keeps every step
    // of a rewrite agreeing with the header it ends with).
    bool IsChunked() const { return mMode == kModeChunked && (mVersion >= 3 || mVersion < 1); }
    // The layout that the header values now describe: the present file's once it is read or written.
    ArchiveDataLayout ChosenLayout() const { return {IsChunked(), mbEncrypted, ChunkBytes()}; }
};

namespace archive_detail {

constexpr const char* kChannel = "FileSystem";
// The prefix that global archive names drop before they are matched against other archive names.
constexpr size_t kGlobalPrefixLength = 6; // "global"

// A header layout: versions above the highest known read with the highest layout.
inline int32_t Layout(int32_t version) {
    return version > CVArchive::kHighestLayout ? CVArchive::kHighestLayout : version;
}

LinkedList<CVArchive>& ArchiveList();
CriticalSection& ChunkBufferLock();
// The shared 2 MB buffer of stored chunk bytes; made on first need, freed with the last archive.
uint8_t* SharedChunkBuffer();
bool EnsureSharedChunkBuffer();
void FreeSharedChunkBuffer();
JobManager* GetJobManager();
// Rewrites share the fixed temporary file names of location slot 4, so one runs at a time in the
// process. Taken after the writer's places are resolved (which takes the file system's main lock) and
// before any archive's lock.
CriticalSection& RewriteLock();
// True to go on; false when a test stops the writer here.
bool PassWriterStep(CVArchive::WriterStep step);

// Drops every cached chunk and, for a chunked archive, sets up the reading state for the current
// chunk table: slots, stored offsets, the job set and the shared buffer. False when memory runs out.
bool PrepareChunkReading(CVArchive::Impl& s);
void ClearChunkCache(CVArchive::Impl& s);
// Empties the table (entries, folders, chunks, names), the fallback (and a walk that reached it) and
// the chunk cache, and moves the data layout on so that entry files opened before read nothing. Under
// the archive's lock.
void ForgetTable(CVArchive::Impl& s);

// A name from a table of contents or a writer's caller that may be used: not absolute, no ".."
// segment, no drive prefix, no zero byte.
bool IsBareName(std::string_view name);
String LocationPath(int slot);
FileSys_Directory* Location(int slot);
// The mounted folder of a path's folder part, or for a bare name the directory that holds
// it. Takes the file system's main lock: never call it while holding an archive's lock.
FileSys_Directory* DirectoryOfPath(const String& path);
// Opens the file part of `path` in `dir` (null without a directory). The file's owner is the
// directory that opened it.
FileInterface* OpenIn(FileSys_Directory* dir, const String& path, int mode);
// The first entry of a name (the others of that name follow it in read order), or the set's end.
ArchiveEntrySet::const_iterator FindFirstOf(const ArchiveEntrySet& entries, const char* name);
// Closes and deletes a file through its owner (or directly); the pointer is emptied.
void ReleaseFile(FileInterface*& file);
// Copies count bytes from the source's position to the target's; false when either side falls short.
bool CopyBytes(FileInterface* from, FileInterface* to, int64_t count, CVArchive::ProgressCallback progress,
               void* userValue, const char* message);

// Where a rewrite writes: the folder that holds the archive file (the new file goes beside it) and
// location slot 4 (temporary files). Resolved before the archive locks itself.
struct WriterPlaces {
    DirectoryWin32* mpFolder = nullptr;
    FileSys_Directory* mpTemp = nullptr;
};
WriterPlaces ResolveWriterPlaces(const String& archivePath);
// False, with a console error, unless both places exist.
bool CheckWriterPlaces(const WriterPlaces& places, const String& archivePath);

// Temporary files of slot 4: created for writing, reopened for reading, deleted.
FileInterface* CreateTemp(const WriterPlaces& places, const char* name);
FileInterface* ReopenTemp(const WriterPlaces& places, const char* name);
void DeleteTemp(const WriterPlaces& places, const char* name);

// The header and table of contents at out's position; the data start becomes out's position after
// them. Under the archive's lock.
bool WriteHeaderTo(CVArchive::Impl& s, FileInterface* out, const String& archiveName);
// Writes header, table and the data file's bytes into a new file beside the archive, flushes it,
// replaces the archive file with it and reopens it. Under the archive's lock; on failure before the
// replacement the data size and start are as before and the old file stays the archive's. When the
// new file replaced the old one but cannot be reopened, replaced (if given) is set and the archive is
// left damaged with no file and no entries, since the old table does not describe the new file:
// callers must not put the old table back then.
bool ComposeArchive(CVArchive& archive, CVArchive::Impl& s, FileInterface* data, const WriterPlaces& places,
                    CVArchive::ProgressCallback progress, void* userValue, bool* replaced = nullptr);
// The uncompressed data area copied into a temporary file, reopened for reading (null on failure).
FileInterface* ExtractDataArea(CVArchive& archive, CVArchive::Impl& s, const WriterPlaces& places,
                               const char* name);

} // namespace archive_detail
