// A ".zip" file mounted as a read-only directory: the entry index, lookups, enumeration, opening.
#include "filesys/DirectoryZip.h"

#include "filesys/FileZip.h"
#include "filesys/PathName.h"
#include "filesys/ZipReader.h"
#include "foundation/Console.h"
#include "foundation/Map.h"
#include "foundation/Set.h"

// Serves the entries of one zip as the files of a flat directory. Open walks the zip's central
// directory once and fills the index with lower-cased keys; lookups, listing and opening then work
// from it, lower-casing the asked name first. OpenFile passes an entry's key and record to a
// FileZip together with the counted link. Each Open replaces the whole index, while the link lives
// on as long as an entry is still open.
struct DirectoryZip::Index {
    explicit Index(const String& zipName) : mpLink(new ZipLink(zipName)) {}
    ~Index() {
        // Orphan has to come first: with no entry open, Release drops the last reference and
        // deletes the link. Entries still open keep it alive and find their owner gone.
        mpLink->Orphan();
        mpLink->Release();
    }
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    Map<String, zipFileInfo> mEntries; // by lower-cased file part of the entry name
    // Starts at the end, so FindNext without a FindFirst gives an empty name. Must be declared
    // after mEntries, which initialises it.
    Map<String, zipFileInfo>::const_iterator mCursor = mEntries.end();
    Set<String> mFolders; // lower-cased folder parts, after the folder part of the zip's name
    ZipLink* mpLink;      // shared with the open entries
};

const FileSys_Directory::MountKind DirectoryZip::kMountKind = {"*.zip", false, &DirectoryZip::Mount};

// The result of Open is not passed on: a zip that cannot be read still yields a directory, just an
// empty one.
FileSys_Directory* DirectoryZip::Mount(const String& path, uint32_t kind) {
    DirectoryZip* zip = new DirectoryZip;
    zip->SetFlags(kind);
    zip->Open(pathname::FileName(path));
    return zip;
}

DirectoryZip::DirectoryZip() : mpIndex(new Index(String())) {}

DirectoryZip::~DirectoryZip() {
    delete mpIndex;
}

int DirectoryZip::GetEntryCount() const {
    return static_cast<int>(mpIndex->mEntries.size());
}

bool DirectoryZip::Open(const String& zipName) {
    // Deleting the old index orphans the entries opened from it, so a second Open cuts off files
    // of the first.
    delete mpIndex;
    mpIndex = new Index(zipName);
    SetPath(zipName + "\\");
    const String prefix = pathname::Directory(zipName);

    unzFile reader = OpenZipReader(zipName);
    if (!reader) {
        ConsoleLine(eConsoleError, "FileSystem")
            << "Cannot read the zip file " << zipName << ": missing, not a zip or damaged";
        return false;
    }
    unz_global_info global{};
    int status = unzGetGlobalInfo(reader, &global);
    // An empty zip takes the end-of-list status at once: the loop is skipped and the zip counts as
    // mounted with 0 entries, not as damaged.
    if (status == UNZ_OK)
        status = global.number_entry == 0 ? UNZ_END_OF_LIST_OF_FILE : unzGoToFirstFile(reader);
    int dropped = 0;
    String firstDropped;
    const char* firstReason = nullptr;
    while (status == UNZ_OK) {
        zipFileInfo record;
        ZipEntryRecord entry;
        status = unzGetFilePos(reader, &record.mPosition);
        if (status == UNZ_OK)
            status = ReadCurrentZipEntry(reader, entry);
        if (status != UNZ_OK)
            break;
        if (const char* reason = ZipEntryRefusal(entry, record.mPosition.pos_in_zip_directory)) {
            // Only the first refusal is kept, for the single console line below; the others are
            // just counted.
            if (dropped++ == 0) {
                firstDropped = entry.mName;
                firstReason = reason;
            }
        } else {
            const String folder = pathname::ToLower(prefix + pathname::Directory(entry.mName));
            if (!folder.empty())
                mpIndex->mFolders.insert(folder);
            // A folder entry ("sub/") has no file part and names no file.
            const String file = ZipEntryKey(entry);
            if (!file.empty()) {
                record.mUncompressedSize = static_cast<uint32_t>(entry.mInfo.uncompressed_size);
                // Assignment, not insert, makes the later entry win: "a/X.txt" followed by
                // "b/x.txt" leaves one key, holding the second record.
                mpIndex->mEntries[file] = record;
            }
        }
        status = unzGoToNextFile(reader);
    }
    unzClose(reader);

    // The walk ends well only by running out of entries. Any other status empties both tables, so
    // no partly read zip is served.
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        mpIndex->mEntries.clear();
        mpIndex->mFolders.clear();
        ConsoleLine(eConsoleError, "FileSystem")
            << "The zip file " << ConsoleFileName(zipName) << " is damaged (error " << status
            << "); none of it is mounted";
        return false;
    }
    if (dropped > 0)
        ConsoleLine(eConsoleError, "FileSystem")
            << "Left out " << dropped << " entries of " << ConsoleFileName(zipName) << ", the first \""
            << ConsoleFileName(firstDropped) << "\": " << firstReason;
    mpIndex->mCursor = mpIndex->mEntries.end();
    return true;
}

// Folders inside the zip have no directory objects of their own, so a known folder name is
// answered with this directory.
FileSys_Directory* DirectoryZip::GetDirectoryByName(const String& name) {
    return mpIndex->mFolders.count(pathname::ToLower(name)) != 0 ? this : nullptr;
}

FileNameSet DirectoryZip::GetChildPaths() {
    return FileNameSet();
}

FileInterface* DirectoryZip::OpenFile(const String& name, int mode) {
    if (mode != eFileRead)
        return nullptr;
    const auto it = mpIndex->mEntries.find(pathname::ToLower(name));
    if (it == mpIndex->mEntries.end())
        return nullptr;
    FileZip* file = new FileZip;
    file->SetName(name);
    file->SetOwner(this);
    // The owner is set before the entry is opened; on failure the delete takes the file off this
    // directory's list again.
    if (!file->OpenEntry(*mpIndex->mpLink, it->first, it->second)) {
        delete file;
        return nullptr;
    }
    return file;
}

// The directory has a single cursor, so starting another enumeration also restarts the one already
// running.
String DirectoryZip::FindFirst(const String& pattern) {
    mpIndex->mCursor = mpIndex->mEntries.begin();
    return FindNext(pattern);
}

// The matcher ignores ASCII case, so an upper-case pattern finds the lower-cased names.
String DirectoryZip::FindNext(const String& pattern) {
    auto& cursor = mpIndex->mCursor;
    while (cursor != mpIndex->mEntries.end()) {
        // The cursor moves on before the match is tested, so the next call resumes behind the
        // returned name.
        const String& name = (cursor++)->first;
        if (pattern.MatchesWildcard(name))
            return name;
    }
    return String();
}

void DirectoryZip::CollectFileNames(FileNameSet& out, const String& pattern) {
    for (const auto& entry : mpIndex->mEntries)
        if (pattern.MatchesWildcard(entry.first))
            out.insert(entry.first);
    for (FileSys_Directory* child : mChildren)
        child->CollectFileNames(out, pattern);
}

// Own entries come first: a child's file of the same name is found only when this zip lacks it.
FileSys_Directory* DirectoryZip::FindDirectoryOfFile(const String& name) {
    if (mpIndex->mEntries.count(pathname::ToLower(name)) != 0)
        return this;
    return FindInChildren(name);
}
