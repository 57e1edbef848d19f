// Zip files mounted as directories: reading entries back, lookups, enumeration, the reader pool,
// and damaged zips.
#include "filesys/DirectoryWin32.h"
#include "filesys/DirectoryZip.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "tests/filesys/ZipBytes.h"
#include "tests/filesys/ZipWriting.h"
#include "tests/support/TempDir.h"

#include "foundation/Map.h"
#include "foundation/Set.h"
#include "foundation/String.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using cvtest::ZipEntryToWrite;

namespace {

// Compressible but not trivially so, and larger than the reader's own buffers.
std::string BigText() {
    std::string text;
    for (uint32_t i = 0, x = 12345; text.size() < 300000; ++i) {
        x = x * 1103515245u + 12345u;
        text += "line " + std::to_string(i) + " value " + std::to_string(x >> 16) + "\n";
    }
    return text;
}

// A local extra field: id 0xCAFE, four bytes of data.
const std::string kExtraField("\xFE\xCA\x04\x00"
                              "abcd",
                              8);

std::vector<ZipEntryToWrite> GameEntries() {
    return {
        {"sub/", "", false, ""}, // a folder entry, as zip tools write them
        {"readme.txt", "plain stored text", false, ""},
        {"Big.DAT", BigText(), true, ""},
        {"extra.txt", "has an extra field", true, kExtraField},
        {"stored_extra.txt", "stored with an extra field", false, kExtraField},
        {"sub/Inner.TXT", "inner", true, ""},
        {"dup.txt", "first", false, ""},
        {"other/DUP.TXT", "second", true, ""},
        {"empty.txt", "", false, ""},
    };
}

String ReadWhole(FileInterface* file) {
    String text;
    char chunk[1000];
    for (int32_t got; (got = file->Read(chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(got));
    return text;
}

// Errors written on the file-system channel since the console was last cleared.
int FileSystemErrors() {
    int count = 0;
    for (uint32_t i = 0; i < ConsoleBase::Get().GetLineCount(); ++i) {
        const ConsoleLineRecord line = ConsoleBase::Get().GetLine(i);
        count += line.mLevel == eConsoleError && line.mChannel == "FileSystem";
    }
    return count;
}

// A game folder holding "data.zip", in the search list, its zip files mounted.
struct MountedGame {
    cvtest::TempDir mTemp;
    FileSysBase mFs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* mFolder = nullptr;
    DirectoryZip* mZip = nullptr;

    explicit MountedGame(const std::vector<ZipEntryToWrite>& entries = GameEntries()) {
        EXPECT_TRUE(cvtest::WriteZipFile(mTemp.Path() + "/data.zip", entries));
        mTemp.WriteFile("loose.txt", "loose");
        FileSys_Directory::SetMountKinds(&DirectoryZip::kMountKind, 1);
        mFolder = new DirectoryWin32(String(mTemp.Path()), false);
        mFs.AddDirectory(mFolder, false);
        mFolder->MountArchives();
        mZip = dynamic_cast<DirectoryZip*>(mFolder->GetChild(0));
        EXPECT_NE(mZip, nullptr);
    }
    ~MountedGame() {
        FileSys_Directory::SetMountKinds(nullptr, 0);
        delete mFolder;
    }
    String Read(const String& name) {
        FileInterface* file = mFs.OpenFile(name, eFileRead, 1);
        if (!file)
            return "<none>";
        const String text = ReadWhole(file);
        mFs.CloseFile(file);
        return text;
    }
};

std::vector<String> FindAll(FileSys_Directory& dir, const String& pattern) {
    std::vector<String> out;
    for (String n = dir.FindFirst(pattern); !n.empty(); n = dir.FindNext(pattern))
        out.push_back(n);
    return out;
}

} // namespace

// Stored and deflated entries read back byte for byte through the file system, by file name in
// any case, also with an extra field in the local header and from a folder inside the zip; of two
// entries with the same file name the later one is read. A name with its folder part is not found.
TEST(DirectoryZip, ReadsEntriesThroughFileSystem) {
    MountedGame g;
    EXPECT_EQ(g.mZip->GetPath(), "data.zip\\");
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"readme.txt", "plain stored text"},
        {"README.TXT", "plain stored text"},
        {"big.dat", BigText()},
        {"extra.txt", "has an extra field"},
        {"stored_extra.txt", "stored with an extra field"},
        {"inner.txt", "inner"},
        {"dup.txt", "second"},
        {"empty.txt", ""},
        {"loose.txt", "loose"}, // the folder's own file, beside the zip
        {"sub/inner.txt", "<none>"},
        {"sub\\inner.txt", "<none>"},
        {"sub", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.Read(c.name), String(c.content)) << c.name;

    FileInterface* file = g.mFs.OpenFile("big.dat", eFileRead, 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetOwner(), g.mZip);
    EXPECT_TRUE(file->IsZipEntry());
    EXPECT_TRUE(file->IsReadable());
    EXPECT_FALSE(file->IsWritable());
    EXPECT_EQ(file->GetSize(), static_cast<int32_t>(BigText().size()));
    char head[10];
    EXPECT_EQ(file->Read(head, 10), 10);
    // Seeking does not move the entry: the answer is where it stands, so callers see the refusal.
    EXPECT_EQ(file->Seek(0, 0), 10);
    EXPECT_EQ(file->Seek(100, 1), 10);
    EXPECT_EQ(file->GetPosition(), 10);
    EXPECT_EQ(file->Write("x", 1), 0);
    EXPECT_TRUE(g.mFs.CloseFile(file));
}

// Enumeration lists the lower-cased file names in order; the engine's wildcard ignores case, so an
// upper-case pattern finds them, and '?' never matches a '.'.
TEST(DirectoryZip, Enumeration) {
    MountedGame g;
    struct Case {
        const char* pattern;
        std::vector<String> expect;
    };
    const Case cases[] = {
        {"*",
         {"big.dat", "dup.txt", "empty.txt", "extra.txt", "inner.txt", "readme.txt", "stored_extra.txt"}},
        {"*.TXT", {"dup.txt", "empty.txt", "extra.txt", "inner.txt", "readme.txt", "stored_extra.txt"}},
        {"B*", {"big.dat"}},
        {"DUP?TXT", {}},
        {"*.lua", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindAll(*g.mZip, c.pattern), c.expect) << c.pattern;
        FileNameSet names;
        g.mZip->CollectFileNames(names, c.pattern);
        EXPECT_EQ(std::vector<String>(names.begin(), names.end()), c.expect) << c.pattern;
    }
    FileNameSet all;
    g.mFs.GetFiles(all, "*.TXT");
    EXPECT_TRUE(all.count("inner.txt") && all.count("loose.txt"));
}

// A zip is a read-only directory with no sub-directories of its own; it answers for the folder
// parts of its entries, as stored. Disabled, it still holds and opens its entries.
TEST(DirectoryZip, ReadOnlyDirectory) {
    MountedGame g;
    DirectoryZip& zip = *g.mZip;
    EXPECT_TRUE(zip.IsValid());
    struct FolderCase {
        const char* name;
        bool found;
    };
    const FolderCase folders[] = {{"sub/", true}, {"SUB/", true}, {"other/", true},
                                  {"sub", false}, {"", false},    {"data.zip\\", false}};
    for (const FolderCase& c : folders)
        EXPECT_EQ(zip.GetDirectoryByName(c.name) == &zip, c.found) << c.name;

    EXPECT_EQ(zip.OpenFile("readme.txt", eFileWrite), nullptr);
    EXPECT_EQ(zip.OpenFile("readme.txt", eFileAppend), nullptr);
    EXPECT_EQ(g.mFs.OpenFile("readme.txt", eFileAppend, 1), nullptr);
    EXPECT_FALSE(zip.ExistFile("readme.txt"));
    EXPECT_EQ(zip.GetPermissions("readme.txt"), 2);
    EXPECT_FALSE(zip.SetPermissions("readme.txt", 1));
    EXPECT_FALSE(zip.CopyFile("readme.txt", "copy.txt", nullptr));
    EXPECT_FALSE(zip.MoveFile("readme.txt", "moved.txt", nullptr));
    EXPECT_EQ(zip.CreateSubdirectory("new"), nullptr);
    EXPECT_TRUE(zip.FindFirstDirectory("*").empty());
    EXPECT_TRUE(zip.GetChildPaths().empty());
    String name = "readme.txt";
    EXPECT_FALSE(zip.ResolvePath(name));
    FileNameMap paths;
    zip.CollectFilePaths(paths, "*");
    EXPECT_TRUE(paths.empty());

    zip.SetDisabled(true, false, String());
    EXPECT_EQ(zip.FindDirectoryOfFile("readme.txt"), &zip);
    EXPECT_EQ(FindAll(zip, "r*"), std::vector<String>{"readme.txt"});
    EXPECT_EQ(g.Read("readme.txt"), "plain stored text");
}

// Eight entries may be open at once; a ninth fails with a console line (it never opens to read
// nothing), the eight still read correctly, and closing one lets another open.
TEST(DirectoryZip, EightReadersPerZip) {
    MountedGame g;
    const std::string big = BigText();
    std::vector<FileInterface*> open;
    for (int i = 0; i < 8; ++i) {
        open.push_back(g.mFs.OpenFile(i % 2 ? "big.dat" : "readme.txt", eFileRead, 1));
        ASSERT_NE(open.back(), nullptr) << i;
    }
    ConsoleBase::Get().Clear();
    EXPECT_EQ(g.mFs.OpenFile("inner.txt", eFileRead, 1), nullptr);
    EXPECT_EQ(FileSystemErrors(), 1);

    // Interleaved reads: each entry keeps its own reader.
    std::vector<String> texts(open.size());
    char chunk[777];
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < open.size(); ++i)
            if (const int32_t got = open[i]->Read(chunk, sizeof chunk); got > 0) {
                texts[i].append(chunk, static_cast<size_t>(got));
                more = true;
            }
    }
    for (size_t i = 0; i < open.size(); ++i)
        EXPECT_EQ(texts[i], String(i % 2 ? big : "plain stored text")) << i;

    EXPECT_TRUE(g.mFs.CloseFile(open[3]));
    open[3] = g.mFs.OpenFile("inner.txt", eFileRead, 1);
    ASSERT_NE(open[3], nullptr);
    EXPECT_EQ(ReadWhole(open[3]), "inner");
    for (FileInterface* file : open)
        g.mFs.CloseFile(file);
}

// Entries open, read and close on several threads at once: each takes a reader of the pool, reads
// through it alone and gives it back, so every thread reads its own entry whole.
TEST(DirectoryZip, EntriesReadOnSeveralThreads) {
    MountedGame g;
    const String big(BigText());
    constexpr int kThreads = 8, kRounds = 3; // as many threads as the zip has readers
    std::vector<int> good(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const bool readBig = (t + round) % 2 == 0;
                FileInterface* file = g.mFs.OpenFile(readBig ? "big.dat" : "inner.txt", eFileRead, 1);
                if (!file)
                    continue;
                good[t] += ReadWhole(file) == (readBig ? big : String("inner"));
                g.mFs.CloseFile(file);
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(good[t], kRounds) << t;
}

// An entry left open when its zip is unmounted (the folder's children go, the readers with them)
// reads nothing from then on and says so once; closing it through the file system deletes it without
// reaching the dead directory. Entries opened through other readers and never read go the same way.
TEST(DirectoryZip, EntryOutlivesItsZip) {
    MountedGame g;
    FileInterface* big = g.mFs.OpenFile("big.dat", eFileRead, 1);
    FileInterface* readme = g.mFs.OpenFile("readme.txt", eFileRead, 1);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(readme, nullptr);
    char head[10];
    ASSERT_EQ(big->Read(head, sizeof head), 10);
    EXPECT_EQ(std::string(head, 10), BigText().substr(0, 10));
    g.mFolder->UnmountChildren();
    ASSERT_EQ(g.mFolder->GetChildCount(), 0);
    ConsoleBase::Get().Clear();
    EXPECT_EQ(big->Read(head, sizeof head), 0);
    EXPECT_EQ(big->Read(head, sizeof head), 0);
    EXPECT_EQ(FileSystemErrors(), 1);
    EXPECT_EQ(big->GetOwner(), nullptr);
    EXPECT_EQ(readme->GetOwner(), nullptr);
    EXPECT_TRUE(g.mFs.CloseFile(big));
    EXPECT_TRUE(g.mFs.CloseFile(readme));
    EXPECT_EQ(g.Read("readme.txt"), "<none>");
}

// The readers open the zip file by name on first use. When the name then finds a zip whose
// records differ from the index (rewritten since the mount), an entry fails to open with a console
// line instead of reading another entry's bytes under its name.
TEST(DirectoryZip, ZipReplacedAfterMount) {
    MountedGame g({{"a.txt", "AAAA", false, ""}, {"b.txt", "BBBB", false, ""}});
    // Same layout, entries swapped: the indexed position of "a.txt" now holds "b.txt".
    ASSERT_TRUE(cvtest::WriteZipFile(g.mTemp.Path() + "/data.zip",
                                     {{"b.txt", "bbbb", false, ""}, {"a.txt", "aaaa", false, ""}}));
    ConsoleBase::Get().Clear();
    EXPECT_EQ(g.Read("a.txt"), "<none>");
    EXPECT_EQ(FileSystemErrors(), 1);
}

// Zip files of a folder are mounted among its children in the order of their lower-cased names,
// whatever case they are written in; one that is no zip stays mounted, empty.
TEST(DirectoryZip, MountsEveryZipOfAFolder) {
    cvtest::TempDir temp;
    ASSERT_TRUE(cvtest::WriteZipFile(temp.Path() + "/b.zip", {{"fromb.txt", "b", true, ""}}));
    ASSERT_TRUE(cvtest::WriteZipFile(temp.Path() + "/A.ZIP", {{"froma.txt", "a", false, ""}}));
    temp.WriteFile("broken.zip", "not a zip at all");
    FileSysBase fs(FileSysBase::WorkerMode::Manual);
    FileSys_Directory::SetMountKinds(&DirectoryZip::kMountKind, 1);
    DirectoryWin32* folder = new DirectoryWin32(String(temp.Path()), false);
    fs.AddDirectory(folder, false);
    ConsoleBase::Get().Clear();
    folder->MountArchives();
    FileSys_Directory::SetMountKinds(nullptr, 0);
    EXPECT_EQ(FileSystemErrors(), 1);
    ASSERT_EQ(folder->GetChildCount(), 3);
    EXPECT_EQ(folder->GetChild(0)->GetPath(), "A.ZIP\\");
    EXPECT_EQ(folder->GetChild(1)->GetPath(), "b.zip\\");
    EXPECT_EQ(folder->GetChild(2)->GetPath(), "broken.zip\\");
    EXPECT_EQ(static_cast<DirectoryZip*>(folder->GetChild(2))->GetEntryCount(), 0);

    FileInterface* file = fs.OpenFile("FROMA.TXT", eFileRead, 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadWhole(file), "a");
    fs.CloseFile(file);
    EXPECT_EQ(fs.GetCurrentDirectory(), folder->GetChild(0));
    delete folder;
}

// The byte-buffer mount reads a sound zip whole: the same path the damaged-input cases take.
TEST(DirectoryZip, MountsFromBytes) {
    cvtest::TempDir temp;
    ASSERT_TRUE(cvtest::WriteZipFile(temp.Path() + "/in.zip", GameEntries()));
    const std::string bytes = temp.ReadFile("in.zip");
    const cvtest::ZipBytesResult r = cvtest::MountAndReadZipBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(r.mbMounted);
    EXPECT_EQ(r.mEntryCount, 7);
    EXPECT_EQ(r.mOpened, 7);
    EXPECT_EQ(r.mContents.at("big.dat"), BigText());
    EXPECT_EQ(r.mContents.at("dup.txt"), "second");
    EXPECT_EQ(r.mContents.at("stored_extra.txt"), "stored with an extra field");
}

// Damaged zips never crash and always say so in one console error: a zip whose directory cannot
// be walked mounts empty; entries with names that would leave the zip, are cut at a 0 byte, are
// enciphered, too large, sized beyond what their data can hold or compressed in a way the reader
// cannot decode (it would hand out the compressed bytes as the entry) are left out while the rest
// still read; damaged entry data, or
// data that ends before the entry's size, fails the read and the close.
TEST(DirectoryZip, DamagedZips) {
    cvtest::TempDir temp;
    const std::vector<ZipEntryToWrite> entries = {
        {"good.txt", "good data", true, ""},
        {"zero~name.txt", "x", false, ""},
        {"deflated.txt", std::string(5000, 'q') + BigText().substr(0, 5000), true, ""},
    };
    std::vector<ZipEntryToWrite> badNames = entries;
    for (const char* name : {"../evil.txt", "/abs.txt", "C:drive.txt", "sub/../../up.txt"})
        badNames.push_back({name, "x", false, ""});
    ASSERT_TRUE(cvtest::WriteZipFile(temp.Path() + "/d.zip", entries));
    ASSERT_TRUE(cvtest::WriteZipFile(temp.Path() + "/names.zip", badNames));
    const std::string sound = temp.ReadFile("d.zip");
    const size_t end = cvtest::FindEndOfCentralDirectory(sound);
    ASSERT_NE(end, std::string::npos);
    constexpr uint16_t kBzip2Method = 12;
    constexpr int kDeflated = 2; // the entry that is deflated and comes last

    struct Case {
        const char* what;
        std::string bytes;
        bool mounted;
        int entries;      // indexed
        int goodReads;    // entries that read back exactly
        int failedCloses; // entries whose close reported damage
    };
    std::vector<Case> cases;
    cases.push_back({"empty input", "", false, 0, 0, 0});
    cases.push_back({"not a zip", "PK\x03\x04 and then nothing that makes sense", false, 0, 0, 0});
    cases.push_back({"truncated", sound.substr(0, sound.size() / 2), false, 0, 0, 0});
    cases.push_back({"truncated end record", sound.substr(0, sound.size() - 4), false, 0, 0, 0});
    {
        std::string b = sound;
        cvtest::PatchLE16(b, end + cvtest::kEndEntriesOnDisk, 9);
        cvtest::PatchLE16(b, end + cvtest::kEndEntriesTotal, 9);
        cases.push_back({"counts raised", b, false, 0, 0, 0});
    }
    {
        std::string b = sound;
        cvtest::PatchLE16(b, end + cvtest::kEndEntriesTotal, 2);
        cases.push_back({"counts disagree", b, false, 0, 0, 0});
    }
    {
        std::string b = temp.ReadFile("names.zip");
        for (size_t at = b.find("zero~name"); at != std::string::npos; at = b.find("zero~name", at))
            b[at + 4] = '\0';
        cases.push_back({"bad names", b, true, 2, 2, 0});
    }
    {
        std::string b = sound;
        cvtest::PatchLE32(b, cvtest::FindCentralRecord(b, 0) + cvtest::kCentralLocalOffset, 0x7FFFFFF0u);
        cases.push_back({"local header out of range", b, true, 3, 2, 0});
    }
    {
        std::string b = sound;
        cvtest::PatchLE16(b, cvtest::FindCentralRecord(b, 0) + cvtest::kCentralFlags, 1);
        cvtest::PatchLE32(b, cvtest::FindCentralRecord(b, kDeflated) + cvtest::kCentralUncompressedSize,
                          0x80000000u);
        cases.push_back({"enciphered and too large", b, true, 1, 1, 0});
    }
    {
        // Both headers agree on a method this reader does not decode.
        std::string b = sound;
        cvtest::PatchLE16(b, cvtest::FindCentralRecord(b, kDeflated) + cvtest::kCentralMethod, kBzip2Method);
        cvtest::PatchLE16(b, cvtest::FindLocalHeader(b, kDeflated) + cvtest::kLocalMethod, kBzip2Method);
        cases.push_back({"unreadable method", b, true, 2, 2, 0});
    }
    {
        // Both headers claim more bytes than the deflate stream holds: it ends early, cleanly.
        std::string b = sound;
        const uint32_t claimed = static_cast<uint32_t>(entries[kDeflated].mData.size() + 1000);
        cvtest::PatchLE32(b, cvtest::FindCentralRecord(b, kDeflated) + cvtest::kCentralUncompressedSize,
                          claimed);
        cvtest::PatchLE32(b, cvtest::FindLocalHeader(b, kDeflated) + cvtest::kLocalUncompressedSize, claimed);
        cases.push_back({"data shorter than its size", b, true, 3, 3, 1});
    }
    {
        // Sizes its data cannot have: a reader that sizes its buffer by the entry would take what the
        // zip claims, not what it holds. A deflated entry claiming nearly 2 GB from a few hundred
        // bytes, a stored entry longer than its data, packed data longer than the zip before its
        // directory.
        std::string b = sound;
        const uint32_t claimed = 0x7FFF0000u;
        cvtest::PatchLE32(b, cvtest::FindCentralRecord(b, kDeflated) + cvtest::kCentralUncompressedSize,
                          claimed);
        cvtest::PatchLE32(b, cvtest::FindLocalHeader(b, kDeflated) + cvtest::kLocalUncompressedSize, claimed);
        cases.push_back({"inflates past its data", b, true, 2, 2, 0});
        b = sound;
        cvtest::PatchLE32(b, cvtest::FindCentralRecord(b, 1) + cvtest::kCentralUncompressedSize, 100000);
        cvtest::PatchLE32(b, cvtest::FindLocalHeader(b, 1) + cvtest::kLocalUncompressedSize, 100000);
        cases.push_back({"stored longer than its data", b, true, 2, 2, 0});
        b = sound;
        cvtest::PatchLE32(b, cvtest::FindCentralRecord(b, kDeflated) + cvtest::kCentralCompressedSize,
                          0x7FFFFFF0u);
        cases.push_back({"packed past the directory", b, true, 2, 2, 0});
    }
    {
        // The deflated entry comes last: its data lies just before the central directory.
        std::string b = sound;
        const size_t central = cvtest::FindCentralRecord(b, 0);
        for (size_t at = central - 400; at < central - 300; ++at)
            b[at] = static_cast<char>(b[at] ^ 0x5A);
        cases.push_back({"checksum mismatch", b, true, 3, 2, 1});
    }
    {
        // The deflated entry's first block gets the reserved block type: inflating fails at once.
        std::string b = sound;
        const auto le16 = [&b](size_t at) {
            return size_t(uint8_t(b[at])) | size_t(uint8_t(b[at + 1])) << 8;
        };
        const size_t local = cvtest::FindLocalHeader(b, kDeflated);
        b[local + cvtest::kLocalHeaderSize + le16(local + cvtest::kLocalNameLength) +
          le16(local + cvtest::kLocalExtraLength)] = 0x07;
        cases.push_back({"broken deflate stream", b, true, 3, 2, 1});
    }

    for (const Case& c : cases) {
        ConsoleBase::Get().Clear();
        const cvtest::ZipBytesResult r = cvtest::MountAndReadZipBytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.mbMounted, c.mounted) << c.what;
        EXPECT_EQ(r.mEntryCount, c.entries) << c.what;
        int good = 0;
        for (const auto& [name, content] : r.mContents)
            for (const ZipEntryToWrite& e : entries)
                good += name == e.mName && content == e.mData;
        EXPECT_EQ(good, c.goodReads) << c.what;
        EXPECT_EQ(r.mFailedCloses, c.failedCloses) << c.what;
        EXPECT_EQ(FileSystemErrors(), 1) << c.what;
    }
}
