// Writing an archive file: header and table of contents, and the composition of a new archive file
// beside the old one that then replaces it, so that no failure ever leaves a half-written archive.
#include "filesys/CVArchive.h"

#include <algorithm>

#include "filesys/ArchiveHuffmanCoder.h"
#include "filesys/CVArchiveImpl.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileInterface.h"
#include "filesys/PathName.h"
#include "filesys/ZlibRaw.h"
#include "foundation/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "platform/FileSystem.h"

using namespace archive_detail;

namespace {

// The new archive file is written under the archive's name plus this, beside it, then renamed over it.
constexpr const char* kNewFileSuffix = ".new";
constexpr const char* kUserArchiveName = "user.cvarch";
constexpr int32_t kPaddingBlockBytes = 0x10000;

// Appends the four bytes least significant first, so 0x10000 goes out as 00 00 01 00.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// The byte count comes first and no terminator follows: "ab" becomes 02 00 00 00 61 62.
void PutText(std::vector<uint8_t>& out, std::string_view text) {
    Put32(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

bool WriteAll(FileInterface* out, const std::vector<uint8_t>& bytes) {
    return bytes.empty() ||
           out->Write(bytes.data(), static_cast<int32_t>(bytes.size())) == static_cast<int32_t>(bytes.size());
}

// The plain table of contents; for a plain archive the data size becomes the end of its last entry.
std::vector<uint8_t> BuildTable(CVArchive::Impl& s, const String& archiveName) {
    std::vector<uint8_t> table;
    // Folders are kept with the resource folder's path in front; the file holds them relative to it.
    const String base = pathname::ToLower(LocationPath(2));
    // Collected before anything is written, because the count stands in front of the names and
    // must leave out the refused folders.
    std::vector<String> folders;
    for (const String& folder : s.mTable.mFolders) {
        String relative = pathname::ToLower(folder);
        if (!base.empty() && relative.StartsWith(base.View()))
            relative.Erase(0, base.size());
        if (relative.empty() || !IsBareName(relative.View())) {
            ConsoleLine(eConsoleError, kChannel)
                << "Archive " << ConsoleFileName(archiveName) << ": folder " << ConsoleFileName(folder)
                << " lies outside the resource folder, not written";
            continue;
        }
        folders.push_back(relative);
    }
    Put32(table, static_cast<uint32_t>(folders.size()));
    for (const String& folder : folders)
        PutText(table, folder.View());
    Put32(table, static_cast<uint32_t>(s.mTable.mEntries.size()));
    uint64_t end = 0;
    for (const ArchiveEntry& e : s.mTable.mEntries) {
        PutText(table, pathname::ToLower(e.mpName).View());
        Put32(table, 0);
        Put32(table, e.mOffset);
        Put32(table, e.mSize);
        // Taken as a maximum because the entries need not be sorted by offset, and summed in 64
        // bits so that the addition cannot wrap. Entries at 0 with 100 bytes and at 150 with 50
        // give 200, the gap included.
        end = std::max<uint64_t>(end, uint64_t(e.mOffset) + e.mSize);
    }
    if (!s.IsChunked())
        s.mTable.mDataSize = static_cast<uint32_t>(end);
    return table;
}

} // namespace

namespace archive_detail {

WriterPlaces ResolveWriterPlaces(const String& archivePath) {
    WriterPlaces places;
    places.mpFolder = dynamic_cast<DirectoryWin32*>(DirectoryOfPath(archivePath));
    places.mpTemp = Location(4);
    return places;
}

bool CheckWriterPlaces(const WriterPlaces& places, const String& archivePath) {
    if (!places.mpFolder)
        ConsoleLine(eConsoleError, kChannel)
            << "Archive " << ConsoleFileName(archivePath) << " is not in a mounted folder: not rewritten";
    else if (!places.mpTemp)
        ConsoleLine(eConsoleError, kChannel)
            << "Archive " << ConsoleFileName(archivePath) << ": no folder for temporary files";
    return places.mpFolder && places.mpTemp;
}

FileInterface* CreateTemp(const WriterPlaces& places, const char* name) {
    FileInterface* const file = OpenIn(places.mpTemp, name, eFileWrite);
    if (!file)
        ConsoleLine(eConsoleError, kChannel) << "Cannot create the temporary file " << ConsoleFileName(name);
    return file;
}

FileInterface* ReopenTemp(const WriterPlaces& places, const char* name) {
    return OpenIn(places.mpTemp, name, eFileRead);
}

void DeleteTemp(const WriterPlaces& places, const char* name) {
    if (places.mpTemp)
        places.mpTemp->DeleteFile(name);
}

// Writes at the current position of out and changes the archive's state on the way: the data
// start, a plain archive's data size, and the version if it was below 1. ComposeArchive saves the
// first two before the call to put them back on failure.
bool WriteHeaderTo(CVArchive::Impl& s, FileInterface* out, const String& archiveName) {
    if (!out)
        return false;
    // A version-0 archive has no header to write back: it takes the layout of a new archive.
    if (s.mVersion < 1)
        s.mVersion = CVArchive::kNewVersion;
    const int32_t layout = Layout(s.mVersion);
    const bool chunked = s.IsChunked();
    // Layouts below 7 have no field for the chunk size, so they are accepted only with the default
    // one; any other would be lost from the file.
    if (chunked && layout < 7 && s.mChunkSizeKB != CVArchive::kDefaultChunkSizeKB) {
        ConsoleLine(eConsoleError, kChannel) << "Archive " << ConsoleFileName(archiveName) << ": version "
                                             << s.mVersion << " cannot record its chunk size";
        return false;
    }
    // Must come before the header fields are gathered: for a plain archive it sets the data size
    // that goes into them.
    std::vector<uint8_t> table = BuildTable(s, archiveName);
    // Taken over the plain table, so a reader has to undo the compression and the encryption
    // before comparing.
    const uint32_t crc = CRC32(0, table.data(), table.size());
    if (s.mbEncrypted) {
        s.mCipher.SetKey();
        // Whole 8-byte blocks are encrypted and the rest stays plain: of a 29-byte table the first
        // 24 bytes change and the last 5 do not.
        s.mCipher.Encrypt(table.data(), table.size() / 8 * 8);
    }

    // The layouts build on each other: a higher one adds its fields after those of the lower ones,
    // so the order of the blocks below is the file format.
    std::vector<uint8_t> head;
    Put32(head, static_cast<uint32_t>(s.mVersion));
    if (layout >= 1)
        Put32(head, s.mbEncrypted ? 1 : 0);
    if (layout >= 2)
        Put32(head, s.mKeptValue2);
    if (layout >= 3) {
        Put32(head, s.mMode);
        Put32(head, static_cast<uint32_t>(s.mTable.mChunkSizes.size()));
        for (const uint32_t size : s.mTable.mChunkSizes)
            Put32(head, size);
        Put32(head, s.mTable.mDataSize);
    }
    if (layout >= 4) {
        Put32(head, 0);
        Put32(head, s.mKeptValue4);
    }
    if (layout >= 5) {
        Put32(head, s.mbNoDebugStrings ? 1 : 0);
        Put32(head, s.mbNoMemberBlocks ? 1 : 0);
    }
    if (layout >= 7)
        Put32(head, s.mChunkSizeKB);
    // From layout 8 on, a single flag byte closes the head and the coder's table follows it. An
    // older layout gets the message, but its header is still written, without the table.
    if (layout >= 8)
        head.push_back(s.mpHuffman ? 1 : 0);
    else if (s.mpHuffman)
        ConsoleLine(eConsoleError, kChannel) << "Archive " << ConsoleFileName(archiveName) << ": version "
                                             << s.mVersion << " cannot carry its Huffman table";
    if (!WriteAll(out, head) || (layout >= 8 && s.mpHuffman && !s.mpHuffman->WriteTable(out)))
        return false;

    std::vector<uint8_t> tail;
    if (layout >= 9)
        Put32(tail, crc);
    Put32(tail, static_cast<uint32_t>(table.size()));
    if (layout >= 6 && chunked) {
        std::vector<uint8_t> packed;
        if (!DeflateRaw(table.data(), table.size(), packed))
            return false;
        Put32(tail, static_cast<uint32_t>(packed.size()));
        tail.insert(tail.end(), packed.begin(), packed.end());
    } else {
        tail.insert(tail.end(), table.begin(), table.end());
    }
    if (!WriteAll(out, tail))
        return false;
    s.mTable.mDataStart = out->GetPosition();
    return true;
}

// The caller holds the rewrite lock and the archive's lock, as Compose does. False does not by
// itself mean that the old file is still there: *replaced becomes true when the new one took its
// place but could not be reopened, and is left alone in the other cases.
bool ComposeArchive(CVArchive& archive, CVArchive::Impl& s, FileInterface* data, const WriterPlaces& places,
                    CVArchive::ProgressCallback progress, void* userValue, bool* replaced) {
    const String archiveName = archive.GetName();
    if (!data || !CheckWriterPlaces(places, archiveName))
        return false;
    const String fileName = pathname::FileName(archiveName);
    const String newName = fileName + kNewFileSuffix;
    std::string newPath, oldPath;
    if (!places.mpFolder->MakeOsPath(newName, newPath) || !places.mpFolder->MakeOsPath(fileName, oldPath))
        return false;
    // WriteHeaderTo overwrites both while the archive still reads its old file, so a failure has
    // to put them back.
    const uint32_t savedSize = s.mTable.mDataSize;
    const int32_t savedStart = s.mTable.mDataStart;
    auto fail = [&](const char* what) {
        ConsoleLine(eConsoleError, kChannel)
            << "Archive " << ConsoleFileName(archiveName) << " not rewritten: " << what;
        places.mpFolder->DeleteFile(newName);
        s.mTable.mDataSize = savedSize;
        s.mTable.mDataStart = savedStart;
        return false;
    };

    FileInterface* out = OpenIn(places.mpFolder, newName, eFileWrite);
    if (!out)
        return fail("cannot create its new file");
    // A chunked data area is stored compressed: what is copied is the sum of the stored chunks, while
    // the data size stays the uncompressed size. A plain one is copied as it is.
    int64_t total = 0;
    bool ok = true;
    if (s.IsChunked()) {
        for (const uint32_t size : s.mTable.mChunkSizes)
            total += size;
        // Stored chunks of 300 and 200 bytes need a data file of exactly 500; with any other size
        // not even the header is written.
        ok = total == data->GetSize();
    } else {
        s.mTable.mDataSize = static_cast<uint32_t>(data->GetSize());
    }
    ok = ok && WriteHeaderTo(s, out, archiveName);
    // BuildTable has by now replaced the file size set above with the end of the last entry, so
    // bytes behind that are not copied: a 1000-byte data file whose entries end at 900 gives 900.
    if (ok && !s.IsChunked())
        total = s.mTable.mDataSize;
    ok = ok && CopyBytes(data, out, total, progress, userValue, "Composing Archive");
    const int32_t padTo = CVArchive::GetUserArchiveSize();
    if (ok && fileName == kUserArchiveName && padTo > 0) {
        out->Seek(0, eSeekEnd);
        int32_t size = out->GetSize();
        // Being too large is reported but is no failure: the loop below does not run and nothing
        // is cut off.
        if (size > padTo)
            ConsoleLine(eConsoleError, kChannel)
                << "The user archive " << archiveName << " is larger than " << padTo << " bytes";
        static const uint8_t kZeros[kPaddingBlockBytes] = {};
        while (ok && size < padTo) {
            // Going from 100000 to 200000 bytes writes 65536 and then 34464.
            const int32_t step = std::min(padTo - size, kPaddingBlockBytes);
            ok = out->Write(kZeros, step) == step;
            size += step;
        }
    }
    // Closed on failure too, since fail deletes the file, and a failed close counts like a failed
    // write.
    const bool closed = places.mpFolder->CloseFile(out);
    if (!ok || !closed)
        return fail("writing its new file failed");
    // A false answer from a step leaves at once, without going through fail, so here the new file
    // stays beside the old one.
    if (!PassWriterStep(CVArchive::eWriterArchiveWritten))
        return false;
    // The contents must reach the disk before the rename; otherwise a power cut could leave the
    // archive's name on a file with missing data.
    if (!platform::SyncFile(newPath))
        return fail("its new file cannot be flushed to the disk");
    if (!PassWriterStep(CVArchive::eWriterArchiveFlushed))
        return false;
    if (!platform::ReplaceFile(newPath, oldPath))
        return fail("its new file cannot replace the old one");
    if (!PassWriterStep(CVArchive::eWriterArchiveReplaced))
        return false;

    // The old file is gone from the folder; its handle still reads the old bytes until closed. Entry
    // files opened before now hold places of the old file.
    ++s.mpLink->mLayout;
    // The handle and the memory image both show the old file, so both are dropped before the new
    // one is opened under the same name.
    ReleaseFile(s.mpFile);
    GlobalHeap::Free(s.mpMemoryImage);
    s.mpMemoryImage = nullptr;
    s.mpFile = OpenIn(places.mpFolder, fileName, eFileRead);
    if (!s.mpFile) {
        ConsoleLine(eConsoleError, kChannel)
            << "Archive " << ConsoleFileName(archiveName) << " was rewritten but cannot be reopened";
        // Neither the old table nor any other may read places of a file the archive cannot see; as
        // with a file that cannot be opened, it answers for nothing and refuses rewrites until opened.
        const FileSys_Directory::MountChangeScope change;
        s.mTable = ArchiveTable();
        s.mbDamaged = true;
        PrepareChunkReading(s);
        if (replaced)
            *replaced = true;
        return false;
    }
    s.mbDamaged = false;
    s.mRead = s.ChosenLayout();
    PrepareChunkReading(s);
    return true;
}

// The archive's own reading delivers the bytes, so a chunked data area comes out uncompressed,
// mDataSize bytes long. On success the temporary file is returned open for reading and stays on
// the disk until DeleteTemp is called for it.
FileInterface* ExtractDataArea(CVArchive& archive, CVArchive::Impl& s, const WriterPlaces& places,
                               const char* name) {
    FileInterface* out = CreateTemp(places, name);
    if (!out)
        return nullptr;
    std::vector<uint8_t> block(CVArchive::kSharedChunkBufferBytes);
    int64_t position = s.mTable.mDataStart;
    int64_t left = s.mTable.mDataSize;
    bool ok = true;
    while (ok && left > 0) {
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(left, int64_t(block.size())));
        // The seek is repeated each round, so the copy does not depend on where the previous read
        // left the archive. A short read or write ends the loop.
        ok = archive.Seek(static_cast<int32_t>(position), eSeekBegin) == position &&
             archive.ReadCached(block.data(), want) == want && out->Write(block.data(), want) == want;
        position += want;
        left -= want;
    }
    ReleaseFile(out);
    if (!ok) {
        ConsoleLine(eConsoleError, kChannel)
            << "Archive " << ConsoleFileName(archive.GetName()) << ": its data area cannot be read";
        DeleteTemp(places, name);
        return nullptr;
    }
    return ReopenTemp(places, name);
}

} // namespace archive_detail

bool CVArchive::WriteHeader(FileInterface* out) {
    CriticalSectionLock lock(&mpImpl->mLock);
    return WriteHeaderTo(*mpImpl, out, mPath);
}

bool CVArchive::Compose(FileInterface* data, ProgressCallback progress, void* userValue) {
    const WriterPlaces places = ResolveWriterPlaces(mPath);
    // The rewrite lock comes before the archive's lock; code taking the two in the opposite order
    // could deadlock with this.
    CriticalSectionLock rewriteLock(&RewriteLock());
    CriticalSectionLock lock(&mpImpl->mLock);
    return ComposeArchive(*this, *mpImpl, data, places, progress, userValue);
}
