// Reading archives: every header layout, names, duplicate entries, lookups, mounting order, fallbacks.
#include <gtest/gtest.h>

#include <filesystem>

#include "filesys/CVArchive.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/DirectoryZip.h"
#include "filesys/FileInterface.h"
#include "filesys/MemoryFiles.h"
#include "filesys/PathName.h"
#include "foundation/ByteOrder.h"
#include "foundation/Console.h"
#include "tests/filesys/ArchiveTestSupport.h"
#include "tests/filesys/ZipWriting.h"

using namespace cvtest;

namespace {

// A mixed set: compressible text spanning chunks, incompressible noise, an empty file, a tiny one.
ArchiveFiles MixedFiles() {
    return {{"alpha.txt", TextLike(150000, 1)},
            {"noise.bin", Noise(70000, 2)},
            {"empty.dat", ""},
            {"Tiny.TXT", "x"},
            {"words.lua", TextLike(3000, 3)}};
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The archive over bytes held in memory.
struct MemoryArchive {
    std::string mBytes;
    CVArchive mArchive;
    bool mbRead;
    explicit MemoryArchive(std::string bytes) : mBytes(std::move(bytes)) {
        FileInterface_MemBuffer* file = new FileInterface_MemBuffer;
        file->SetBuffer(mBytes.data(), static_cast<int32_t>(mBytes.size()), 0, false);
        file->SetName("memory.cvarch");
        mbRead = mArchive.ReadHeader(file);
    }
};

} // namespace

// Archives the writer makes, plain and chunked, enciphered or not, with and without a Huffman table,
// mount in a folder and read back byte for byte through the file system, whatever the spelling asked.
TEST(CVArchiveRead, WrittenArchivesReadBack) {
    ArchiveJobs jobs;
    ArchiveWorld world;
    int built = 0;
    for (const bool chunked : {false, true})
        for (const bool encrypted : {false, true})
            for (const bool huffman : {false, true}) {
                ArchiveOptions options;
                options.mbChunked = chunked;
                options.mbEncrypted = encrypted;
                options.mbHuffman = huffman;
                const std::string name = "set" + std::to_string(built++) + ".cvarch";
                ASSERT_TRUE(world.Build(name, MixedFiles(), options)) << name;
            }
    world.Game()->MountArchives();
    ASSERT_EQ(world.Game()->GetChildCount(), built);
    for (int i = 0; i < built; ++i) {
        CVArchive* archive = dynamic_cast<CVArchive*>(world.Game()->GetChild(i));
        ASSERT_NE(archive, nullptr);
        EXPECT_FALSE(archive->IsDamaged());
        EXPECT_EQ(archive->GetEntryCount(), 5);
        EXPECT_EQ(archive->GetHuffmanCoder() != nullptr, i % 2 == 1);
        for (const auto& [file, bytes] : MixedFiles()) {
            EXPECT_EQ(ReadEntry(*archive, String(file)), bytes) << archive->GetName() << " " << file;
            EXPECT_EQ(ReadEntry(*archive, String(Lower(file))), bytes) << archive->GetName() << " " << file;
        }
    }
    // Through the file system: the first archive in the folder answers.
    for (const auto& [file, bytes] : MixedFiles())
        EXPECT_EQ(ReadThrough(world.Fs(), String(file)), bytes) << file;
}

// Every version of the header layout reads: version 0 is an empty archive, versions above 9 read as 9,
// a chunked table is compressed from version 6 on (so a name shows in the file only before), and a
// chunk size is recorded from version 7 on (64 KiB before).
TEST(CVArchiveRead, HeaderVersions) {
    ArchiveWorld world;
    for (const int32_t version : {3, 4, 5, 6, 7, 8, 9, 10}) {
        ArchiveOptions options;
        options.mVersion = version;
        options.mbChunked = true;
        const std::string name = "v" + std::to_string(version) + ".cvarch";
        ASSERT_TRUE(world.Build(name, MixedFiles(), options)) << version;
        const std::string disk = world.ReadDisk("game/" + name);
        EXPECT_EQ(disk.find("words.lua") != std::string::npos, version < 6) << version;
        CVArchive archive;
        archive.Open(world.ArchivePath(name));
        EXPECT_EQ(archive.GetVersion(), version);
        EXPECT_EQ(archive.GetChunkSizeKB(), 64u);
        for (const auto& [file, bytes] : MixedFiles())
            EXPECT_EQ(ReadEntry(archive, String(file)), bytes) << version << " " << file;
    }
    for (const int32_t version : {1, 2, 3, 9, 10}) {
        MemoryArchive m(RawPlainArchive(version, {}, {{"a.txt", 2, 3}}, "..abc.."));
        EXPECT_TRUE(m.mbRead) << version;
        EXPECT_EQ(ReadEntry(m.mArchive, "a.txt"), "abc") << version;
    }
    MemoryArchive zero(std::string(4, '\0'));
    EXPECT_TRUE(zero.mbRead);
    EXPECT_FALSE(zero.mArchive.IsDamaged());
    EXPECT_EQ(zero.mArchive.GetEntryCount(), 0);
    EXPECT_FALSE(zero.mArchive.IsEncrypted());
}

// A table whose CRC does not match, or a Huffman table that is too long for its file or gives codes
// too long, mounts an empty archive and says so once, naming the file.
TEST(CVArchiveRead, DamagedTablesSaidOnce) {
    ArchiveWorld world;
    ArchiveOptions options;
    options.mbHuffman = true;
    ASSERT_TRUE(world.Build("huff.cvarch", {{"a.txt", "abc"}}, options));
    const std::string withHuffman = world.ReadDisk("game/huff.cvarch");
    // Version 9, plain: eleven words, then the has-table byte and the table's count at 45.
    constexpr size_t kHuffmanCountAt = 45;
    ASSERT_EQ(LoadLE32(reinterpret_cast<const uint8_t*>(withHuffman.data()) + kHuffmanCountAt), 5u);
    std::string crcFlipped = RawPlainArchive(9, {}, {{"a.txt", 0, 3}}, "abc");
    crcFlipped[crcFlipped.size() - 5] ^= 0x20; // a byte of the table
    std::string tooLong = withHuffman;
    StoreLE32(reinterpret_cast<uint8_t*>(tooLong.data()) + kHuffmanCountAt, 0x7FFFFFFF);
    // Counts 1, 1, 2, 3, 5, ... make a chain one level deeper per symbol: 40 of them pass 32 bits.
    std::string tooDeep = withHuffman.substr(0, kHuffmanCountAt);
    uint8_t word[12];
    StoreLE32(word, 40);
    tooDeep.append(reinterpret_cast<const char*>(word), 4);
    for (uint32_t i = 0, a = 1, b = 1; i < 40; ++i, b = a + b, a = b - a) {
        StoreLE64(word, i + 1);
        StoreLE32(word + 8, a);
        tooDeep.append(reinterpret_cast<const char*>(word), 12);
    }
    tooDeep += withHuffman.substr(kHuffmanCountAt + 4 + 5 * 12);
    for (const std::string& bytes : {crcFlipped, tooLong, tooDeep}) {
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        MemoryArchive m(bytes);
        EXPECT_FALSE(m.mbRead);
        EXPECT_TRUE(m.mArchive.IsDamaged());
        EXPECT_EQ(m.mArchive.GetEntryCount(), 0);
        EXPECT_EQ(m.mArchive.OpenFile("a.txt", eFileRead), nullptr);
        ASSERT_EQ(ConsoleBase::Get().GetTotalLines(), before + 1);
        const ConsoleLineRecord line = ConsoleBase::Get().GetLastLine();
        EXPECT_EQ(line.mLevel, eConsoleError);
        EXPECT_NE(line.mText.find("memory.cvarch"), std::string::npos) << line.mText;
    }
}

// Names are looked up in lower case: "Foo.TXT" finds "foo.txt", a name stored with capitals is never
// found. Names that would leave the mounted folders are dropped with a warning, the rest stay.
TEST(CVArchiveRead, Names) {
    const std::string data = "foo!EVIL";
    const std::vector<RawEntry> entries = {{"foo.txt", 0, 4},      {"Caps.txt", 0, 4},
                                           {"..\\evil.txt", 4, 4}, {"/abs.txt", 4, 4},
                                           {"c:drive.txt", 4, 4},  {std::string("nul\0x", 5), 4, 4},
                                           {"sub\\ok.txt", 0, 4}};
    MemoryArchive m(RawPlainArchive(9, {"..\\up", "maps"}, entries, data));
    ASSERT_TRUE(m.mbRead);
    EXPECT_EQ(ReadEntry(m.mArchive, "Foo.TXT"), "foo!");
    EXPECT_EQ(ReadEntry(m.mArchive, "Caps.txt"), "<none>");
    EXPECT_EQ(ReadEntry(m.mArchive, "..\\evil.txt"), "<none>");
    EXPECT_EQ(ReadEntry(m.mArchive, "sub\\ok.txt"), "foo!");
    EXPECT_EQ(m.mArchive.GetEntryCount(), 3);
    const uint32_t lines = ConsoleBase::Get().GetLineCount();
    const ConsoleLineRecord warning = ConsoleBase::Get().GetLine(lines - 2);
    EXPECT_EQ(warning.mLevel, eConsoleError);
    EXPECT_NE(warning.mText.find("dropped 5 names"), std::string::npos) << warning.mText;
    // An archive answers for its names through FindDirectoryOfFile, never ExistFile.
    EXPECT_FALSE(m.mArchive.ExistFile("foo.txt"));
    EXPECT_EQ(m.mArchive.FindDirectoryOfFile("FOO.txt"), &m.mArchive);
    EXPECT_EQ(m.mArchive.GetDirectoryByName("memory.cvarch\\"), &m.mArchive);
    EXPECT_EQ(m.mArchive.GetDirectoryByName("maps"), &m.mArchive);
    EXPECT_EQ(m.mArchive.GetDirectoryByName("..\\up"), nullptr);
    String resolved = "foo.*";
    EXPECT_TRUE(m.mArchive.ResolvePath(resolved));
    EXPECT_EQ(resolved, "memory.cvarch\\foo.txt");
}

// A disabled archive enumerates nothing, also in the middle of an enumeration begun before: FindNext
// gives nothing until it is enabled, and the walk then goes on where it was.
TEST(CVArchiveRead, DisabledArchiveStopsItsEnumeration) {
    MemoryArchive m(RawPlainArchive(9, {}, {{"a.txt", 0, 1}, {"b.txt", 1, 1}, {"c.txt", 2, 1}}, "abc"));
    ASSERT_TRUE(m.mbRead);
    EXPECT_EQ(m.mArchive.FindFirst("*.txt"), "a.txt");
    m.mArchive.SetDisabled(true, false, String());
    EXPECT_EQ(m.mArchive.FindNext("*.txt"), "");
    EXPECT_EQ(m.mArchive.FindFirst("*.txt"), "");
    m.mArchive.SetDisabled(false, false, String());
    EXPECT_EQ(m.mArchive.FindFirst("*.txt"), "a.txt");
    m.mArchive.SetDisabled(true, false, String());
    EXPECT_EQ(m.mArchive.FindNext("*.txt"), "");
    m.mArchive.SetDisabled(false, false, String());
    EXPECT_EQ(m.mArchive.FindNext("*.txt"), "b.txt");
    EXPECT_EQ(m.mArchive.FindNext("*.txt"), "c.txt");
    EXPECT_EQ(m.mArchive.FindNext("*.txt"), "");
}

// An enumeration gives every copy of a name, in table order, whatever patterns the calls in between ask
// for; re-read in the middle of a walk, the archive's new table goes on after the copy the walk was at.
TEST(CVArchiveRead, EnumerationGivesEveryCopyInOrder) {
    // The bytes read again outlive the archive, which keeps its file.
    std::string again = RawPlainArchive(
        9, {}, {{"a.txt", 0, 1}, {"a.txt", 1, 1}, {"a.txt", 2, 1}, {"a.txt", 3, 1}, {"e.txt", 4, 1}},
        "abcde");
    const std::vector<RawEntry> entries = {{"a.txt", 0, 1}, {"d.lua", 1, 1}, {"c.txt", 2, 1},
                                           {"a.txt", 3, 1}, {"b.lua", 4, 1}, {"c.txt", 5, 1},
                                           {"a.txt", 6, 1}, {"d.lua", 7, 1}};
    MemoryArchive m(RawPlainArchive(9, {}, entries, "abcdefgh"));
    ASSERT_TRUE(m.mbRead);
    CVArchive& archive = m.mArchive;
    std::vector<std::string> texts;
    for (String name = archive.FindFirst("*.txt"); !name.empty(); name = archive.FindNext("*.txt"))
        texts.push_back(name.StdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"a.txt", "a.txt", "a.txt", "c.txt", "c.txt"}));

    struct Step {
        const char* mPattern;
        const char* mExpected;
    };
    const Step steps[] = {{"*", "a.txt"},     {"*.lua", "b.lua"}, {"*.txt", "c.txt"}, {"*", "c.txt"},
                          {"*.lua", "d.lua"}, {"*", "d.lua"},     {"*", ""}};
    EXPECT_EQ(archive.FindFirst("*"), "a.txt");
    EXPECT_EQ(archive.FindNext("*"), "a.txt");
    for (const Step& step : steps)
        EXPECT_EQ(archive.FindNext(step.mPattern), step.mExpected) << step.mPattern;

    EXPECT_EQ(archive.FindFirst("*"), "a.txt");
    EXPECT_EQ(archive.FindNext("*"), "a.txt");
    FileInterface_MemBuffer* const file = new FileInterface_MemBuffer;
    file->SetBuffer(again.data(), static_cast<int32_t>(again.size()), 0, false);
    file->SetName("memory.cvarch");
    ASSERT_TRUE(archive.ReadHeader(file));
    EXPECT_EQ(archive.FindNext("*"), "a.txt");
    EXPECT_EQ(archive.FindNext("*"), "a.txt");
    EXPECT_EQ(archive.FindNext("*"), "e.txt");
    EXPECT_EQ(archive.FindNext("*"), "");
}

// Copies of one name resolve by the archive's read position: the copy nearest it wins, the first on
// a tie.
TEST(CVArchiveRead, DuplicatesByReadPosition) {
    std::string data(6000, '.');
    data.replace(100, 5, "first");
    data.replace(5000, 6, "second");
    MemoryArchive m(RawPlainArchive(9, {}, {{"dup.txt", 100, 5}, {"dup.txt", 5000, 6}}, data));
    ASSERT_TRUE(m.mbRead);
    const int32_t start = m.mArchive.GetDataStart();
    struct Case {
        int32_t position;
        const char* expected;
    };
    const Case cases[] = {{4000, "second"}, {2550, "first"}, {0, "first"}, {5000, "second"}};
    for (const Case& c : cases) {
        m.mArchive.Seek(start + c.position, 0);
        EXPECT_EQ(ReadEntry(m.mArchive, "dup.txt"), c.expected) << c.position;
    }
}

// Archives and zip files of a folder mount among its children in the order of their names, whatever
// their kind: b.zip and a.cvarch give a.cvarch, b.zip; a.zip and b.cvarch give a.zip, b.cvarch. Names
// resolve through both kinds.
TEST(CVArchiveRead, MountOrderWithZipFiles) {
    const FileSys_Directory::MountKind kinds[] = {CVArchive::GetMountKind(), DirectoryZip::kMountKind};
    struct Case {
        const char* archive;
        const char* zip;
        std::vector<std::string> children;
    };
    const Case cases[] = {{"a.cvarch", "b.zip", {"a.cvarch", "b.zip"}},
                          {"b.cvarch", "a.zip", {"a.zip", "b.cvarch"}}};
    for (const Case& c : cases) {
        ArchiveWorld world;
        FileSys_Directory::SetMountKinds(kinds, 2);
        ASSERT_TRUE(world.Build(c.archive, {{"in_archive.txt", "A"}}, {}));
        ASSERT_TRUE(WriteZipFile(world.GamePath() + c.zip, {{"in_zip.txt", "Z", true, ""}}));
        world.Game()->MountArchives();
        std::vector<std::string> children;
        for (int i = 0; i < world.Game()->GetChildCount(); ++i) {
            String path = world.Game()->GetChild(i)->GetPath();
            path.pop_back(); // the trailing separator
            children.push_back(pathname::FileName(path).StdString());
        }
        EXPECT_EQ(children, c.children);
        EXPECT_EQ(ReadThrough(world.Fs(), "IN_ARCHIVE.txt"), "A");
        EXPECT_EQ(ReadThrough(world.Fs(), "in_zip.txt"), "Z");
    }
}

// A global archive named "global" + suffix is the fallback of every later archive whose file name holds
// the suffix: its names are found, opened and listed through them. An archive opened before the global
// ones gets none.
TEST(CVArchiveRead, GlobalFallbacks) {
    ArchiveWorld world;
    ASSERT_TRUE(world.Build("levelfoo.cvarch", {{"level.txt", "L"}}, {}));
    ASSERT_TRUE(world.Build("level.cvarch", {{"plain.txt", "P"}}, {}));
    ASSERT_TRUE(world.Build("globalfoo.cvarch", {{"shared.txt", "S"}, {"level.txt", "G"}}, {}));
    std::filesystem::create_directories(world.RootPath() + "global");
    std::filesystem::rename(world.GamePath() + "globalfoo.cvarch",
                            world.RootPath() + "global/globalfoo.cvarch");

    CVArchive early;
    early.Open(world.ArchivePath("levelfoo.cvarch"));
    FileSys_Directory* globals = CVArchive::MountGlobalArchives(String(world.RootPath()));
    ASSERT_NE(globals, nullptr);
    CVArchive foo, plain;
    foo.Open(world.ArchivePath("levelfoo.cvarch"));
    plain.Open(world.ArchivePath("level.cvarch"));
    ASSERT_NE(foo.GetFallback(), nullptr);
    EXPECT_TRUE(foo.GetFallback()->IsGlobal());
    EXPECT_EQ(plain.GetFallback(), nullptr);
    EXPECT_EQ(early.GetFallback(), nullptr);

    EXPECT_EQ(ReadEntry(foo, "shared.txt"), "S");
    EXPECT_EQ(ReadEntry(foo, "level.txt"), "L"); // its own copy first
    EXPECT_EQ(ReadEntry(plain, "shared.txt"), "<none>");
    EXPECT_EQ(foo.FindDirectoryOfFile("shared.txt"), &foo);
    std::vector<std::string> listed;
    for (String n = foo.FindFirst("*.txt"); !n.empty(); n = foo.FindNext("*.txt"))
        listed.push_back(n.StdString());
    EXPECT_EQ(listed, (std::vector<std::string>{"level.txt", "level.txt", "shared.txt"}));
    // A fallback chain never loops.
    EXPECT_FALSE(foo.GetFallback()->SetFallback(&foo));

    CVArchive::DestroyGlobalArchives();
    EXPECT_EQ(foo.GetFallback(), nullptr);
    EXPECT_EQ(ReadEntry(foo, "shared.txt"), "<none>");
    delete globals;
}

// An archive opened again on a file that is not there holds nothing of the file it read before: no
// entries, no folders and no fallback answer through it.
TEST(CVArchiveRead, ReopenedOnMissingFileHoldsNothing) {
    ArchiveWorld world;
    ASSERT_TRUE(world.Build("levelfoo.cvarch", {{"level.txt", "L"}}, {}));
    ASSERT_TRUE(world.Build("globalfoo.cvarch", {{"shared.txt", "S"}}, {}));
    std::filesystem::create_directories(world.RootPath() + "global");
    std::filesystem::rename(world.GamePath() + "globalfoo.cvarch",
                            world.RootPath() + "global/globalfoo.cvarch");
    FileSys_Directory* globals = CVArchive::MountGlobalArchives(String(world.RootPath()));
    ASSERT_NE(globals, nullptr);
    CVArchive foo;
    foo.Open(world.ArchivePath("levelfoo.cvarch"));
    const String folder = String(Lower(world.GamePath() + "sub"));
    ASSERT_EQ(foo.GetDirectoryByName(folder), &foo);
    ASSERT_EQ(foo.FindDirectoryOfFile("shared.txt"), &foo);

    foo.Open(world.ArchivePath("gonefoo.cvarch"));
    EXPECT_EQ(foo.GetEntryCount(), 0);
    EXPECT_EQ(foo.GetFallback(), nullptr);
    EXPECT_EQ(foo.GetDirectoryByName(folder), nullptr);
    EXPECT_EQ(foo.FindDirectoryOfFile("level.txt"), nullptr);
    EXPECT_EQ(foo.FindDirectoryOfFile("shared.txt"), nullptr);
    EXPECT_EQ(ReadEntry(foo, "shared.txt"), "<none>");
    EXPECT_TRUE(foo.FindFirst("*").empty());
    CVArchive::DestroyGlobalArchives();
    delete globals;
}

// The access log lists every name opened, one a line, in location slot 4.
TEST(CVArchiveRead, AccessLog) {
    ArchiveWorld world;
    ASSERT_TRUE(world.Build("logged.cvarch", {{"one.txt", "1"}, {"two.txt", "2"}}, {}));
    CVArchive archive;
    archive.Open(world.ArchivePath("logged.cvarch"));
    ASSERT_TRUE(archive.StartAccessLog());
    ReadEntry(archive, "Two.txt");
    ReadEntry(archive, "one.txt");
    ReadEntry(archive, "none.txt");
    archive.StopAccessLog();
    EXPECT_EQ(world.ReadDisk("global/logged_1.txt"), "Two.txt\none.txt\n");
}

// A chunked archive may record the stored size of its chunks where the size of its uncompressed data
// belongs: its entries still read, and a rewrite keeps all of its data.
TEST(CVArchiveRead, ChunkedDataSizeOfEitherKind) {
    ArchiveWorld world;
    ArchiveOptions options;
    options.mbChunked = true;
    const std::string text = TextLike(200000, 5), tail = TextLike(1000, 6);
    ASSERT_TRUE(world.Build("either.cvarch", {{"text.txt", text}, {"tail.txt", tail}}, options));
    std::string bytes = world.ReadDisk("game/either.cvarch");
    uint8_t* header = reinterpret_cast<uint8_t*>(bytes.data());
    const uint32_t chunks = LoadLE32(header + 16);
    uint32_t stored = 0;
    for (uint32_t i = 0; i < chunks; ++i)
        stored += LoadLE32(header + 20 + 4 * i);
    ASSERT_LT(stored, 201000u);
    StoreLE32(header + 20 + 4 * chunks, stored);
    world.WriteDisk("game/either.cvarch", bytes);

    CVArchive archive;
    archive.Open(world.ArchivePath("either.cvarch"));
    EXPECT_FALSE(archive.IsDamaged());
    EXPECT_EQ(archive.GetDataSize(), 201000u);
    EXPECT_EQ(ReadEntry(archive, "tail.txt"), tail);
    EXPECT_TRUE(archive.DeleteFile("text.txt"));
    CVArchive again;
    again.Open(world.ArchivePath("either.cvarch"));
    EXPECT_EQ(again.GetEntryCount(), 1);
    EXPECT_EQ(ReadEntry(again, "tail.txt"), tail);
}
