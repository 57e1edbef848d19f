// cvpack's list and extract commands: an archive opened by the engine's reader, its entries listed or
// written out byte for byte.
#include "tools/PackTool.h"

#include <algorithm>
#include <set>

#include "filesys/CVArchive.h"
#include "filesys/FileInterface.h"
#include "filesys/PathName.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "script/ScriptFileCipher.h"
#include "tools/PackToolFiles.h"
#include "tools/ToolFileSystem.h"

namespace {

// Entries are copied out through a buffer of this size.
constexpr int32_t kCopyBlockBytes = 1 << 20;

// The archive opened and checked; false with the reason when it is missing or damaged.
bool OpenArchive(CVArchive& archive, const std::string& path, const std::string& shownName,
                 PackToolOutput& output) {
    // The path is tested before the reader sees it, so a missing file or a folder gets its own
    // message and the damage test below is asked only of a file that exists. Messages show the
    // name as the user typed it, not the absolute path.
    if (!platform::PathExists(path) || platform::IsFolder(path)) {
        output.mErr += "no such archive: " + shownName + "\n";
        return false;
    }
    // Must stand before Open, so that what is reported during the opening can be taken and printed
    // ahead of the tool's own line.
    ConsoleErrors errors;
    archive.Open(String(path));
    if (!archive.IsDamaged())
        return true;
    output.mErr += errors.Take();
    output.mErr += shownName + " is damaged or is no archive\n";
    return false;
}

// Every entry name once, in name order.
std::set<std::string> EntryNames(CVArchive& archive) {
    // The set drops repeated names and sorts by byte value, so the result does not depend on the
    // order in which the search finds the entries. An empty name ends the search.
    std::set<std::string> names;
    const String pattern("*");
    for (String name = archive.FindFirst(pattern); !name.empty(); name = archive.FindNext(pattern))
        names.insert(name.StdString());
    // The names are copies and the search ends here, so callers can open entries with no search
    // still running.
    archive.CloseFind();
    return names;
}

// A plain archive "a" of version 3 gives "a: version 3, plain data, not enciphered, " and then the
// entry count. That count is the archive's own figure, not the number of distinct names from
// EntryNames.
std::string Summary(CVArchive& archive, const std::string& shownName) {
    std::string text = shownName + ": version " + std::to_string(archive.GetVersion());
    if (archive.GetMode() == CVArchive::kModeChunked)
        text += ", " + CountText(static_cast<size_t>(archive.GetChunkCount()), "chunk", "chunks") + " of " +
                std::to_string(archive.GetChunkSizeKB()) + " KiB";
    else
        text += ", plain data";
    text += archive.IsEncrypted() ? ", enciphered" : ", not enciphered";
    return text + ", " + CountText(static_cast<size_t>(archive.GetEntryCount()), "entry", "entries");
}

// The whole entry; false when the archive cannot give all of its bytes (a damaged chunk).
bool ReadEntry(CVArchive& archive, const std::string& name, std::string& bytes) {
    // If this fails, bytes still holds whatever the caller had in it, as it is cleared only
    // further down. Callers must not use it after false.
    FileInterface* const file = archive.OpenFile(String(name), eFileRead);
    if (!file)
        return false;
    const int32_t size = file->GetSize();
    // A negative size counts as a failure, while an empty entry skips the loop and succeeds with
    // no bytes.
    bool ok = size >= 0;
    bytes.clear();
    while (ok && static_cast<int32_t>(bytes.size()) < size) {
        // An entry of 2,500,000 bytes is read in blocks of 1,048,576, 1,048,576 and 402,848.
        const int32_t want = std::min(kCopyBlockBytes, size - static_cast<int32_t>(bytes.size()));
        const size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(want));
        // A short read ends the loop as a failure. The buffer has already grown by then, so its
        // tail would hold zeros rather than entry data.
        ok = file->Read(bytes.data() + at, want) == want;
    }
    archive.CloseFile(file);
    return ok;
}

} // namespace

// Listings are appended to entries without clearing it, and summary is set only once the archive
// has opened.
int ListArchive(const std::string& archiveArg, std::vector<ArchiveListing>& entries, std::string& summary,
                PackToolOutput& output) {
    const std::string path = platform::AbsolutePath(archiveArg);
    ToolFileSystem fs;
    fs.Mount(pathname::Directory(path).StdString());
    CVArchive archive;
    if (!OpenArchive(archive, path, archiveArg, output))
        return ePackTool_Failed;
    summary = Summary(archive, archiveArg);
    for (const std::string& name : EntryNames(archive)) {
        ArchiveListing listing;
        listing.mName = name;
        // An entry that cannot be opened is still listed, with the size a new ArchiveListing
        // starts with.
        if (FileInterface* const file = archive.OpenFile(String(name), eFileRead)) {
            listing.mSize = file->GetSize();
            archive.CloseFile(file);
        }
        entries.push_back(listing);
    }
    return ePackTool_Done;
}

int ExtractArchive(const std::string& archiveArg, const std::string& folderArg, bool plainScripts,
                   PackToolOutput& output) {
    const std::string path = platform::AbsolutePath(archiveArg);
    const std::string folder = pathname::WithTrailingSeparator(platform::AbsolutePath(folderArg)).StdString();
    ToolFileSystem fs;
    fs.Mount(pathname::Directory(path).StdString());
    CVArchive archive;
    if (!OpenArchive(archive, path, archiveArg, output))
        return ePackTool_Failed;
    // Made only after the archive has opened, so a wrong archive name leaves no empty folder
    // behind. Later failures stop at the first bad entry and keep the files already written.
    if (!platform::MakeFolderPath(folder)) {
        output.mErr += "cannot make the folder " + folderArg + ": " + platform::LastErrorText() + "\n";
        return ePackTool_Failed;
    }
    ConsoleErrors errors;
    std::string bytes;
    const std::set<std::string> names = EntryNames(archive);
    for (const std::string& name : names) {
        if (!ReadEntry(archive, name, bytes)) {
            output.mErr += errors.Take();
            output.mErr += "the entry " + name + " of " + archiveArg + " cannot be read whole\n";
            return ePackTool_Failed;
        }
        // The reader keeps only bare entry names (none absolute, none with a ".." segment), so every
        // name stays inside the folder; a folder part is made below it.
        String target(folder + pathname::ToOsPath(name));
        // Both the bytes and the extension change here, before the target's folder and file are
        // made. Without plainScripts the entry is written as stored, under its stored name.
        if (plainScripts &&
            pathname::EqualsIgnoreCase(pathname::Extension(name).View(), kScriptEncipheredExtension)) {
            DecipherScriptBytes(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
            target.SetExtension(kScriptExtension);
        }
        if (!platform::MakeFolderPath(pathname::Directory(target.View()).StdString()) ||
            !WriteWholeFile(target.StdString(), bytes, output))
            return ePackTool_Failed;
    }
    output.mOut +=
        archiveArg + ": " + CountText(names.size(), "entry", "entries") + " written to " + folderArg + "\n";
    return ePackTool_Done;
}
