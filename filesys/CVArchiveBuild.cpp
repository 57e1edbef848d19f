// Building archives from a queue of files, compressing a data area into chunks, recompressing an
// archive, and closing the user archive's file.
#include "filesys/CVArchive.h"

#include <algorithm>

#include "filesys/CVArchiveImpl.h"
#include "filesys/FileInterface.h"
#include "filesys/PathName.h"
#include "filesys/ZlibRaw.h"
#include "foundation/Console.h"

using namespace archive_detail;

namespace {

// Each name here is a stage that bytes pass through on the way to a new archive. Queued files are
// appended to a data area, which for a chunked archive is first gathered uncompressed and then
// packed by CompressChunks. Recompress instead extracts the present data area and packs that. Both
// Build and Recompress close the finished data file, reopen it for reading and hand it to
// ComposeArchive. They keep a copy of the in-memory table, to put back if the old archive file was
// not replaced.
constexpr const char* kBuildTemp = "data.temp";
constexpr const char* kQueueTemp = "uncompress_data.temp";
constexpr const char* kRecompressPlain = "uncompressed_temp.data";
constexpr const char* kRecompressPacked = "compressed_temp.data";

int Report(CVArchive::ProgressCallback progress, void* userValue, const char* message, int64_t done,
           int64_t total) {
    // Without a callback the answer is 0, which callers take as "go on".
    if (!progress)
        return 0;
    const CVArchive::ProgressRecord record{
        userValue, "Archiving", message, static_cast<int32_t>(done), static_cast<int32_t>(total), 0};
    return progress(record);
}

// One queued file appended to the data area and entered. False when writing failed; a source that
// cannot be opened, or whose name cannot be an entry, is reported and skipped.
bool AppendQueuedFile(CVArchive::Impl& s, FileInterface* out, const CVArchive::FileRec& record) {
    // Only the lower-cased file part becomes the entry name: "Data/Arena.BIN" is entered as
    // "arena.bin".
    const String name = pathname::ToLower(pathname::FileName(record.mPath));
    if (name.empty() || !IsBareName(name.View())) {
        ConsoleLine(eConsoleError, kChannel)
            << "Refused to add \"" << ConsoleFileName(record.mPath) << "\" to an archive";
        // True lets the queue go on with the next file; false is kept for failed writes, which end
        // the whole run.
        return true;
    }
    FileInterface* source =
        record.mpFile ? record.mpFile : OpenIn(record.mpDirectory, record.mPath, eFileRead);
    if (!source) {
        ConsoleLine(eConsoleError, kChannel)
            << "Cannot open " << ConsoleFileName(record.mPath) << " to add it to an archive";
        return true;
    }
    // The offset counts uncompressed bytes, since a chunked archive gathers its files in a
    // temporary file before packing. After files of 100 and 50 bytes in an empty file, the third
    // starts at 150.
    const int32_t offset = out->GetPosition();
    source->Seek(0, eSeekEnd);
    const int32_t size = source->GetPosition();
    // The rewind makes the copy start at the first byte, wherever the caller left a file it queued
    // open.
    const bool ok = size >= 0 && source->Seek(0, eSeekBegin) == 0 &&
                    CopyBytes(source, out, size, nullptr, nullptr, nullptr);
    // Only a file opened here is released; one from QueueOpenFile belongs to the caller.
    if (source != record.mpFile)
        ReleaseFile(source);
    // Leaving before the insert keeps a half-copied file out of the table.
    if (!ok)
        return false;
    // The name handed over is the one held in mOwnedNames, which outlives this call; the local
    // string does not.
    s.mTable.mEntries.insert({s.mOwnedNames.insert(name).first->c_str(), static_cast<uint32_t>(offset),
                              static_cast<uint32_t>(size)});
    s.mTable.mStamp.Renew();
    ConsoleLine(eConsoleNotice, kChannel) << "Added " << name;
    // QueueFile cut the location 2 prefix off the folder; it is put back here before the folder is
    // entered.
    if (record.mFolderIndex >= 0 && size_t(record.mFolderIndex) < s.mQueuedFolders.size())
        s.mTable.mFolders.insert(
            pathname::ToLower(LocationPath(2) + s.mQueuedFolders[static_cast<size_t>(record.mFolderIndex)]));
    return true;
}

// Under the archive's lock.
int32_t AddQueued(CVArchive& archive, CVArchive::Impl& s, const WriterPlaces& places, FileInterface* out,
                  CVArchive::ProgressCallback progress, void* userValue) {
    int32_t result = CVArchive::eBuildDone;
    FileInterface* target = out;
    if (!out)
        result = CVArchive::eBuildFailed;
    else if (s.IsChunked() && !(places.mpTemp && (target = CreateTemp(places, kQueueTemp))))
        result = CVArchive::eBuildFailed;
    const int64_t total = static_cast<int64_t>(s.mQueuedFiles.size());
    int64_t done = 0;
    for (const CVArchive::FileRec& record : s.mQueuedFiles) {
        if (result != CVArchive::eBuildDone)
            break;
        // Counted before the file is added: three files report 1, 2 and 3 of 3, and cancelling at
        // 2 leaves only the first added.
        if (Report(progress, userValue, "Adding Queued Files", ++done, total) != 0)
            result = CVArchive::eBuildCancelled;
        else if ((s.mMode == CVArchive::kModePlain || s.mMode == CVArchive::kModeChunked) &&
                 !AppendQueuedFile(s, target, record))
            result = CVArchive::eBuildFailed;
    }
    // The temporary file is closed and deleted after a failure or cancel too, but packed only when
    // every step before succeeded.
    if (target && target != out) {
        const bool closed = places.mpTemp->CloseFile(target);
        if (result == CVArchive::eBuildDone) {
            FileInterface* plain = closed ? ReopenTemp(places, kQueueTemp) : nullptr;
            // CompressChunks takes the archive lock again while this thread holds it, so that lock
            // has to be re-entrant.
            result =
                plain ? archive.CompressChunks(out, plain, progress, userValue) : CVArchive::eBuildFailed;
            ReleaseFile(plain);
        }
        DeleteTemp(places, kQueueTemp);
    }
    // The queue is emptied however the run ended, so another attempt has to queue its files again.
    s.mQueuedNames.clear();
    s.mQueuedFolders.clear();
    s.mQueuedFiles.clear();
    return result;
}

} // namespace

bool CVArchive::QueueFile(const String& name, const String& folder, bool allowDuplicates) {
    if (name.empty() || folder.empty())
        return false;
    CVArchive::FileRec record;
    record.mPath = name;
    record.mpDirectory = DirectoryOfPath(name);
    const String base = pathname::ToLower(LocationPath(2));
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    // Queued once per entry name, so the archive does not get two entries of one name by mistake.
    const Symbol key(pathname::ToLower(pathname::FileName(name)));
    if (!allowDuplicates && s.mQueuedNames.Contains(key))
        return false;
    String relative = pathname::ToLower(folder);
    // With a base of "c:/game/", the folder "C:/Game/Maps/" is kept as "maps/"; a folder outside
    // the base is kept whole.
    if (!base.empty() && relative.StartsWith(base.View()))
        relative.Erase(0, base.size());
    const auto found = std::find(s.mQueuedFolders.begin(), s.mQueuedFolders.end(), relative);
    // When the folder is new, the distance to the end is the index that the push_back below gives
    // it: with three folders known, 3.
    record.mFolderIndex = static_cast<int32_t>(found - s.mQueuedFolders.begin());
    if (found == s.mQueuedFolders.end())
        s.mQueuedFolders.push_back(relative);
    s.mQueuedNames.insert(key);
    s.mQueuedFiles.push_back(record);
    return true;
}

bool CVArchive::QueueOpenFile(FileInterface* file, const String& folder, bool allowDuplicates) {
    // An open file passes the same checks under its own name; the handle set afterwards makes
    // AppendQueuedFile read it instead of opening the path.
    if (!file || !QueueFile(file->GetName(), folder, allowDuplicates))
        return false;
    CriticalSectionLock lock(&mpImpl->mLock);
    mpImpl->mQueuedFiles.back().mpFile = file;
    return true;
}

int32_t CVArchive::GetQueuedCount() const {
    CriticalSectionLock lock(&mpImpl->mLock);
    return static_cast<int32_t>(mpImpl->mQueuedFiles.size());
}

int32_t CVArchive::AddQueuedFiles(FileInterface* out, ProgressCallback progress, void* userValue) {
    const WriterPlaces places = ResolveWriterPlaces(mPath);
    // The rewrite lock comes before the archive lock, as in Build and Recompress; taking them in
    // the opposite order could deadlock.
    CriticalSectionLock rewriteLock(&RewriteLock());
    CriticalSectionLock lock(&mpImpl->mLock);
    // New entries join the present table, and only the data area is written to `out`, no header.
    return AddQueued(*this, *mpImpl, places, out, progress, userValue);
}

int32_t CVArchive::CompressChunks(FileInterface* out, FileInterface* in, ProgressCallback progress,
                                  void* userValue) {
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    if (!out || !in || s.mChunkSizeKB < 1 || s.mChunkSizeKB > kMaxChunkSizeKB)
        return eBuildFailed;
    const uint32_t chunkBytes = s.ChunkBytes();
    std::vector<uint8_t> raw(chunkBytes), packed(chunkBytes);
    std::vector<uint32_t> sizes;
    // Packing starts at the current position of `in`, not necessarily at its beginning.
    const int64_t total = int64_t(in->GetSize()) - in->GetPosition();
    int64_t read = 0;
    bool keyed = false;
    while (read < total) {
        if (Report(progress, userValue, "Compressing Archive", read, total) != 0)
            return eBuildCancelled;
        // With 65536-byte chunks, 150000 bytes are read as 65536, 65536 and 18928.
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(chunkBytes, total - read));
        if (in->Read(raw.data(), want) != want) {
            ConsoleLine(eConsoleError, kChannel)
                << "Archive " << ConsoleFileName(mPath) << ": its data area could not be read whole";
            return eBuildFailed;
        }
        // The last chunk is stored whole, zero-padded.
        std::fill(raw.begin() + want, raw.end(), 0);
        uint64_t produced = 0;
        uint8_t* stored = packed.data();
        // A reader tells raw chunks from deflated ones by stored size alone, so a result that does
        // not shrink must be stored raw at exactly the chunk size. Of a 65536-byte chunk, 65535
        // deflated bytes are kept, 65536 are not.
        if (!DeflateRawInto(raw.data(), chunkBytes, packed.data(), chunkBytes, produced) ||
            produced >= chunkBytes) {
            stored = raw.data();
            produced = chunkBytes;
        }
        if (s.mbEncrypted) {
            // The key is set once per run, before the first chunk, and not again for later ones.
            if (!keyed)
                s.mCipher.SetKey();
            keyed = true;
            // Whole 8-byte blocks only: of 1003 stored bytes the first 1000 are enciphered and the
            // last 3 stay as they are.
            s.mCipher.Encrypt(stored, produced / 8 * 8);
        }
        if (out->Write(stored, static_cast<int32_t>(produced)) != static_cast<int32_t>(produced))
            return eBuildFailed;
        sizes.push_back(static_cast<uint32_t>(produced));
        read += want;
    }
    // The table changes only after the last chunk is written, so a cancel or failure above leaves
    // its sizes untouched.
    s.mTable.mChunkSizes = std::move(sizes);
    // Padding is not counted: the 150000 bytes above give 150000, though their three chunks
    // inflate to 196608.
    s.mTable.mDataSize = static_cast<uint32_t>(read);
    return eBuildDone;
}

int32_t CVArchive::Build(ProgressCallback progress, void* userValue) {
    const WriterPlaces places = ResolveWriterPlaces(mPath);
    if (!CheckWriterPlaces(places, mPath))
        return eBuildFailed;
    Impl& s = *mpImpl;
    CriticalSectionLock rewriteLock(&RewriteLock());
    CriticalSectionLock lock(&s.mLock);
    // The archive is built anew: nothing of its old table stays (the old file stays until replaced).
    const ArchiveTable saved = s.mTable;
    s.mTable = ArchiveTable();
    FileInterface* out = CreateTemp(places, kBuildTemp);
    int32_t result = AddQueued(*this, s, places, out, progress, userValue);
    // A failed close counts as a failed write, and also overrides a cancel.
    if (out && !places.mpTemp->CloseFile(out))
        result = eBuildFailed;
    FileInterface* data = result == eBuildDone ? ReopenTemp(places, kBuildTemp) : nullptr;
    if (result == eBuildDone && !data)
        result = eBuildFailed;
    if (data && !PassWriterStep(eWriterDataAreaWritten)) {
        ReleaseFile(data);
        return eBuildFailed; // stopped as a dead process would stop
    }
    bool replaced = false;
    if (result == eBuildDone && !ComposeArchive(*this, s, data, places, progress, userValue, &replaced))
        result = eBuildFailed;
    ReleaseFile(data);
    DeleteTemp(places, kBuildTemp);
    // Composing can fail after the new file has taken the old one's place. The old table would
    // then no longer match the disk, so it comes back only when nothing was replaced.
    if (result != eBuildDone && !replaced) {
        s.mTable = saved;
        PrepareChunkReading(s);
    }
    return result;
}

int32_t CVArchive::Recompress(ProgressCallback progress, void* userValue) {
    const WriterPlaces places = ResolveWriterPlaces(mPath);
    if (!CheckWriterPlaces(places, mPath))
        return eBuildFailed;
    Impl& s = *mpImpl;
    CriticalSectionLock rewriteLock(&RewriteLock());
    CriticalSectionLock lock(&s.mLock);
    if (s.mbDamaged)
        return eBuildFailed;
    const ArchiveTable saved = s.mTable;
    const uint32_t savedMode = s.mMode;
    const int32_t savedVersion = s.mVersion;
    // Extraction has to come before the mode and version change below, while they still describe
    // the data area on disk.
    FileInterface* plain = ExtractDataArea(*this, s, places, kRecompressPlain);
    FileInterface* packed = plain ? CreateTemp(places, kRecompressPacked) : nullptr;
    int32_t result = packed ? eBuildDone : eBuildFailed;
    if (result == eBuildDone) {
        // Chunks need a header that records them.
        s.mMode = kModeChunked;
        // Versions below 3 have no header fields for the mode and chunk sizes: version 2 becomes
        // 9, while version 5 stays 5.
        if (s.mVersion < 3)
            s.mVersion = kNewVersion;
        result = CompressChunks(packed, plain, progress, userValue);
    }
    ReleaseFile(plain);
    if (packed && !places.mpTemp->CloseFile(packed))
        result = eBuildFailed;
    FileInterface* data = result == eBuildDone ? ReopenTemp(places, kRecompressPacked) : nullptr;
    if (data && !PassWriterStep(eWriterDataAreaWritten)) {
        ReleaseFile(data);
        return eBuildFailed;
    }
    bool replaced = false;
    if (result == eBuildDone &&
        !(data && ComposeArchive(*this, s, data, places, progress, userValue, &replaced)))
        result = eBuildFailed;
    ReleaseFile(data);
    DeleteTemp(places, kRecompressPlain);
    DeleteTemp(places, kRecompressPacked);
    // Mode and version go back together with the table, since the three describe one file layout.
    if (result != eBuildDone && !replaced) {
        s.mTable = saved;
        s.mMode = savedMode;
        s.mVersion = savedVersion;
        PrepareChunkReading(s);
    }
    return result;
}

void CVArchive::CloseUserArchiveFiles() {
    for (CVArchive* a = ArchiveList().GetHead(); a; a = LinkedList<CVArchive>::GetNext(a)) {
        CriticalSectionLock lock(&a->mpImpl->mLock);
        // The name may stand anywhere in the path, in any case. Only the file is closed; mpFile
        // keeps pointing to its object.
        if (pathname::ContainsIgnoreCase(a->mPath, "user.cvarch") && a->mpImpl->mpFile)
            a->mpImpl->mpFile->Close();
    }
}
