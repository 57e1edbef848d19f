// The ".cvarch" archive: a directory over one archive file (header, table of contents, plain or chunked
// data area), its lookups and fallback chain, the reads of its entry files, and its rewriting.
#pragma once
#include "filesys/FileSys_Directory.h"
#include "foundation/LinkedList.h"

#include <cstdint>

class ArchiveHuffmanCoder;
class CriticalSection;
class FileInterface;
class JobManager;

// File format, all little-endian; each header field is present from the version given on the right
// (a version above 9 reads as 9; below 1 the first word is the table size and nothing else follows):
//   i32 version                                       always
//   u32 encrypted                                     >= 1
//   u32 kept value (2 in a new archive)               >= 2
//   u32 mode (2: chunked data area)                   >= 3
//   i32 chunk count N, N x u32 stored chunk sizes     >= 3
//   u32 data size (of the uncompressed data area)     >= 3
//   u32 0, u32 kept value                             >= 4
//   u32 no debug strings, u32 no member blocks        >= 5
//   u32 chunk size in KiB (64 when absent)            >= 7
//   u8 has Huffman table, then the table              >= 8  (ArchiveHuffmanCoder)
//   u32 CRC-32 of the plain table of contents         >= 9
//   u32 table size                                    >= 1
//   u32 stored table size                             >= 6, chunked
//   table: raw deflate (>= 6, chunked) or plain, enciphered on its first floor(size / 8) * 8 bytes
// Table of contents: u32 F, F x {u32 length, folder bytes}; u32 E, E x {u32 length, name bytes, u32 0,
// u32 offset, u32 size}. The data area follows the table. A chunked area is cut into chunks of the chunk
// size, each stored raw (stored size >= chunk size) or as raw deflate, then enciphered on its first
// floor(stored / 8) * 8 bytes when the archive is.
//
// Everything read from an archive file is checked before use: a damaged header or table leaves the
// archive mounted and empty, with one console error naming the file; a damaged chunk fails the read
// that needs it. Entry and folder names are bare names: absolute ones, ones with ".." segments or a
// zero byte are dropped with a console warning.
class CVArchive : public FileSys_Directory, public ListNode<CVArchive> {
public:
    static constexpr int32_t kNewVersion = 9;
    static constexpr int32_t kHighestLayout = 9; // later versions read with this layout
    static constexpr uint32_t kModePlain = 1;
    static constexpr uint32_t kModeChunked = 2;
    static constexpr uint32_t kNewKeptValue = 2;
    static constexpr uint32_t kDefaultChunkSizeKB = 64;
    // Every stored chunk passes through the one shared buffer, so no chunk may be larger.
    static constexpr int32_t kSharedChunkBufferBytes = 2097152;
    static constexpr uint32_t kMaxChunkSizeKB = kSharedChunkBufferBytes / 1024;
    static constexpr int32_t kCacheEntryCount = 8;
    static constexpr int32_t kDefaultUserArchiveBytes = 3145728;

    // Long operations report progress; a nonzero answer asks to cancel (Compose ignores it).
    struct ProgressRecord {
        void* mpUserValue;
        const char* mpCategory; // always "Archiving"
        const char* mpMessage;  // "Composing Archive", "Compressing Archive", "Adding Queued Files"
        int32_t mDone;
        int32_t mTotal;
        int32_t mReserved; // 0
    };
    using ProgressCallback = int (*)(const ProgressRecord& record);

    // Results of the queue-driven operations.
    enum BuildResult : int32_t { eBuildFailed = -1, eBuildDone = 0, eBuildCancelled = 1 };

    // The steps of a rewrite after which a test can stop the writer as if the process had died.
    enum WriterStep {
        eWriterDataAreaWritten, // the new data area sits in a temporary file
        eWriterArchiveWritten,  // the new archive file sits beside the old one, not yet flushed
        eWriterArchiveFlushed,  // ... flushed to the disk
        eWriterArchiveReplaced, // the new file has replaced the old one, not yet reopened
    };
    // Answers false to stop the writer at once (no clean-up, as a dead process would leave it).
    using WriterStepHook = bool (*)(WriterStep step);

    CVArchive();
    ~CVArchive() override;

    // The mount kind of archives for FileSys_Directory::SetMountKinds: "*.cvarch", folders skipped, and
    // the global archives skipped (their folder is below the game's folder, but they serve only as
    // fallbacks, never as archives of their own).
    static FileSys_Directory::MountKind GetMountKind();
    // Whether the file of that path is open as a global archive.
    static bool IsGlobalArchiveFile(const String& path);
    static FileSys_Directory* CreateForMount(const String& path, uint32_t kind);

    // Services of the layers above, installed at start-up. The job manager inflates chunks in
    // parallel (without one they inflate on the reading thread); chunked archives take job sets from
    // it as they read, and give them back when another manager (or none) is installed, so a manager
    // may be destroyed once it is no longer the installed one. The storage hook brackets the opening
    // of access logs; the user archive "user.cvarch" is padded to its size when positive.
    static void SetJobManager(JobManager* manager);
    static JobManager* GetJobManager();
    static void SetStorageAccessHook(void (*hook)(bool begin));
    static void SetUserArchiveSize(int32_t bytes);
    static int32_t GetUserArchiveSize();
    static void SetWriterStepHook(WriterStepHook hook);

    // Opens the archive file that the name designates and reads its header; a missing or damaged
    // file leaves the archive empty. An archive is opened once.
    void Open(const String& name);
    // Reads header and table of contents from a file positioned at the archive's start and takes the
    // file. False (and an empty archive, one console error) when the file is damaged.
    bool ReadHeader(FileInterface* file);

    // The archives of root + "global\": each "global*.cvarch" opens as a global archive, which serves
    // as the fallback of every later archive whose file name holds its name without "global". Gives
    // the folder's directory, left at the front of the search list for the caller to keep and delete
    // after DestroyGlobalArchives; null when it holds no global archive.
    static FileSys_Directory* MountGlobalArchives(const String& root);
    // Clears every archive's fallback, then deletes every global archive.
    static void DestroyGlobalArchives();
    // Every archive in construction order.
    static const LinkedList<CVArchive>& GetArchiveList();
    static bool Unlink(CVArchive* archive);
    // False (nothing changes) when the chain of `fallback` leads back to this archive.
    bool SetFallback(CVArchive* fallback);
    CVArchive* GetFallback() const;
    bool IsGlobal() const;

    // Logs every opened name to "<archive name without extension>_<n>.txt" in location slot 4.
    bool StartAccessLog();
    void StopAccessLog();
    void DumpContents();

    // The header as read (or as set for a new archive).
    int32_t GetVersion() const;
    uint32_t GetMode() const;
    bool IsEncrypted() const;
    uint32_t GetChunkSizeKB() const;
    int32_t GetChunkCount() const;
    int32_t GetDataStart() const;
    uint32_t GetDataSize() const;
    bool HasNoDebugStrings() const;
    bool HasNoMemberBlocks() const;
    ArchiveHuffmanCoder* GetHuffmanCoder() const;
    int32_t GetEntryCount() const;
    // True when the header or table was found damaged, or the file is there but could not be read: the
    // archive then holds nothing and refuses every rewrite but Build, so that the file stays for whoever
    // can mend it.
    bool IsDamaged() const;
    // Header choices for the next write (tools and tests). SetVersion refuses versions below 1 and
    // SetChunkSizeKB sizes outside 1 to kMaxChunkSizeKB.
    bool SetVersion(int32_t version);
    void SetMode(uint32_t mode);
    void SetEncrypted(bool encrypted);
    bool SetChunkSizeKB(uint32_t kilobytes);
    void SetHeaderFlags(bool noDebugStrings, bool noMemberBlocks);
    // Takes ownership; null removes the table.
    void SetHuffmanCoder(ArchiveHuffmanCoder* coder);

    // Reading in archive coordinates (data start + offset into the uncompressed data area), for entry
    // files; each takes the archive lock. ReadCached gives the bytes read: a damaged chunk gives 0.
    int32_t Seek(int32_t position, int origin);
    bool Prefetch(int32_t position, int32_t length, int priority);
    int32_t ReadCached(void* buffer, int32_t count);
    CriticalSection& GetLock();
    // Whether a chunk's inflated bytes sit in the cache (diagnostics).
    bool IsChunkCached(int32_t index) const;

    // Writing. Every rewrite builds the new archive in a file beside the old one, flushes it and then
    // replaces the old file, so a failure at any step (reported by false or eBuildFailed) leaves the old
    // archive intact, on disk and in memory. Temporary files go to location slot 4.
    bool WriteHeader(FileInterface* out);
    bool Compose(FileInterface* data, ProgressCallback progress, void* userValue);
    // Map: source file name -> entry name (its lower-cased file part). Existing entries are replaced.
    bool AddFiles(const FileNameMap& files);
    // A file in location slot 4 whose closing (through the file system) commits it into the archive as
    // the entry `entryName`. Null when slot 4 cannot create it.
    FileInterface* OpenEntryForWriting(const String& entryName);
    bool QueueFile(const String& name, const String& folder, bool allowDuplicates);
    // The file stays the caller's; it must live until the queue is written.
    bool QueueOpenFile(FileInterface* file, const String& folder, bool allowDuplicates);
    int32_t GetQueuedCount() const;
    int32_t AddQueuedFiles(FileInterface* out, ProgressCallback progress, void* userValue);
    int32_t CompressChunks(FileInterface* out, FileInterface* in, ProgressCallback progress, void* userValue);
    // Builds the archive anew from the queue.
    int32_t Build(ProgressCallback progress, void* userValue);
    // Rewrites the data area in compressed chunks (the archive becomes chunked).
    int32_t Recompress(ProgressCallback progress, void* userValue);
    // Closes the open file of every archive named like "user.cvarch" (the object stays).
    static void CloseUserArchiveFiles();

    // FileSys_Directory.
    String GetPath() override;
    bool IsValid() override { return true; }
    FileSys_Directory* CreateSubdirectory(const String&) override { return nullptr; }
    // Archives hold no directories: a child handed in is deleted.
    void AddChild(FileSys_Directory* child, bool atFront) override;
    void AddChildSorted(FileSys_Directory* child) override;
    // Entries are never mounted as directories of their own.
    void MountArchives() override {}
    FileSys_Directory* GetDirectoryByName(const String& name) override;
    FileNameSet GetChildPaths() override;
    void Refresh() override;
    // False: an archive answers for its names through FindDirectoryOfFile.
    bool ExistFile(const String& name) override;
    FileInterface* OpenFile(const String& name, int mode) override;
    // A file opened for writing is committed; an entry file is closed and deleted.
    bool CloseFile(FileInterface* file) override;
    bool GetFileTimes(const String& name, uint64_t out[2]) override;
    bool PrefetchFile(const String& name, int flag) override;
    bool CopyFile(const String& name, const String& newName, FileSys_Directory* target) override;
    bool MoveFile(const String& name, const String& newName, FileSys_Directory* target) override;
    // The name as given (not lower-cased); false when absent or when the rewrite fails.
    bool DeleteFile(const String& name) override;
    String FindFirstDirectory(const String&) override { return String(); }
    String FindNextDirectory(const String&) override { return String(); }
    String FindFirst(const String& pattern) override;
    String FindNext(const String& pattern) override;
    int GetPermissions(const String& name) override;
    bool SetPermissions(const String& name, int bits) override;
    void CollectFilePaths(FileNameMap& out, const String& pattern) override;
    void CollectFileNames(FileNameSet& out, const String& pattern) override;
    FileSys_Directory* FindDirectoryOfFile(const String& name) override;
    bool ResolvePath(String& name) override;
    void CloseFind() override;

    struct Impl;    // the state, private to the archive's source files
    struct FileRec; // one queued file

private:
    Impl* mpImpl;
};
