// cvpack's pack command: the files below a folder become the entries of a new archive, written by the
// engine's archive writer and checked afterwards.
#include "tools/PackTool.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "filesys/CVArchive.h"
#include "filesys/FileMemory.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "script/ScriptFileCipher.h"
#include "tools/PackToolFiles.h"
#include "tools/ToolFileSystem.h"

namespace {

// A symbolic link back up the tree would otherwise make the walk endless.
constexpr int kMaxFolderDepth = 64;
// Entries are found by offsets and sizes of 32 bits, signed: the data area stays below 2 GiB.
constexpr int64_t kMaxDataBytes = INT32_MAX;
// The writer keeps its temporary files here, beside the archive and named after it, so that two
// archives packed at once never share them.
const char* const kWorkFolderSuffix = ".parts";

struct SourceFile {
    std::string mPath;   // absolute
    std::string mFolder; // the folder holding it, ending in '/'
    String mEntry;       // the entry name: lower case, ".lenc" for a script stored enciphered
    int64_t mSize = 0;
    bool mbScript = false;
};

bool IsScript(const std::string& name) {
    return pathname::EqualsIgnoreCase(pathname::Extension(name).View(), kScriptExtension);
}

// Every file below folder (which ends in '/'), hidden ones skipped, each folder in name order.
bool CollectFiles(const std::string& folder, int depth, const PackOptions& options,
                  std::vector<SourceFile>& out, PackToolOutput& output) {
    if (depth > kMaxFolderDepth) {
        output.mErr +=
            "folders nested deeper than " + std::to_string(kMaxFolderDepth) + " at " + folder + "\n";
        return false;
    }
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolder(folder, entries)) {
        output.mErr += "cannot read the folder " + folder + ": " + platform::LastErrorText() + "\n";
        return false;
    }
    std::sort(
        entries.begin(), entries.end(),
        [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.mName < b.mName; });
    for (const platform::FolderEntry& entry : entries) {
        if (entry.mbHidden)
            continue;
        const std::string path = folder + entry.mName;
        if (entry.mbFolder) {
            if (!CollectFiles(path + '/', depth + 1, options, out, output))
                return false;
            continue;
        }
        SourceFile file;
        file.mPath = path;
        file.mFolder = folder;
        file.mbScript = options.mbScripts && IsScript(entry.mName);
        String name(entry.mName);
        if (file.mbScript)
            name.SetExtension(kScriptEncipheredExtension);
        file.mEntry = pathname::ToLower(name.View());
        platform::PathInfo info;
        if (!platform::GetPathInfo(path, info)) {
            output.mErr += "cannot read " + path + ": " + platform::LastErrorText() + "\n";
            return false;
        }
        file.mSize = info.mSize;
        out.push_back(file);
    }
    return true;
}

// One entry per name, and a data area the archive can address.
bool CheckFiles(const std::vector<SourceFile>& files, PackToolOutput& output) {
    std::map<std::string, const SourceFile*> byEntry;
    int64_t total = 0;
    bool ok = true;
    for (const SourceFile& file : files) {
        const auto [it, added] = byEntry.emplace(file.mEntry.StdString(), &file);
        if (!added) {
            output.mErr += "two files would be the entry \"" + it->first + "\": " + it->second->mPath +
                           " and " + file.mPath + "\n";
            ok = false;
        }
        total += file.mSize;
    }
    if (total > kMaxDataBytes) {
        output.mErr += "the files hold " + std::to_string(total) + " bytes; an archive holds at most " +
                       std::to_string(kMaxDataBytes) + "\n";
        ok = false;
    }
    return ok;
}

// A script in its enciphered form, as a file in memory named by its entry.
std::unique_ptr<FileMemory> EncipheredScript(const SourceFile& file, PackToolOutput& output) {
    std::string bytes;
    if (!ReadScriptFile(file.mPath, bytes, output))
        return nullptr;
    EncipherScriptBytes(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    auto memory = std::make_unique<FileMemory>();
    memory->SetName(String(file.mFolder) + file.mEntry);
    const int32_t size = static_cast<int32_t>(bytes.size());
    if (memory->Write(bytes.data(), size) != size || memory->Seek(0, eSeekBegin) != 0) {
        output.mErr += "no memory for " + file.mPath + "\n";
        return nullptr;
    }
    return memory;
}

// Builds the archive from the files through the engine's writer; false with the reasons in the output.
// incomplete: a file was left out of an archive that was written.
bool WriteArchive(const std::vector<SourceFile>& files, const std::string& folder,
                  const std::string& archivePath, const std::string& workFolder, const PackOptions& options,
                  PackToolOutput& output, bool& incomplete) {
    ToolFileSystem fs;
    // Folder names in the table are kept relative to the resource folder: the packed folder's parent,
    // so the table names the packed folder itself and its sub-folders.
    fs.MountAt(FileSysBase::eLocation_Pack,
               pathname::Directory(folder.substr(0, folder.size() - 1)).StdString());
    fs.MountAt(FileSysBase::eLocation_Global, workFolder);
    fs.Mount(pathname::Directory(archivePath).StdString());
    for (const SourceFile& file : files)
        fs.Mount(file.mFolder);

    CVArchive archive;
    // An archive file already there is replaced whatever it holds, so what opening it says is moot.
    archive.Open(String(archivePath));
    ConsoleErrors errors;
    archive.SetVersion(CVArchive::kNewVersion);
    archive.SetMode(options.mbChunked ? CVArchive::kModeChunked : CVArchive::kModePlain);
    archive.SetEncrypted(options.mbEncipher);
    archive.SetChunkSizeKB(options.mChunkSizeKB);
    std::vector<std::unique_ptr<FileMemory>> scripts;
    for (const SourceFile& file : files) {
        bool queued = false;
        if (file.mbScript) {
            scripts.push_back(EncipheredScript(file, output));
            queued =
                scripts.back() && archive.QueueOpenFile(scripts.back().get(), String(file.mFolder), false);
        } else {
            queued = archive.QueueFile(String(file.mPath), String(file.mFolder), false);
        }
        if (!queued) {
            output.mErr += "cannot add " + file.mPath + "\n";
            return false;
        }
    }
    // A failed build leaves the file that was there before untouched.
    const bool written = archive.Build(nullptr, nullptr) == CVArchive::eBuildDone;
    // A file the writer could not read is left out with a report.
    for (size_t i = 0; written && i < files.size(); ++i) {
        if (!archive.FindDirectoryOfFile(files[i].mEntry)) {
            output.mErr += "left out of the archive: " + files[i].mPath + "\n";
            incomplete = true;
        }
    }
    output.mErr += errors.Take();
    return written && !incomplete;
}

} // namespace

int PackFolder(const std::string& folderArg, const std::string& archiveArg, const PackOptions& options,
               PackToolOutput& output) {
    const std::string folder = pathname::WithTrailingSeparator(platform::AbsolutePath(folderArg)).StdString();
    const std::string archivePath = platform::AbsolutePath(archiveArg);
    if (!platform::IsFolder(folder)) {
        output.mErr += "not a folder: " + folderArg + "\n";
        return ePackTool_Failed;
    }
    if (pathname::IsInsideFolder(archivePath, folder)) {
        output.mErr += "the archive " + archiveArg + " may not lie in the folder it packs\n";
        return ePackTool_Failed;
    }
    std::vector<SourceFile> files;
    if (!CollectFiles(folder, 0, options, files, output) || !CheckFiles(files, output))
        return ePackTool_Failed;

    const std::string archiveFolder = pathname::Directory(archivePath).StdString();
    const std::string workFolder = archivePath + kWorkFolderSuffix;
    if (!platform::MakeFolderPath(archiveFolder) || !platform::MakeFolderPath(workFolder)) {
        output.mErr += "cannot make the folder for " + archiveArg + ": " + platform::LastErrorText() + "\n";
        return ePackTool_Failed;
    }

    bool incomplete = false;
    const bool written = WriteArchive(files, folder, archivePath, workFolder, options, output, incomplete);
    if (written)
        output.mOut += archiveArg + ": " + CountText(files.size(), "entry", "entries") + "\n";
    else
        output.mErr += "the archive " + archiveArg + " was not made\n";
    if (incomplete)
        platform::DeleteFile(archivePath);
    platform::RemoveTree(workFolder);
    return written ? ePackTool_Done : ePackTool_Failed;
}
