// Mounting a zip held in memory and reading every entry through the file system.
#include "tests/filesys/ZipBytes.h"

#include "filesys/DirectoryZip.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "tests/filesys/FakeDirectory.h"

#include "foundation/Set.h"

namespace cvtest {

namespace {
constexpr const char* kZipName = "input.zip";
// Entries may claim to inflate to 2 GB; a fuzz run stops reading each one here to stay fast.
constexpr size_t kMaxBytesPerEntry = 1 << 20;
constexpr int32_t kChunk = 4093; // odd, so that reads straddle the reader's own buffers
} // namespace

ZipBytesResult MountAndReadZipBytes(const void* bytes, size_t size) {
    ZipBytesResult result;
    FileSysBase fs(FileSysBase::WorkerMode::Manual);
    FakeDirectory* folder = new FakeDirectory("\\zipbytes\\");
    folder->Add(kZipName, String(std::string_view(static_cast<const char*>(bytes), size)));
    fs.AddDirectory(folder, false);

    DirectoryZip* zip = new DirectoryZip;
    result.mbMounted = zip->Open(kZipName);
    result.mEntryCount = zip->GetEntryCount();
    folder->AddChildSorted(zip);

    FileNameSet names;
    zip->CollectFileNames(names, "*");
    for (const String& name : names) {
        FileInterface* file = fs.OpenFile(name, eFileRead, 1);
        if (!file)
            continue;
        ++result.mOpened;
        std::string& content = result.mContents[name.StdString()];
        char chunk[kChunk];
        for (int32_t got; content.size() < kMaxBytesPerEntry && (got = file->Read(chunk, kChunk)) > 0;)
            content.append(chunk, static_cast<size_t>(got));
        if (!fs.CloseFile(file))
            ++result.mFailedCloses;
    }
    // The folder owns the zip directory, which closes its readers on the way out.
    delete folder;
    return result;
}

} // namespace cvtest
