// Archives for tests: a game folder (location slot 2) and a global folder (slot 4) on disk, archives
// built there through the writer, and hand-made archive bytes for layouts the writer never makes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "filesys/FileSysBase.h"
#include "foundation/String.h"
#include "tests/support/TempDir.h"

class CVArchive;
class DirectoryWin32;
class JobManager_Async;

namespace cvtest {

struct ArchiveOptions {
    int32_t mVersion = 9;
    bool mbChunked = false;
    bool mbEncrypted = false;
    bool mbHuffman = false;
    uint32_t mChunkSizeKB = 64;
};

// Entry name -> bytes, in the order they are queued.
using ArchiveFiles = std::vector<std::pair<std::string, std::string>>;

class ArchiveWorld {
public:
    ArchiveWorld();
    ~ArchiveWorld();

    FileSysBase& Fs() { return mFs; }
    DirectoryWin32* Game() const { return mpGame; }
    DirectoryWin32* Global() const { return mpGlobal; }
    // Absolute folder paths, ending in '/'.
    std::string GamePath() const { return mTemp.Path() + "/game/"; }
    std::string GlobalPath() const { return mTemp.Path() + "/global/"; }
    std::string RootPath() const { return mTemp.Path() + "/"; }
    String ArchivePath(const std::string& fileName) const { return String(GamePath() + fileName); }

    // Builds game/<fileName> with the writer from the files (written to the global folder first).
    bool Build(const std::string& fileName, const ArchiveFiles& files, const ArchiveOptions& options);
    std::string ReadDisk(const std::string& relative) const { return mTemp.ReadFile(relative); }
    void WriteDisk(const std::string& relative, const std::string& bytes) const {
        mTemp.WriteFile(relative, bytes);
    }
    // The names in a folder of the temporary tree.
    std::vector<std::string> List(const std::string& relative) const;

private:
    TempDir mTemp;
    FileSysBase mFs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* mpGame = nullptr;
    DirectoryWin32* mpGlobal = nullptr;
};

// Builds game/<fileName> holding "inner.txt" (text "inner", written to the global folder first) filed
// under the folder.
bool BuildArchiveOfFolder(ArchiveWorld& world, const std::string& fileName, const String& folder);

// A job manager of four workers installed for the archives while it lives.
class ArchiveJobs {
public:
    ArchiveJobs();
    ~ArchiveJobs();

private:
    std::unique_ptr<JobManager_Async> mpManager;
};

// The whole file read through the file system or an archive; "<none>" when it does not open or reads
// short.
std::string ReadThrough(FileSysBase& fs, const String& name);
std::string ReadEntry(CVArchive& archive, const String& name);

// A plain archive of a version's layout over `data`, entries as given.
struct RawEntry {
    std::string mName;
    uint32_t mOffset;
    uint32_t mSize;
};
std::string RawPlainArchive(int32_t version, const std::vector<std::string>& folders,
                            const std::vector<RawEntry>& entries, const std::string& data);

// Test data: words with repeats (compresses well) and noise (does not compress).
std::string TextLike(size_t bytes, uint32_t seed);
std::string Noise(size_t bytes, uint32_t seed);

} // namespace cvtest
