// Archives for tests.
#include "tests/filesys/ArchiveTestSupport.h"

#include <algorithm>
#include <filesystem>

#include "filesys/ArchiveHuffmanCoder.h"
#include "filesys/CVArchive.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileInterface.h"
#include "foundation/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/JobManager.h"

namespace cvtest {

namespace {

// Builds archives for tests in two ways and reads them back as strings. ArchiveWorld sets up a
// file system over a game and a global folder and has CVArchive queue and build real files, while
// RawPlainArchive writes the bytes by hand, so a test controls each field. The mount kinds and the
// job manager are static state of the classes they are set on, so ArchiveWorld and ArchiveJobs set
// them on construction and clear them on destruction. TextLike and Noise supply repeatable
// contents.
const FileSys_Directory::MountKind kArchiveKinds[] = {CVArchive::GetMountKind()};

void Put32(std::string& out, uint32_t value) {
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

std::string ReadAll(FileInterface* file) {
    std::string out(static_cast<size_t>(file->GetSize()), '\0');
    const int32_t got = out.empty() ? 0 : file->Read(out.data(), static_cast<int32_t>(out.size()));
    return got == static_cast<int32_t>(out.size()) ? out : "<short>";
}

} // namespace

ArchiveWorld::ArchiveWorld() {
    // The folders must exist on disk before the directory objects are made over them.
    std::filesystem::create_directories(GamePath());
    std::filesystem::create_directories(GlobalPath());
    mpGlobal = new DirectoryWin32(String(GlobalPath()), false);
    mpGame = new DirectoryWin32(String(GamePath()), false);
    mFs.AddDirectory(mpGlobal, true);
    mFs.AddDirectory(mpGame, true);
    mFs.SetLocation(2, mpGame);
    mFs.SetLocation(4, mpGlobal);
    FileSys_Directory::SetMountKinds(kArchiveKinds, 1);
}

ArchiveWorld::~ArchiveWorld() {
    // The global archives go while the directories still exist; the mount kinds are cleared last
    // so that the next test starts without them.
    CVArchive::DestroyGlobalArchives();
    delete mpGame;
    delete mpGlobal;
    FileSys_Directory::SetMountKinds(nullptr, 0);
}

bool BuildArchiveOfFolder(ArchiveWorld& world, const std::string& fileName, const String& folder) {
    CVArchive archive;
    archive.Open(world.ArchivePath(fileName));
    world.WriteDisk("global/inner.txt", "inner");
    // Build runs only if the file was queued.
    return archive.QueueFile(String(world.GlobalPath() + "inner.txt"), folder, false) &&
           archive.Build(nullptr, nullptr) == CVArchive::eBuildDone;
}

bool ArchiveWorld::Build(const std::string& fileName, const ArchiveFiles& files,
                         const ArchiveOptions& options) {
    CVArchive archive;
    archive.Open(ArchivePath(fileName));
    archive.SetVersion(options.mVersion);
    archive.SetMode(options.mbChunked ? CVArchive::kModeChunked : CVArchive::kModePlain);
    archive.SetEncrypted(options.mbEncrypted);
    archive.SetChunkSizeKB(options.mChunkSizeKB);
    if (options.mbHuffman) {
        ArchiveHuffmanCoder* coder = new ArchiveHuffmanCoder;
        // The counts are 1, 4, 9, 16 and 25. Merging the two smallest each time (1+4=5, 5+9=14,
        // 14+16=30, 25+30=55) gives code lengths 4, 4, 3, 2 and 1, so codes of different lengths
        // get used. The symbol for s = 3 is 0x0003000300030003.
        for (uint64_t s = 1; s <= 5; ++s)
            coder->AddCount(Symbol(s * 0x1000100010001ull), static_cast<uint32_t>(s * s));
        coder->Build();
        archive.SetHuffmanCoder(coder);
    }
    for (const auto& [name, bytes] : files) {
        WriteDisk("global/" + name, bytes);
        // The source lies in the global folder but is queued under the game folder's "sub". The
        // first file refused ends the build, and no archive is built.
        if (!archive.QueueFile(String(GlobalPath() + name), String(GamePath() + "sub"), false))
            return false;
    }
    return archive.Build(nullptr, nullptr) == CVArchive::eBuildDone;
}

std::vector<std::string> ArchiveWorld::List(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(mTemp.Path() + "/" + relative))
        names.push_back(e.path().filename().string());
    // Directory iteration has no specified order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

ArchiveJobs::ArchiveJobs() : mpManager(new JobManager_Async([] { return int32_t(4); })) {
    CVArchive::SetJobManager(mpManager.get());
}

ArchiveJobs::~ArchiveJobs() {
    // This runs before the member mpManager is destroyed, so CVArchive is not left with a dangling
    // pointer.
    CVArchive::SetJobManager(nullptr);
}

std::string ReadThrough(FileSysBase& fs, const String& name) {
    FileInterface* file = fs.OpenFile(name, eFileRead, 1);
    if (!file)
        return "<none>";
    const std::string bytes = ReadAll(file);
    fs.CloseFile(file);
    return bytes;
}

std::string ReadEntry(CVArchive& archive, const String& name) {
    FileInterface* file = archive.OpenFile(name, eFileRead);
    if (!file)
        return "<none>";
    const std::string bytes = ReadAll(file);
    archive.CloseFile(file);
    return bytes;
}

std::string RawPlainArchive(int32_t version, const std::vector<std::string>& folders,
                            const std::vector<RawEntry>& entries, const std::string& data) {
    // The table is put together first because the header in front of it holds its CRC and size.
    // One folder "sub" and one entry "a.txt" take 4 + 7 + 4 + 21 = 36 bytes.
    std::string table;
    Put32(table, static_cast<uint32_t>(folders.size()));
    for (const std::string& f : folders) {
        Put32(table, static_cast<uint32_t>(f.size()));
        table += f;
    }
    Put32(table, static_cast<uint32_t>(entries.size()));
    for (const RawEntry& e : entries) {
        Put32(table, static_cast<uint32_t>(e.mName.size()));
        table += e.mName;
        Put32(table, 0);
        // Offset and size are written as given, without a check against data, so a test can
        // describe entries that do not fit.
        Put32(table, e.mOffset);
        Put32(table, e.mSize);
    }
    // A version above 9 is stored unchanged but laid out like 9. The header takes 53 bytes for
    // version 9, 44 for 5 and 6, and just the 4 version bytes for 0.
    const int32_t layout = version > 9 ? 9 : version;
    std::string out;
    Put32(out, static_cast<uint32_t>(version));
    if (layout >= 1)
        Put32(out, 0); // not enciphered
    if (layout >= 2)
        Put32(out, 2);
    if (layout >= 3) {
        Put32(out, CVArchive::kModePlain);
        Put32(out, 0); // no chunks
        Put32(out, static_cast<uint32_t>(data.size()));
    }
    if (layout >= 4) {
        Put32(out, 0);
        Put32(out, 0);
    }
    if (layout >= 5) {
        Put32(out, 0);
        Put32(out, 0);
    }
    if (layout >= 7)
        Put32(out, 64);
    if (layout >= 8)
        out.push_back('\0');
    if (layout >= 9)
        Put32(out, CRC32(0, table.data(), table.size()));
    if (layout >= 1)
        Put32(out, static_cast<uint32_t>(table.size()));
    return out + table + data;
}

std::string TextLike(size_t bytes, uint32_t seed) {
    static const char* const kWords[] = {"the ",    "archive ", "chunk ", "of ",    "bytes ",   "reads ",
                                         "Corvus ", "lantern ", "door\n", "opens ", "quietly ", "42 "};
    std::string out;
    while (out.size() < bytes) {
        // Unsigned arithmetic wraps, so a seed gives the same text on each run. The word is picked
        // from the upper 16 bits, as the low bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        out += kWords[(seed >> 16) % 12];
    }
    // The last word may overshoot the length and is cut here.
    out.resize(bytes);
    return out;
}

std::string Noise(size_t bytes, uint32_t seed) {
    std::string out(bytes, '\0');
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u;
        // Taking the top byte gives contents with little repetition, unlike TextLike's twelve
        // words.
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

} // namespace cvtest
