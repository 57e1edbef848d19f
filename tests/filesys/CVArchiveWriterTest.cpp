// Rewriting archives: adding, replacing and deleting entries (plain and chunked), committing written
// files, the user archive's padding, chunk storage, table encipherment, and the safety of every rewrite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "filesys/ArchiveBlockCipher.h"
#include "filesys/CVArchive.h"
#include "filesys/CVArchive_File.h"
#include "filesys/FileMemory.h"
#include "filesys/MemoryFiles.h"
#include "filesys/ZlibRaw.h"
#include "foundation/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/CriticalSection.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Map.h"
#include "tests/filesys/ArchiveTestSupport.h"
#include "tests/filesys/FakeDirectory.h"

using namespace cvtest;

namespace {

using Contents = std::map<std::string, std::string>;

Contents ReadAllEntries(CVArchive& archive) {
    Contents out;
    for (String name = archive.FindFirst("*"); !name.empty(); name = archive.FindNext("*"))
        out[name.StdString()] = ReadEntry(archive, name);
    return out;
}

Contents FromDisk(ArchiveWorld& world, const std::string& fileName) {
    CVArchive archive;
    archive.Open(world.ArchivePath(fileName));
    EXPECT_FALSE(archive.IsDamaged());
    return ReadAllEntries(archive);
}

uint32_t OffsetOf(CVArchive& archive, const String& name) {
    FileInterface* file = archive.OpenFile(name, eFileRead);
    if (!file)
        return UINT32_MAX;
    const uint32_t offset =
        static_cast<uint32_t>(static_cast<CVArchive_File*>(file)->GetStart() - archive.GetDataStart());
    archive.CloseFile(file);
    return offset;
}

// Files a rewrite leaves behind in the game or global folder besides the expected ones.
std::vector<std::string> Leftovers(ArchiveWorld& world, const std::vector<std::string>& expected) {
    std::vector<std::string> left;
    for (const std::string folder : {"game", "global"})
        for (const std::string& name : world.List(folder))
            if (name.find(".temp") != std::string::npos || name.find(".data") != std::string::npos ||
                name.find(".new") != std::string::npos)
                if (std::find(expected.begin(), expected.end(), name) == expected.end())
                    left.push_back(folder + "/" + name);
    return left;
}

} // namespace

// A new file goes after the old data area and leaves the other offsets alone; a replacement of 100
// bytes by 150 moves every later entry by 50 and grows the data area by 50. Plain and chunked, the
// contents read back exactly, from the rewritten archive and from its file.
TEST(CVArchiveWriter, AddAndReplace) {
    ArchiveJobs jobs;
    for (const bool chunked : {false, true}) {
        ArchiveWorld world;
        ArchiveOptions options;
        options.mbChunked = chunked;
        options.mbEncrypted = chunked;
        const std::string a = TextLike(1000, 1), b = TextLike(100, 2), c = Noise(500, 3);
        ASSERT_TRUE(world.Build("w.cvarch", {{"a.txt", a}, {"b.txt", b}, {"c.txt", c}}, options));
        CVArchive archive;
        archive.Open(world.ArchivePath("w.cvarch"));
        ASSERT_EQ(OffsetOf(archive, "b.txt"), 1000u);
        ASSERT_EQ(archive.GetDataSize(), 1600u);

        const std::string added = TextLike(777, 4);
        world.WriteDisk("global/source.bin", added);
        FileNameMap files;
        files[String(world.GlobalPath() + "source.bin")] = "Sub\\New.TXT";
        ASSERT_TRUE(archive.AddFiles(files));
        EXPECT_EQ(OffsetOf(archive, "new.txt"), 1600u);
        EXPECT_EQ(OffsetOf(archive, "c.txt"), 1100u);
        EXPECT_EQ(archive.GetEntryCount(), 4);
        std::vector<std::string> order;
        for (String n = archive.FindFirst("*"); !n.empty(); n = archive.FindNext("*"))
            order.push_back(n.StdString());
        EXPECT_EQ(order, (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "new.txt"}));

        const std::string longer = TextLike(150, 5);
        world.WriteDisk("global/longer.txt", longer);
        files.clear();
        files[String(world.GlobalPath() + "longer.txt")] = "B.txt";
        ASSERT_TRUE(archive.AddFiles(files));
        EXPECT_EQ(OffsetOf(archive, "b.txt"), 1000u);
        EXPECT_EQ(OffsetOf(archive, "c.txt"), 1150u);
        EXPECT_EQ(OffsetOf(archive, "new.txt"), 1650u);
        EXPECT_EQ(archive.GetDataSize(), 1600u + 777u + 50u);

        const Contents expected = {{"a.txt", a}, {"b.txt", longer}, {"c.txt", c}, {"new.txt", added}};
        EXPECT_EQ(ReadAllEntries(archive), expected);
        EXPECT_EQ(FromDisk(world, "w.cvarch"), expected);
        EXPECT_EQ(Leftovers(world, {}), std::vector<std::string>{});
    }
}

// Deleting moves later entries down by the deleted size; a name spelt otherwise than stored (entries
// are stored in lower case) deletes nothing.
TEST(CVArchiveWriter, Delete) {
    for (const bool chunked : {false, true}) {
        ArchiveWorld world;
        ArchiveOptions options;
        options.mbChunked = chunked;
        const std::string a = TextLike(300, 1), b = TextLike(200, 2), c = TextLike(100, 3);
        ASSERT_TRUE(world.Build("d.cvarch", {{"a.txt", a}, {"b.txt", b}, {"c.txt", c}}, options));
        const std::string before = world.ReadDisk("game/d.cvarch");
        CVArchive archive;
        archive.Open(world.ArchivePath("d.cvarch"));
        EXPECT_FALSE(archive.DeleteFile("B.TXT"));
        EXPECT_EQ(world.ReadDisk("game/d.cvarch"), before);
        ASSERT_TRUE(archive.DeleteFile("b.txt"));
        EXPECT_EQ(OffsetOf(archive, "c.txt"), 300u);
        EXPECT_EQ(archive.GetDataSize(), 400u);
        const Contents expected = {{"a.txt", a}, {"c.txt", c}};
        EXPECT_EQ(ReadAllEntries(archive), expected);
        EXPECT_EQ(FromDisk(world, "d.cvarch"), expected);
        EXPECT_EQ(Leftovers(world, {}), std::vector<std::string>{});
    }
}

// A file written into the archive is committed when it is closed through the file system; its
// temporary file goes away.
TEST(CVArchiveWriter, CommitWrittenFile) {
    ArchiveWorld world;
    ASSERT_TRUE(world.Build("save.cvarch", {{"old.txt", "old"}}, {}));
    CVArchive archive;
    archive.Open(world.ArchivePath("save.cvarch"));
    FileInterface* file = archive.OpenEntryForWriting("Slot1.SAVE");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("saved bytes", 11), 11);
    EXPECT_TRUE(world.Fs().CloseFile(file));
    EXPECT_EQ(ReadEntry(archive, "slot1.save"), "saved bytes");
    EXPECT_EQ(ReadEntry(archive, "old.txt"), "old");
    for (const std::string& name : world.List("global"))
        EXPECT_EQ(name.find("archive_entry_"), std::string::npos) << name;
    // The entry is named by the file part of the name: a part that climbs is refused.
    EXPECT_EQ(archive.OpenEntryForWriting("sub\\.."), nullptr);
}

// Adding to an archive whose file does not exist yet makes the file.
TEST(CVArchiveWriter, AddFilesMakesAMissingArchive) {
    for (const bool chunked : {false, true}) {
        ArchiveWorld world;
        CVArchive archive;
        archive.Open(world.ArchivePath("fresh.cvarch"));
        archive.SetMode(chunked ? CVArchive::kModeChunked : CVArchive::kModePlain);
        world.WriteDisk("global/first.txt", "first");
        FileNameMap files;
        files[String(world.GlobalPath() + "first.txt")] = "first.txt";
        ASSERT_TRUE(archive.AddFiles(files));
        EXPECT_EQ(FromDisk(world, "fresh.cvarch"), (Contents{{"first.txt", "first"}}));
    }
}

// "user.cvarch" is padded to exactly the user archive size; other names are not.
TEST(CVArchiveWriter, UserArchivePadding) {
    ArchiveWorld world;
    ASSERT_TRUE(world.Build("user.cvarch", {{"prefs.prop", "p"}}, {}));
    ASSERT_TRUE(world.Build("other.cvarch", {{"prefs.prop", "p"}}, {}));
    EXPECT_EQ(world.ReadDisk("game/user.cvarch").size(), size_t(CVArchive::kDefaultUserArchiveBytes));
    EXPECT_LT(world.ReadDisk("game/other.cvarch").size(), 1000u);
    CVArchive user;
    user.Open(world.ArchivePath("user.cvarch"));
    EXPECT_EQ(ReadEntry(user, "prefs.prop"), "p");
    CVArchive::CloseUserArchiveFiles();
    EXPECT_EQ(ReadEntry(user, "prefs.prop"), "<short>");
}

// The last chunk is stored whole (zero-padded) and enters the chunk table; a chunk that does not
// compress is stored raw, its stored size the chunk size.
TEST(CVArchiveWriter, ChunkStorage) {
    ArchiveWorld world;
    ArchiveOptions options;
    options.mbChunked = true;
    options.mChunkSizeKB = 1;
    const std::string data = Noise(1024, 1) + "0123456789";
    ASSERT_TRUE(world.Build("c.cvarch", {{"n.bin", data}}, options));
    const std::string disk = world.ReadDisk("game/c.cvarch");
    const uint8_t* header = reinterpret_cast<const uint8_t*>(disk.data());
    ASSERT_EQ(LoadLE32(header + 16), 2u); // chunk count
    EXPECT_EQ(LoadLE32(header + 20), 1024u);
    EXPECT_LT(LoadLE32(header + 24), 1024u);
    EXPECT_EQ(LoadLE32(header + 28), 1034u); // data size
    CVArchive archive;
    archive.Open(world.ArchivePath("c.cvarch"));
    EXPECT_EQ(ReadEntry(archive, "n.bin"), data);
}

// An enciphered table of 13 bytes has its first 8 bytes enciphered and its last 5 plain; the CRC is
// that of the plain table. Folders are written relative to the resource folder.
TEST(CVArchiveWriter, TableEncipherment) {
    std::string raw = RawPlainArchive(9, {"x"}, {}, "");
    FileInterface_MemBuffer* in = new FileInterface_MemBuffer;
    in->SetBuffer(raw.data(), static_cast<int32_t>(raw.size()), 0, false);
    CVArchive archive;
    ASSERT_TRUE(archive.ReadHeader(in));
    archive.SetEncrypted(true);
    FileMemory out;
    ASSERT_TRUE(archive.WriteHeader(&out));
    std::string bytes(static_cast<size_t>(out.GetSize()), '\0');
    out.CopyToBuffer(bytes.data());
    ASSERT_EQ(bytes.size(), 53u + 13u);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(LoadLE32(p + 49), 13u);
    const std::string plain = std::string("\x01\0\0\0\x01\0\0\0x\0\0\0\0", 13);
    EXPECT_EQ(LoadLE32(p + 45), CRC32(0, plain.data(), plain.size()));
    EXPECT_EQ(bytes.substr(53 + 8), plain.substr(8));
    EXPECT_NE(bytes.substr(53, 8), plain.substr(0, 8));
    std::string table = bytes.substr(53);
    ArchiveBlockCipher cipher;
    cipher.SetKey();
    cipher.Decrypt(reinterpret_cast<uint8_t*>(table.data()), 8);
    EXPECT_EQ(table, plain);

    ArchiveWorld world;
    ASSERT_TRUE(world.Build("f.cvarch", {{"t.txt", "t"}}, {}));
    const std::string disk = world.ReadDisk("game/f.cvarch");
    EXPECT_NE(disk.find("sub"), std::string::npos);
    EXPECT_EQ(disk.find(world.GamePath()), std::string::npos);
    CVArchive reread;
    reread.Open(world.ArchivePath("f.cvarch"));
    EXPECT_EQ(reread.GetDirectoryByName(String(world.GamePath() + "SUB")), &reread);
}

// A rewrite that fails leaves the archive as it was, in memory and on disk, and cleans up after itself;
// sources that cannot be honoured are refused before anything is written.
TEST(CVArchiveWriter, FailuresLeaveTheArchive) {
    ArchiveWorld world;
    ASSERT_TRUE(world.Build("keep.cvarch", {{"a.txt", "aaa"}, {"b.txt", "bb"}}, {}));
    const std::string before = world.ReadDisk("game/keep.cvarch");
    CVArchive archive;
    archive.Open(world.ArchivePath("keep.cvarch"));
    world.WriteDisk("global/one.txt", "1");
    const String one(world.GlobalPath() + "one.txt"), missing(world.GlobalPath() + "missing.txt");
    struct Case {
        std::vector<std::pair<String, String>> files;
        const char* why;
    };
    const Case cases[] = {
        {{{missing, "m.txt"}}, "missing source"},
        {{{one, "a.txt"}, {missing, "c.txt"}}, "missing source after a replacement"},
        {{{one, "x.txt"}, {String(world.GamePath() + "keep.cvarch"), "X.TXT"}}, "two sources for one entry"},
        {{{one, ".."}}, "a name that climbs"},
    };
    for (const Case& k : cases) {
        FileNameMap files;
        for (const auto& pair : k.files)
            files[pair.first] = pair.second;
        const Case& c = k;
        EXPECT_FALSE(archive.AddFiles(files)) << c.why;
        EXPECT_EQ(world.ReadDisk("game/keep.cvarch"), before) << c.why;
        EXPECT_EQ(ReadAllEntries(archive), (Contents{{"a.txt", "aaa"}, {"b.txt", "bb"}})) << c.why;
        EXPECT_FALSE(archive.IsDisabled()) << c.why;
        EXPECT_EQ(Leftovers(world, {}), std::vector<std::string>{}) << c.why;
    }
    // A damaged archive is never rewritten (its file stays for whoever can mend it).
    world.WriteDisk("game/bad.cvarch", before.substr(0, 30));
    CVArchive bad;
    bad.Open(world.ArchivePath("bad.cvarch"));
    ASSERT_TRUE(bad.IsDamaged());
    FileNameMap files;
    files[one] = "one.txt";
    EXPECT_FALSE(bad.AddFiles(files));
    EXPECT_EQ(world.ReadDisk("game/bad.cvarch"), before.substr(0, 30));
}

namespace {
std::atomic<int> gStopAt{-1};
bool StopAtStep(CVArchive::WriterStep step) {
    return static_cast<int>(step) != gStopAt.load();
}
} // namespace

// A writer stopped after any step, as by the death of the process, leaves an archive that reads whole
// and equals either the old one or the new one.
TEST(CVArchiveWriter, StoppedRewritesLeaveOldOrNew) {
    const Contents old = {{"a.txt", TextLike(5000, 1)}, {"b.txt", "bb"}};
    struct Operation {
        const char* name;
        bool chunked;
        Contents after;
    };
    Contents added = old;
    added["c.txt"] = "ccc";
    Contents deleted = old;
    deleted.erase("b.txt");
    const Operation operations[] = {{"add", false, added},      {"add", true, added},
                                    {"delete", true, deleted},  {"build", false, added},
                                    {"recompress", false, old}, {"commit", false, added}};
    for (const Operation& op : operations) {
        for (int step = CVArchive::eWriterDataAreaWritten; step <= CVArchive::eWriterArchiveReplaced;
             ++step) {
            ArchiveWorld world;
            ArchiveOptions options;
            options.mbChunked = op.chunked;
            ASSERT_TRUE(world.Build("k.cvarch", {{"a.txt", old.at("a.txt")}, {"b.txt", "bb"}}, options));
            world.WriteDisk("global/c.txt", "ccc");
            const std::string what = std::string(op.name) + " step " + std::to_string(step);
            {
                CVArchive archive;
                archive.Open(world.ArchivePath("k.cvarch"));
                gStopAt = step;
                CVArchive::SetWriterStepHook(&StopAtStep);
                bool result = true;
                const std::string op_name = op.name;
                if (op_name == "add") {
                    FileNameMap files;
                    files[String(world.GlobalPath() + "c.txt")] = "c.txt";
                    result = archive.AddFiles(files);
                } else if (op_name == "delete") {
                    result = archive.DeleteFile("b.txt");
                } else if (op_name == "build") {
                    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
                        if (std::string(name) != "c.txt")
                            world.WriteDisk(std::string("global/") + name, old.at(name));
                        archive.QueueFile(String(world.GlobalPath() + name), String(world.GamePath() + "sub"),
                                          false);
                    }
                    result = archive.Build(nullptr, nullptr) == CVArchive::eBuildDone;
                } else if (op_name == "recompress") {
                    result = archive.Recompress(nullptr, nullptr) == CVArchive::eBuildDone;
                } else {
                    FileInterface* file = archive.OpenEntryForWriting("c.txt");
                    ASSERT_NE(file, nullptr);
                    file->Write("ccc", 3);
                    result = world.Fs().CloseFile(file);
                }
                CVArchive::SetWriterStepHook(nullptr);
                EXPECT_FALSE(result) << what;
            }
            const Contents now = FromDisk(world, "k.cvarch");
            const Contents& expected = step == CVArchive::eWriterArchiveReplaced ? op.after : old;
            EXPECT_EQ(now, expected) << what;
        }
    }
}

namespace {
std::string gHideFrom, gHideTo;
// Moves the new archive file out of the way right after it replaced the old one, so it cannot be
// reopened.
bool HideReplacedFile(CVArchive::WriterStep step) {
    if (step == CVArchive::eWriterArchiveReplaced)
        std::filesystem::rename(gHideFrom, gHideTo);
    return true;
}
} // namespace

// A rewrite whose new file replaced the old one but cannot be reopened fails, and the archive keeps
// no entry of its old table: those places are not where the new file has its bytes. It answers for
// nothing and refuses further rewrites until opened again; the file on disk holds the new contents.
TEST(CVArchiveWriter, ReplacedFileThatCannotBeReopened) {
    const Contents old = {{"a.txt", TextLike(5000, 1)}, {"b.txt", "bb"}};
    Contents added = old;
    added["c.txt"] = "ccc";
    Contents deleted = old;
    deleted.erase("b.txt");
    struct Case {
        const char* name;
        bool chunked;
        Contents after;
    };
    const Case cases[] = {{"add", false, added},
                          {"delete", true, deleted},
                          {"build", false, added},
                          {"recompress", false, old}};
    for (const Case& c : cases) {
        ArchiveWorld world;
        ArchiveOptions options;
        options.mbChunked = c.chunked;
        ASSERT_TRUE(world.Build("k.cvarch", {{"a.txt", old.at("a.txt")}, {"b.txt", "bb"}}, options));
        world.WriteDisk("global/c.txt", "ccc");
        gHideFrom = world.GamePath() + "k.cvarch";
        gHideTo = world.GamePath() + "k.hidden";
        CVArchive archive;
        archive.Open(world.ArchivePath("k.cvarch"));
        CVArchive::SetWriterStepHook(&HideReplacedFile);
        FileNameMap files;
        files[String(world.GlobalPath() + "c.txt")] = "c.txt";
        const std::string op = c.name;
        bool result = true;
        if (op == "add")
            result = archive.AddFiles(files);
        else if (op == "delete")
            result = archive.DeleteFile("b.txt");
        else if (op == "build") {
            for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
                if (std::string(name) != "c.txt")
                    world.WriteDisk(std::string("global/") + name, old.at(name));
                archive.QueueFile(String(world.GlobalPath() + name), String(world.GamePath() + "sub"), false);
            }
            result = archive.Build(nullptr, nullptr) == CVArchive::eBuildDone;
        } else
            result = archive.Recompress(nullptr, nullptr) == CVArchive::eBuildDone;
        CVArchive::SetWriterStepHook(nullptr);
        EXPECT_FALSE(result) << op;
        EXPECT_EQ(ReadAllEntries(archive), Contents()) << op;
        EXPECT_TRUE(archive.IsDamaged()) << op;
        std::filesystem::rename(gHideTo, gHideFrom);
        const std::string onDisk = world.ReadDisk("game/k.cvarch");
        EXPECT_FALSE(archive.AddFiles(files)) << op;
        EXPECT_EQ(world.ReadDisk("game/k.cvarch"), onDisk) << op;
        EXPECT_EQ(FromDisk(world, "k.cvarch"), c.after) << op;
        archive.Open(world.ArchivePath("k.cvarch"));
        EXPECT_EQ(ReadAllEntries(archive), c.after) << op;
    }
}

// Replacing an empty entry that shares its offset with the next entry (as an empty file queued before
// another gets) moves that next entry past the new bytes instead of pointing it at them.
TEST(CVArchiveWriter, ReplaceAnEmptyEntry) {
    for (const bool chunked : {false, true}) {
        ArchiveWorld world;
        ArchiveOptions options;
        options.mbChunked = chunked;
        ASSERT_TRUE(
            world.Build("e.cvarch", {{"a.txt", "AAA"}, {"empty.dat", ""}, {"b.txt", "BBBB"}}, options));
        CVArchive archive;
        archive.Open(world.ArchivePath("e.cvarch"));
        ASSERT_EQ(OffsetOf(archive, "empty.dat"), OffsetOf(archive, "b.txt"));
        world.WriteDisk("global/filled.dat", "NEW");
        FileNameMap files;
        files[String(world.GlobalPath() + "filled.dat")] = "empty.dat";
        ASSERT_TRUE(archive.AddFiles(files));
        const Contents expected = {{"a.txt", "AAA"}, {"b.txt", "BBBB"}, {"empty.dat", "NEW"}};
        EXPECT_EQ(ReadAllEntries(archive), expected) << chunked;
        EXPECT_EQ(FromDisk(world, "e.cvarch"), expected) << chunked;
    }
}

// Entries that share bytes cannot be rewritten without corrupting one of them: the rewrite is refused
// and the archive stays as it was. Aliases share all their bytes; an entry inside another shares part;
// an empty entry inside another shares none, but bytes put in its place would split the other one
// ("whole.txt" would read "ABCNEW"), whether added by name or written into the archive.
TEST(CVArchiveWriter, SharedBytesRefused) {
    ArchiveWorld world;
    const std::string raw = RawPlainArchive(9, {},
                                            {{"one.txt", 0, 4},
                                             {"alias.txt", 0, 4},
                                             {"part.txt", 2, 2},
                                             {"whole.txt", 4, 6},
                                             {"inner.dat", 7, 0},
                                             {"two.txt", 10, 2}},
                                            "ABCDABCDEFgh");
    world.WriteDisk("game/shared.cvarch", raw);
    world.WriteDisk("global/longer.txt", "longer");
    world.WriteDisk("global/new.txt", "NEW");
    const Contents before = {{"alias.txt", "ABCD"}, {"inner.dat", ""}, {"one.txt", "ABCD"},
                             {"part.txt", "CD"},    {"two.txt", "gh"}, {"whole.txt", "ABCDEF"}};
    CVArchive archive;
    archive.Open(world.ArchivePath("shared.cvarch"));
    ASSERT_EQ(ReadAllEntries(archive), before);

    EXPECT_FALSE(archive.DeleteFile("one.txt"));
    EXPECT_FALSE(archive.DeleteFile("part.txt"));
    struct Case {
        const char* source;
        const char* entry;
    };
    const Case cases[] = {{"longer.txt", "alias.txt"}, {"longer.txt", "part.txt"}, {"new.txt", "inner.dat"}};
    for (const Case& c : cases) {
        FileNameMap files;
        files[String(world.GlobalPath() + c.source)] = c.entry;
        EXPECT_FALSE(archive.AddFiles(files)) << c.entry;
        EXPECT_EQ(world.ReadDisk("game/shared.cvarch"), raw) << c.entry;
        EXPECT_EQ(ReadAllEntries(archive), before) << c.entry;
    }
    FileInterface* written = archive.OpenEntryForWriting("inner.dat");
    ASSERT_NE(written, nullptr);
    written->Write("NEW", 3);
    EXPECT_FALSE(world.Fs().CloseFile(written));
    EXPECT_EQ(world.ReadDisk("game/shared.cvarch"), raw);
    EXPECT_EQ(ReadAllEntries(archive), before);
}

// An empty entry where another entry ends, or an empty one deleted from inside another, moves no byte
// of its neighbours: those rewrites go ahead.
TEST(CVArchiveWriter, EmptyEntryBesideAnotherRewritten) {
    ArchiveWorld world;
    world.WriteDisk(
        "game/edge.cvarch",
        RawPlainArchive(9, {},
                        {{"whole.txt", 0, 6}, {"inner.dat", 3, 0}, {"end.dat", 6, 0}, {"two.txt", 6, 2}},
                        "ABCDEFgh"));
    world.WriteDisk("global/new.txt", "NEW");
    CVArchive archive;
    archive.Open(world.ArchivePath("edge.cvarch"));
    FileNameMap files;
    files[String(world.GlobalPath() + "new.txt")] = "end.dat";
    ASSERT_TRUE(archive.AddFiles(files));
    ASSERT_TRUE(archive.DeleteFile("inner.dat"));
    const Contents expected = {{"end.dat", "NEW"}, {"two.txt", "gh"}, {"whole.txt", "ABCDEF"}};
    EXPECT_EQ(ReadAllEntries(archive), expected);
    EXPECT_EQ(FromDisk(world, "edge.cvarch"), expected);
}

// A version-0 archive (a bare empty table) rebuilt as a chunked one is written with a header that
// records its chunks, so it reads back whole.
TEST(CVArchiveWriter, VersionZeroBuiltChunked) {
    ArchiveWorld world;
    world.WriteDisk("game/zero.cvarch", std::string(4, '\0'));
    const std::string text = TextLike(100000, 3);
    world.WriteDisk("global/text.txt", text);
    CVArchive archive;
    archive.Open(world.ArchivePath("zero.cvarch"));
    ASSERT_EQ(archive.GetVersion(), 0);
    archive.SetMode(CVArchive::kModeChunked);
    ASSERT_TRUE(
        archive.QueueFile(String(world.GlobalPath() + "text.txt"), String(world.GamePath() + "sub"), false));
    ASSERT_EQ(archive.Build(nullptr, nullptr), CVArchive::eBuildDone);
    EXPECT_EQ(ReadEntry(archive, "text.txt"), text);
    CVArchive again;
    again.Open(world.ArchivePath("zero.cvarch"));
    EXPECT_FALSE(again.IsDamaged());
    EXPECT_EQ(again.GetMode(), CVArchive::kModeChunked);
    EXPECT_EQ(ReadEntry(again, "text.txt"), text);
}

// An archive file that exists but could not be read when the archive opened (here: no memory to hold an
// archive kept in memory) is never replaced by a rewrite that knows none of its entries.
TEST(CVArchiveWriter, UnreadArchiveNotReplaced) {
    ArchiveWorld world;
    const std::string big = Noise(300000, 4);
    ASSERT_TRUE(world.Build("dataMEM.cvarch", {{"big.bin", big}}, {}));
    const std::string before = world.ReadDisk("game/dataMEM.cvarch");
    CVArchive archive;
    GlobalHeap::SetRefusalThresholdForTest(100000);
    archive.Open(world.ArchivePath("dataMEM.cvarch"));
    GlobalHeap::SetRefusalThresholdForTest(0);
    EXPECT_EQ(archive.GetEntryCount(), 0);
    EXPECT_TRUE(archive.IsDamaged());
    world.WriteDisk("global/small.txt", "small");
    FileNameMap files;
    files[String(world.GlobalPath() + "small.txt")] = "small.txt";
    EXPECT_FALSE(archive.AddFiles(files));
    EXPECT_EQ(world.ReadDisk("game/dataMEM.cvarch"), before);
}

namespace {

// Two archives rewritten at once: the second starts while the first waits with its data area in the
// shared temporary file.
struct ConcurrentRewrite {
    ArchiveWorld* mpWorld = nullptr;
    CVArchive* mpSecond = nullptr;
    std::atomic<bool> mbTriggered{false};
    std::atomic<bool> mbSecondDone{false};
    std::atomic<bool> mbSecondResult{false};
    std::thread mThread;
};
ConcurrentRewrite* gpConcurrent = nullptr;

bool StartSecondRewrite(CVArchive::WriterStep step) {
    ConcurrentRewrite& c = *gpConcurrent;
    if (step != CVArchive::eWriterDataAreaWritten || c.mbTriggered.exchange(true))
        return true;
    c.mThread = std::thread([&c] {
        FileNameMap files;
        files[String(c.mpWorld->GlobalPath() + "second.txt")] = "second.txt";
        c.mbSecondResult = c.mpSecond->AddFiles(files);
        c.mbSecondDone = true;
    });
    // Long enough for the second rewrite to run whole if nothing holds it back.
    for (int i = 0; i < 100 && !c.mbSecondDone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

} // namespace

// Rewrites of two archives at once share the temporary files of location slot 4: they take turns, and
// each archive gets exactly its own entries.
TEST(CVArchiveWriter, TwoArchivesRewrittenAtOnce) {
    ArchiveWorld world;
    const std::string one = TextLike(200000, 1), two = TextLike(150000, 2);
    ASSERT_TRUE(world.Build("one.cvarch", {{"one.txt", one}}, {}));
    ASSERT_TRUE(world.Build("two.cvarch", {{"two.txt", two}}, {}));
    world.WriteDisk("global/first.txt", "first");
    world.WriteDisk("global/second.txt", "second");
    CVArchive first, second;
    first.Open(world.ArchivePath("one.cvarch"));
    second.Open(world.ArchivePath("two.cvarch"));
    ConcurrentRewrite c;
    c.mpWorld = &world;
    c.mpSecond = &second;
    gpConcurrent = &c;
    CVArchive::SetWriterStepHook(&StartSecondRewrite);
    FileNameMap files;
    files[String(world.GlobalPath() + "first.txt")] = "first.txt";
    const bool firstResult = first.AddFiles(files);
    if (c.mThread.joinable())
        c.mThread.join();
    CVArchive::SetWriterStepHook(nullptr);
    gpConcurrent = nullptr;
    EXPECT_TRUE(c.mbTriggered);
    EXPECT_TRUE(firstResult);
    EXPECT_TRUE(c.mbSecondResult);
    EXPECT_EQ(FromDisk(world, "one.cvarch"), (Contents{{"first.txt", "first"}, {"one.txt", one}}));
    EXPECT_EQ(FromDisk(world, "two.cvarch"), (Contents{{"second.txt", "second"}, {"two.txt", two}}));
}

namespace {

// Little-endian fields of a byte string, read by hand as the file format lays them out.
struct ByHand {
    const std::string& mBytes;
    size_t mAt = 0;
    uint32_t U32() {
        const uint32_t v = LoadLE32(reinterpret_cast<const uint8_t*>(mBytes.data()) + mAt);
        mAt += 4;
        return v;
    }
    std::string Take(size_t n) {
        const std::string s = mBytes.substr(mAt, n);
        mAt += n;
        return s;
    }
};

std::string Deciphered(std::string bytes) {
    ArchiveBlockCipher cipher;
    cipher.SetKey();
    cipher.Decrypt(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size() / 8 * 8);
    return bytes;
}

std::string Inflated(const std::string& packed, size_t size) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(InflateRaw(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), size, out));
    return std::string(out.begin(), out.end());
}

} // namespace

// A chunked, enciphered archive with a Huffman table, as the writer makes it, decoded field by field
// without the reader: the header in its order, the table inflated then deciphered then checked against
// its CRC, and every chunk deciphered then inflated (or taken raw), gives back each entry's bytes.
TEST(CVArchiveWriter, LayoutReadByHand) {
    ArchiveWorld world;
    ArchiveOptions options;
    options.mbChunked = true;
    options.mbEncrypted = true;
    options.mbHuffman = true;
    options.mChunkSizeKB = 2;
    const ArchiveFiles files = {{"text.txt", TextLike(7000, 1)}, {"noise.bin", Noise(3000, 2)}};
    ASSERT_TRUE(world.Build("hand.cvarch", files, options));
    const std::string disk = world.ReadDisk("game/hand.cvarch");
    ByHand h{disk};
    EXPECT_EQ(h.U32(), 9u); // version
    EXPECT_EQ(h.U32(), 1u); // encrypted
    EXPECT_EQ(h.U32(), 2u); // kept value
    EXPECT_EQ(h.U32(), 2u); // mode: chunked
    const uint32_t chunks = h.U32();
    std::vector<uint32_t> stored;
    for (uint32_t i = 0; i < chunks; ++i)
        stored.push_back(h.U32());
    EXPECT_EQ(h.U32(), 10000u);   // data size
    EXPECT_EQ(h.U32(), 0u);       // zero field
    EXPECT_EQ(h.U32(), 0u);       // kept value
    EXPECT_EQ(h.U32(), 0u);       // no debug strings
    EXPECT_EQ(h.U32(), 0u);       // no member blocks
    EXPECT_EQ(h.U32(), 2u);       // chunk size in KiB
    EXPECT_EQ(h.Take(1), "\x01"); // has a Huffman table
    const uint32_t symbols = h.U32();
    EXPECT_EQ(symbols, 5u);
    h.Take(12 * symbols); // {8-byte symbol, u32 count} each
    const uint32_t crc = h.U32();
    const uint32_t tableSize = h.U32();
    const uint32_t packedSize = h.U32();
    const std::string table = Deciphered(Inflated(h.Take(packedSize), tableSize));
    EXPECT_EQ(CRC32(0, table.data(), table.size()), crc);
    const size_t dataStart = h.mAt;

    std::string area;
    size_t at = dataStart;
    for (const uint32_t size : stored) {
        const std::string chunk = Deciphered(disk.substr(at, size));
        area += size >= 2048 ? chunk.substr(0, 2048) : Inflated(chunk, 2048);
        at += size;
    }
    EXPECT_EQ(at, disk.size());

    ByHand t{table};
    EXPECT_EQ(t.U32(), 1u); // one folder
    EXPECT_EQ(t.Take(t.U32()), "sub");
    ASSERT_EQ(t.U32(), 2u); // two entries, in name order
    for (const char* name : {"noise.bin", "text.txt"}) {
        EXPECT_EQ(t.Take(t.U32()), name);
        EXPECT_EQ(t.U32(), 0u);
        const uint32_t offset = t.U32(), size = t.U32();
        const auto& source =
            *std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == name; });
        EXPECT_EQ(area.substr(offset, size), source.second) << name;
    }
}

namespace {

// A folder whose files, as they are opened, check from another thread whether the archive's lock is
// free: opening a source may take the file system's main lock (zip entries open through the file
// system), which comes before an archive's.
class LockProbeDirectory : public FakeDirectory {
public:
    LockProbeDirectory(const String& path, CVArchive& archive) : FakeDirectory(path), mArchive(archive) {}
    FileInterface* OpenFile(const String& name, int mode) override {
        std::thread probe([this] {
            if (mArchive.GetLock().TryEnter())
                mArchive.GetLock().Leave();
            else
                mbOpenedUnderLock = true;
        });
        probe.join();
        return FakeDirectory::OpenFile(name, mode);
    }
    bool mbOpenedUnderLock = false;

private:
    CVArchive& mArchive;
};

} // namespace

// Sources of added entries are opened before the archive takes its lock.
TEST(CVArchiveWriter, SourcesOpenedBeforeTheLock) {
    ArchiveWorld world;
    ASSERT_TRUE(world.Build("probe.cvarch", {{"old.txt", "old"}}, {}));
    CVArchive archive;
    archive.Open(world.ArchivePath("probe.cvarch"));
    LockProbeDirectory* probe = new LockProbeDirectory("probe\\", archive);
    probe->Add("src.txt", "source");
    world.Fs().AddDirectory(probe, false);
    FileNameMap files;
    files["probe\\src.txt"] = "src.txt";
    EXPECT_TRUE(archive.AddFiles(files));
    EXPECT_FALSE(probe->mbOpenedUnderLock);
    EXPECT_EQ(ReadEntry(archive, "src.txt"), "source");
    delete probe;
}

// The header choices of an opened archive apply to what is written next: the entries already there
// are still read, and carried into the new file, in the layout they were read in.
TEST(CVArchiveWriter, NewChoicesKeepTheOldEntries) {
    ArchiveJobs jobs;
    struct Case {
        const char* mpWhat;
        ArchiveOptions mOptions; // of the archive as built
        void (*mChange)(CVArchive&);
    };
    // Version 9, chunked or not, enciphered or not, chunk size in KiB.
    const auto built = [](bool chunked, bool encrypted, uint32_t chunkKB) {
        return ArchiveOptions{9, chunked, encrypted, false, chunkKB};
    };
    const Case cases[] = {
        {"larger chunks", built(true, false, 1), [](CVArchive& a) { a.SetChunkSizeKB(4); }},
        {"smaller chunks", built(true, true, 4), [](CVArchive& a) { a.SetChunkSizeKB(1); }},
        {"enciphered", built(true, false, 1), [](CVArchive& a) { a.SetEncrypted(true); }},
        {"no longer enciphered", built(true, true, 1), [](CVArchive& a) { a.SetEncrypted(false); }},
        {"plain", built(true, true, 1), [](CVArchive& a) { a.SetMode(CVArchive::kModePlain); }},
        {"chunked", built(false, false, 1), [](CVArchive& a) { a.SetMode(CVArchive::kModeChunked); }},
    };
    for (const Case& c : cases) {
        ArchiveWorld world;
        const std::string a = TextLike(5000, 1), b = Noise(3000, 2);
        ASSERT_TRUE(world.Build("n.cvarch", {{"a.txt", a}, {"b.bin", b}}, c.mOptions)) << c.mpWhat;
        CVArchive archive;
        archive.Open(world.ArchivePath("n.cvarch"));
        // A read leaves chunks of the old size in the cache.
        FileInterface* file = archive.OpenFile("a.txt", eFileRead);
        ASSERT_NE(file, nullptr);
        char some[100];
        file->Seek(1500, eSeekBegin);
        EXPECT_EQ(file->Read(some, 100), 100);
        archive.CloseFile(file);

        c.mChange(archive);
        EXPECT_EQ(ReadEntry(archive, "a.txt"), a) << c.mpWhat;
        EXPECT_EQ(ReadEntry(archive, "b.bin"), b) << c.mpWhat;

        const std::string added = TextLike(2000, 3);
        world.WriteDisk("global/c.txt", added);
        FileNameMap files;
        files[String(world.GlobalPath() + "c.txt")] = "c.txt";
        EXPECT_TRUE(archive.AddFiles(files)) << c.mpWhat;
        const Contents expected = {{"a.txt", a}, {"b.bin", b}, {"c.txt", added}};
        EXPECT_EQ(ReadAllEntries(archive), expected) << c.mpWhat;
        EXPECT_EQ(FromDisk(world, "n.cvarch"), expected) << c.mpWhat;
        // The new file is written with the new choices.
        CVArchive reread;
        reread.Open(world.ArchivePath("n.cvarch"));
        EXPECT_EQ(reread.GetMode(), archive.GetMode()) << c.mpWhat;
        EXPECT_EQ(reread.IsEncrypted(), archive.IsEncrypted()) << c.mpWhat;
        EXPECT_EQ(reread.GetChunkSizeKB(), archive.GetChunkSizeKB()) << c.mpWhat;
    }
}

// A rewrite shuts an archive's lookups for its length only: one that was disabled before (a folder
// disabled with its children) is still disabled afterwards.
TEST(CVArchiveWriter, RewritesKeepTheDisabledState) {
    ArchiveWorld world;
    ASSERT_TRUE(world.Build("s.cvarch", {{"a.txt", "aaa"}, {"b.txt", "bbbb"}}, {}));
    world.WriteDisk("global/c.txt", "cc");
    CVArchive archive;
    archive.Open(world.ArchivePath("s.cvarch"));
    archive.SetDisabled(true, false, String());
    FileNameMap files;
    files[String(world.GlobalPath() + "c.txt")] = "c.txt";
    EXPECT_TRUE(archive.AddFiles(files));
    EXPECT_TRUE(archive.IsDisabled());
    EXPECT_TRUE(archive.DeleteFile("a.txt"));
    EXPECT_TRUE(archive.IsDisabled());
    EXPECT_EQ(archive.OpenFile("b.txt", eFileRead), nullptr);
    archive.SetDisabled(false, false, String());
    EXPECT_EQ(ReadAllEntries(archive), (Contents{{"b.txt", "bbbb"}, {"c.txt", "cc"}}));
}
