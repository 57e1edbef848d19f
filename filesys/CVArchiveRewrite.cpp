// Rewriting the entries of a mounted archive: adding and replacing files, deleting an entry, and
// committing a file written into the archive. The data area is rebuilt uncompressed (a chunked one is
// first inflated, then compressed again) and composed into a new archive file.
#include "filesys/CVArchive.h"

#include <algorithm>
#include <atomic>

#include "filesys/CVArchiveImpl.h"
#include "filesys/FileInterface.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"

using namespace archive_detail;

namespace {

constexpr const char* kRewriteTemp = "temp.data";
constexpr const char* kUncompressedTemp = "uncompressed_temp.data";
constexpr const char* kCompressedTemp = "compressed_temp.data";

// Names of files being written into archives, unique in the process (they share location slot 4).
std::atomic<int32_t> gEntryWriteCount{0};

// The source of a new or replaced entry, opened before the rewrite locks anything: finding and opening
// it may take the file system's main lock (a zip file's entries open through the file system), which
// comes before an archive's.
struct EntrySource {
    FileInterface* mpFile; // null when it could not be opened
    String mPath;
    String mEntryName; // lower-cased file name
};

EntrySource OpenSource(FileSys_Directory* dir, const String& path, const String& entryName) {
    return {OpenIn(dir, path, eFileRead), path, entryName};
}

void CloseSources(std::vector<EntrySource>& sources) {
    for (EntrySource& source : sources)
        ReleaseFile(source.mpFile);
}

// A place of the old data area that changes: an entry replaced by a source, or deleted (no source).
struct Edit {
    const ArchiveEntry* mpEntry;
    const EntrySource* mpSource;
    uint32_t mNewOffset = 0;
    uint32_t mNewSize = 0;
    int64_t mChange = 0;
};

// Entries that share bytes with a changed place (aliases of it, or entries inside it) would be left
// pointing at bytes that are no longer theirs: such a rewrite is refused. Empty entries share nothing,
// but the new bytes of an empty entry that lies inside another would be spliced into that one, which
// keeps its offset and size: that is refused too (deleting such an entry moves no byte).
bool CheckSharedBytes(const CVArchive::Impl& s, const std::vector<Edit>& edits, const String& archiveName) {
    for (const Edit& e : edits) {
        const uint64_t start = e.mpEntry->mOffset, end = start + e.mpEntry->mSize;
        for (const ArchiveEntry& other : s.mTable.mEntries) {
            if (&other == e.mpEntry || other.mSize == 0)
                continue;
            const uint64_t otherEnd = uint64_t(other.mOffset) + other.mSize;
            const bool shared = start == end ? e.mpSource && other.mOffset < start && start < otherEnd
                                             : other.mOffset < end && start < otherEnd;
            if (shared) {
                ConsoleLine(eConsoleError, kChannel)
                    << "Archive " << ConsoleFileName(archiveName) << ": " << e.mpEntry->mpName
                    << " shares bytes with " << other.mpName << ", not rewritten";
                return false;
            }
        }
    }
    return true;
}

bool CopySource(const EntrySource& source, FileInterface* out, uint32_t& size) {
    FileInterface* const in = source.mpFile;
    const int32_t bytes = in->GetSize();
    size = static_cast<uint32_t>(bytes);
    return bytes >= 0 && in->Seek(0, eSeekBegin) == 0 && CopyBytes(in, out, bytes, nullptr, nullptr, nullptr);
}

// The new data area in a temporary file, the new entries, then the new archive file. On failure the
// archive keeps its old table and file.
bool RewriteEntries(CVArchive& archive, CVArchive::Impl& s, const WriterPlaces& places,
                    std::vector<Edit>& edits, const std::vector<const EntrySource*>& additions) {
    const String archiveName = archive.GetName();
    if (s.mbDamaged) {
        ConsoleLine(eConsoleError, kChannel)
            << "Archive " << ConsoleFileName(archiveName) << " is damaged: not rewritten";
        return false;
    }
    if (!CheckSharedBytes(s, edits, archiveName))
        return false;
    const ArchiveTable saved = s.mTable;
    // Lookups fail while the table changes; an archive disabled by its owner stays so afterwards.
    const bool wasDisabled = archive.IsDisabled();
    archive.SetDisabled(true, false, String());
    std::vector<const char*> temps;
    FileInterface* source = s.mpFile;
    int64_t base = s.mTable.mDataStart;
    bool ok = true;
    if (s.mRead.mbChunked) {
        // Stored chunks cannot be spliced: the area is rebuilt from its uncompressed bytes.
        temps.push_back(kUncompressedTemp);
        source = ExtractDataArea(archive, s, places, kUncompressedTemp);
        base = 0;
        ok = source != nullptr;
    }
    FileInterface* out = nullptr;
    if (ok) {
        temps.push_back(kRewriteTemp);
        out = CreateTemp(places, kRewriteTemp);
        ok = out != nullptr;
    }

    // The old area up to each changed place, then the place's new bytes, in the order of the area.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.mpEntry->mOffset != b.mpEntry->mOffset ? a.mpEntry->mOffset < b.mpEntry->mOffset
                                                        : a.mpEntry->mSize < b.mpEntry->mSize;
    });
    // An archive whose file does not exist yet has no old area to copy.
    ok = ok && (source || s.mTable.mDataSize == 0);
    int64_t copied = 0;
    auto copyOld = [&](int64_t end) {
        if (end != copied)
            ok = ok && end > copied &&
                 source->Seek(static_cast<int32_t>(base + copied), eSeekBegin) == base + copied &&
                 CopyBytes(source, out, end - copied, nullptr, nullptr, nullptr);
        copied = end;
    };
    for (Edit& edit : edits) {
        if (ok && edit.mpEntry->mOffset < copied) {
            ConsoleLine(eConsoleError, kChannel)
                << "Archive " << ConsoleFileName(archiveName) << ": entries overlap, not rewritten";
            ok = false;
        }
        copyOld(edit.mpEntry->mOffset);
        if (!ok)
            break;
        edit.mNewOffset = static_cast<uint32_t>(out->GetPosition());
        if (edit.mpSource)
            ok = CopySource(*edit.mpSource, out, edit.mNewSize);
        edit.mChange = int64_t(edit.mNewSize) - edit.mpEntry->mSize;
        copied = int64_t(edit.mpEntry->mOffset) + edit.mpEntry->mSize;
    }
    copyOld(std::max<int64_t>(copied, s.mTable.mDataSize));

    // Entries after a changed place move by its change; replaced ones take their new place.
    ArchiveEntrySet entries;
    for (auto it = s.mTable.mEntries.begin(); ok && it != s.mTable.mEntries.end(); ++it) {
        const auto edit =
            std::find_if(edits.begin(), edits.end(), [&](const Edit& e) { return e.mpEntry == &*it; });
        if (edit != edits.end()) {
            if (edit->mpSource)
                entries.insert({it->mpName, edit->mNewOffset, edit->mNewSize});
            continue;
        }
        // An entry lies after a place when it starts at or past the place's old end; this holds an entry
        // that starts where a replaced empty entry was, as an empty file queued before it leaves it.
        int64_t offset = it->mOffset;
        for (const Edit& e : edits)
            if (it->mOffset >= uint64_t(e.mpEntry->mOffset) + e.mpEntry->mSize)
                offset += e.mChange;
        ok = offset >= 0 && offset + it->mSize <= UINT32_MAX;
        entries.insert({it->mpName, static_cast<uint32_t>(offset), it->mSize});
    }
    for (const EntrySource* addition : additions) {
        if (!ok)
            break;
        const int32_t offset = out->GetPosition();
        uint32_t size = 0;
        ok = CopySource(*addition, out, size);
        if (ok)
            entries.insert({s.mOwnedNames.insert(addition->mEntryName).first->c_str(),
                            static_cast<uint32_t>(offset), size});
    }
    if (out)
        ok = places.mpTemp->CloseFile(out) && ok;
    if (source != s.mpFile)
        ReleaseFile(source);

    FileInterface* data = nullptr;
    if (ok) {
        s.mTable.mEntries = std::move(entries);
        s.mTable.mStamp.Renew();
        if (s.IsChunked()) {
            FileInterface* plain = ReopenTemp(places, kRewriteTemp);
            temps.push_back(kCompressedTemp);
            FileInterface* packed = CreateTemp(places, kCompressedTemp);
            ok = plain && packed &&
                 archive.CompressChunks(packed, plain, nullptr, nullptr) == CVArchive::eBuildDone;
            ReleaseFile(plain);
            if (packed)
                ok = places.mpTemp->CloseFile(packed) && ok;
            data = ok ? ReopenTemp(places, kCompressedTemp) : nullptr;
        } else {
            data = ReopenTemp(places, kRewriteTemp);
        }
        ok = ok && data;
    }
    if (ok && !PassWriterStep(CVArchive::eWriterDataAreaWritten)) {
        ReleaseFile(data);
        return false; // stopped as a dead process would stop
    }
    bool replaced = false;
    ok = ok && ComposeArchive(archive, s, data, places, nullptr, nullptr, &replaced);
    ReleaseFile(data);
    for (const char* temp : temps)
        DeleteTemp(places, temp);
    if (!ok && !replaced) {
        s.mTable = saved;
        PrepareChunkReading(s);
    }
    archive.SetDisabled(wasDisabled, false, String());
    return ok;
}

// Sorts the sources into replacements of existing entries and new entries, then rewrites.
bool AddSources(CVArchive& archive, CVArchive::Impl& s, const WriterPlaces& places,
                const std::vector<EntrySource>& sources) {
    const String archiveName = archive.GetName();
    if (!CheckWriterPlaces(places, archiveName))
        return false;
    CriticalSectionLock rewriteLock(&RewriteLock());
    CriticalSectionLock lock(&s.mLock);
    std::vector<Edit> edits;
    std::vector<const EntrySource*> additions;
    FileNameSet names;
    for (const EntrySource& source : sources) {
        if (!source.mpFile) {
            ConsoleLine(eConsoleError, kChannel)
                << "Archive " << ConsoleFileName(archiveName) << ": cannot open "
                << ConsoleFileName(source.mPath) << " to add it";
            return false;
        }
        if (source.mEntryName.empty() || !IsBareName(source.mEntryName.View())) {
            ConsoleLine(eConsoleError, kChannel)
                << "Archive " << ConsoleFileName(archiveName) << ": refused the entry name \""
                << source.mEntryName << "\"";
            return false;
        }
        // Two sources for one entry would leave one of them silently unwritten.
        if (!names.insert(source.mEntryName).second) {
            ConsoleLine(eConsoleError, kChannel) << "Archive " << ConsoleFileName(archiveName)
                                                 << ": two files for the entry " << source.mEntryName;
            return false;
        }
        const auto it = FindFirstOf(s.mTable.mEntries, source.mEntryName.c_str());
        if (it != s.mTable.mEntries.end())
            edits.push_back({&*it, &source});
        else
            additions.push_back(&source);
    }
    return RewriteEntries(archive, s, places, edits, additions);
}

} // namespace

bool CVArchive::AddFiles(const FileNameMap& files) {
    std::vector<EntrySource> sources;
    for (const auto& pair : files)
        sources.push_back(OpenSource(DirectoryOfPath(pair.first), pair.first,
                                     pathname::ToLower(pathname::FileName(pair.second))));
    const bool added = AddSources(*this, *mpImpl, ResolveWriterPlaces(mPath), sources);
    CloseSources(sources);
    return added;
}

bool CVArchive::DeleteFile(const String& name) {
    const WriterPlaces places = ResolveWriterPlaces(mPath);
    Impl& s = *mpImpl;
    CriticalSectionLock rewriteLock(&RewriteLock());
    CriticalSectionLock lock(&s.mLock);
    // Looked up as given: entries are stored in lower case, so another spelling deletes nothing.
    const auto it = FindFirstOf(s.mTable.mEntries, name.c_str());
    if (it == s.mTable.mEntries.end() || !CheckWriterPlaces(places, mPath))
        return false;
    std::vector<Edit> edits{{&*it, nullptr}};
    return RewriteEntries(*this, s, places, edits, {});
}

FileInterface* CVArchive::OpenEntryForWriting(const String& entryName) {
    const String entry = pathname::ToLower(pathname::FileName(entryName));
    FileSys_Directory* const temp = Location(4);
    if (entry.empty() || !IsBareName(entry.View()) || !temp)
        return nullptr;
    const String name = "archive_entry_" + String(++gEntryWriteCount) + ".temp";
    FileInterface* const file = OpenIn(temp, name, eFileWrite);
    if (!file) {
        ConsoleLine(eConsoleError, kChannel)
            << "Cannot create " << name << " to write " << entry << " into " << mPath;
        return nullptr;
    }
    CriticalSectionLock lock(&mpImpl->mLock);
    mpImpl->mWrittenFiles[name] = entry;
    mpImpl->mWritingFiles.insert(file);
    // Closing it through the file system comes back here, which commits it.
    file->SetOwner(this);
    return file;
}

bool CVArchive::CloseFile(FileInterface* file) {
    if (!file)
        return false;
    if (!file->IsWritable())
        return FileSys_Directory::CloseFile(file);
    const String name = pathname::FileName(file->GetName());
    String entry;
    {
        CriticalSectionLock lock(&mpImpl->mLock);
        mpImpl->mWritingFiles.erase(file);
        const auto it = mpImpl->mWrittenFiles.find(name);
        if (it != mpImpl->mWrittenFiles.end()) {
            entry = it->second;
            mpImpl->mWrittenFiles.erase(it);
        }
    }
    const bool closed = file->Close();
    delete file;
    FileSys_Directory* const temp = Location(4);
    if (entry.empty() || !temp) {
        ConsoleLine(eConsoleError, kChannel)
            << "Archive " << ConsoleFileName(mPath) << ": " << name << " is not an entry being written";
        return false;
    }
    std::vector<EntrySource> sources{OpenSource(temp, name, entry)};
    const bool committed = closed && AddSources(*this, *mpImpl, ResolveWriterPlaces(mPath), sources);
    CloseSources(sources);
    temp->DeleteFile(name);
    return committed;
}
