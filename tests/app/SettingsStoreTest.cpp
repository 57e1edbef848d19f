// The settings store: values round-trip whatever bytes they hold, names match without regard to case,
// the buffers' limits refuse what does not fit, sections stay inside the folder, and damaged files
// neither break reads nor lose their lines when rewritten.
#include "app/platform/SettingsFile.h"
#include "app/platform/SettingsStore.h"
#include "foundation/Console.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace cvtest {
namespace {

// The files of a folder, but for the store's lock file (writers leave it, empty, in the folder).
std::set<std::string> FilesIn(const std::string& folder) {
    const std::string lockFile = std::string(SettingsStore::kLockName) + ".lock";
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != lockFile)
            names.insert(entry.path().filename().string());
    return names;
}

// Keys and values with the format's own characters come back as written.
TEST(SettingsStore, RoundTrip) {
    TempDir temp;
    SettingsStore store(String(temp.Path() + "/settings"));
    struct Case {
        const char* mKey;
        const char* mValue;
    };
    const Case cases[] = {
        {"initializationInProgress", "true"},
        {"a=b", "c=d"},
        {"#hash", "#value"},
        {"back\\slash", "C:\\Games\\Harbor\\"},
        {"lines\nand\rreturns", "one\ntwo\r\nthree"},
        {"", "empty key"},
        {"empty value", ""},
        {" spaced ", " value "},
        {"utf-8 ключ", "значение"},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(store.Write("cvg", c.mKey, c.mValue)) << c.mKey;
    for (const Case& c : cases) {
        String value;
        EXPECT_TRUE(store.Read("cvg", c.mKey, value)) << c.mKey;
        EXPECT_EQ(value, c.mValue) << c.mKey;
    }
    // One file for the section, no temporary file left.
    EXPECT_EQ(FilesIn(temp.Path() + "/settings"), std::set<std::string>{"cvg.conf"});
}

// Section and key names match without regard to ASCII case, as the engine has always looked them up;
// a second write replaces the value and keeps the first spelling.
TEST(SettingsStore, NamesIgnoreCase) {
    TempDir temp;
    SettingsStore store(String(temp.Path()));
    ASSERT_TRUE(store.Write("Launcher", "Login", "ann"));
    ASSERT_TRUE(store.Write("LAUNCHER", "login", "bob"));
    String value;
    EXPECT_TRUE(store.Read("launcher", "LOGIN", value));
    EXPECT_EQ(value, "bob");
    EXPECT_EQ(FilesIn(temp.Path()), std::set<std::string>{"Launcher.conf"});
    EXPECT_EQ(temp.ReadFile("Launcher.conf"), "Login=bob\n");
}

// A written value goes through a 260-byte buffer and a read one through a 1024-byte buffer, zero
// included: what does not fit is refused, never cut. A value is text up to its first zero.
TEST(SettingsStore, ValueLimits) {
    TempDir temp;
    SettingsStore store(String(temp.Path()));
    struct WriteCase {
        size_t mLength;
        bool mWritten;
    };
    for (const WriteCase& c : {WriteCase{259, true}, WriteCase{260, false}, WriteCase{1000, false}}) {
        const String value(std::string(c.mLength, 'v'));
        EXPECT_EQ(store.Write("cvg", "key", value), c.mWritten) << c.mLength;
        String read;
        EXPECT_TRUE(store.Read("cvg", "key", read));
        EXPECT_EQ(read.size(), 259u) << "a refused write leaves the stored value";
    }
    // Values written by hand (the installer's) may be longer; reads stop at the buffer.
    temp.WriteFile("install.conf",
                   "fits=" + std::string(1023, 'x') + "\ntoo long=" + std::string(1024, 'x') + "\n");
    String value("untouched");
    EXPECT_TRUE(store.Read("install", "fits", value));
    EXPECT_EQ(value.size(), 1023u);
    value = "untouched";
    EXPECT_FALSE(store.Read("install", "too long", value));
    EXPECT_EQ(value, "untouched");

    ASSERT_TRUE(store.Write("cvg", "zero", String(std::string("before\0after", 12))));
    EXPECT_TRUE(store.Read("cvg", "zero", value));
    EXPECT_EQ(value, "before");
}

// A missing section or key reads false and leaves the output.
TEST(SettingsStore, MissingValues) {
    TempDir temp;
    SettingsStore store(String(temp.Path()));
    ASSERT_TRUE(store.Write("cvg", "present", "1"));
    String value("untouched");
    EXPECT_FALSE(store.Read("cvg", "absent", value));
    EXPECT_FALSE(store.Read("other", "present", value));
    EXPECT_EQ(value, "untouched");
}

// Section names come from scripts: whatever they hold, the file stays a file of the folder.
TEST(SettingsStore, SectionsStayInsideTheFolder) {
    TempDir temp;
    const std::string folder = temp.Path() + "/settings";
    SettingsStore store{String(folder)};
    struct Case {
        const char* mSection;
        const char* mFile;
    };
    const Case cases[] = {
        {"../escape", "%2E.%2Fescape.conf"},
        {"/etc/passwd", "%2Fetc%2Fpasswd.conf"},
        {"a\\b", "a%5Cb.conf"},
        {".hidden", "%2Ehidden.conf"},
        {"100%", "100%25.conf"},
        {"tab\there", "tab%09here.conf"},
        {"Harbor Saves.v2", "Harbor Saves.v2.conf"},
    };
    std::set<std::string> expected;
    for (const Case& c : cases) {
        ASSERT_TRUE(store.Write(c.mSection, "key", c.mSection)) << c.mSection;
        expected.insert(c.mFile);
        String value;
        EXPECT_TRUE(store.Read(c.mSection, "key", value));
        EXPECT_EQ(value, c.mSection);
    }
    EXPECT_EQ(FilesIn(folder), expected);
    EXPECT_EQ(FilesIn(temp.Path()), std::set<std::string>{"settings"});

    // A name longer than a file name can be is refused.
    EXPECT_FALSE(store.Write(String(std::string(251, 's')), "key", "v"));
    EXPECT_TRUE(store.Write(String(std::string(250, 's')), "key", "v"));
    EXPECT_FALSE(store.Write(String(std::string(100, '/')), "key", "v"));
}

// Lines that do not read are skipped by reads and kept, byte for byte, by writes; comments too.
TEST(SettingsStore, DamagedFile) {
    TempDir temp;
    SettingsStore store(String(temp.Path()));
    const std::string damaged = "# written by hand\n"
                                "no separator here\n"
                                "bad\\escape=1\n"
                                "good=yes\r\n"
                                "# line ends of another system\r\n"
                                "stray returns\r\r\n"
                                "dangling=\\\n"
                                "\n"
                                "last=no line end";
    temp.WriteFile("cvg.conf", damaged);
    String value;
    EXPECT_TRUE(store.Read("cvg", "good", value));
    EXPECT_EQ(value, "yes");
    EXPECT_TRUE(store.Read("cvg", "last", value));
    EXPECT_EQ(value, "no line end");
    EXPECT_FALSE(store.Read("cvg", "dangling", value));
    EXPECT_FALSE(store.Read("cvg", "bad\\escape", value));
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleNotice);

    ASSERT_TRUE(store.Write("cvg", "good", "again"));
    EXPECT_EQ(temp.ReadFile("cvg.conf"), "# written by hand\n"
                                         "no separator here\n"
                                         "bad\\escape=1\n"
                                         "good=again\n"
                                         "# line ends of another system\r\n"
                                         "stray returns\r\r\n"
                                         "dangling=\\\n"
                                         "\n"
                                         "last=no line end\n");
}

// A section file far larger than any settings file is neither read nor overwritten.
TEST(SettingsStore, OversizedFileIsLeftAlone) {
    TempDir temp;
    SettingsStore store(String(temp.Path()));
    const std::string huge = "key=value\n" + std::string(SettingsStore::kMaxSectionFileBytes, '#');
    temp.WriteFile("cvg.conf", huge);
    String value("untouched");
    EXPECT_FALSE(store.Read("cvg", "key", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_FALSE(store.Write("cvg", "key", "new"));
    EXPECT_EQ(temp.ReadFile("cvg.conf").size(), huge.size());
}

// A write that would make its section file larger than a read accepts is refused: the file as it was
// keeps every other value readable.
TEST(SettingsStore, WriteKeepsTheSectionReadable) {
    TempDir temp;
    SettingsStore store(String(temp.Path()));
    ASSERT_TRUE(store.Write("cvg", "kept", "yes"));
    const std::string before = temp.ReadFile("cvg.conf");
    EXPECT_FALSE(store.Write("cvg", String(std::string(SettingsStore::kMaxSectionFileBytes, 'k')), "v"));
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError);
    EXPECT_EQ(temp.ReadFile("cvg.conf"), before);
    String value;
    EXPECT_TRUE(store.Read("cvg", "kept", value));
    EXPECT_EQ(value, "yes");
    EXPECT_TRUE(store.Write("cvg", "after", "1"));
}

// Games of one maker share the store's folder and may run at once: a write reads, changes and replaces
// its section's whole file, so writers of different stores (other processes) must take turns or one
// loses the other's values.
TEST(SettingsStore, WritersOfOneFolderLoseNothing) {
    TempDir temp;
    constexpr int kKeysPerWriter = 40;
    const auto write = [&temp](const char* prefix) {
        SettingsStore store(String(temp.Path()));
        for (int i = 0; i < kKeysPerWriter; ++i)
            EXPECT_TRUE(store.Write("cvg", String(prefix) + String(i), "value"));
    };
    std::thread first(write, "first");
    std::thread second(write, "second");
    first.join();
    second.join();
    SettingsStore store(String(temp.Path()));
    int missing = 0;
    for (const char* const prefix : {"first", "second"})
        for (int i = 0; i < kKeysPerWriter; ++i) {
            String value;
            missing += store.Read("cvg", String(prefix) + String(i), value) ? 0 : 1;
        }
    EXPECT_EQ(missing, 0);
}

// Two first writes of one section spelt differently make one file, not one file per spelling (the
// later reader would see only one of them).
TEST(SettingsStore, FirstWritersOfASectionShareItsFile) {
    for (int round = 0; round < 20; ++round) {
        TempDir temp;
        const auto write = [&temp](const char* section, const char* key) {
            SettingsStore store(String(temp.Path()));
            EXPECT_TRUE(store.Write(section, key, "value"));
        };
        std::thread lower(write, "cvg", "lower");
        std::thread upper(write, "CVG", "upper");
        lower.join();
        upper.join();
        EXPECT_EQ(FilesIn(temp.Path()).size(), 1u) << round;
    }
}

// Without a folder of its own the store keeps nothing, and writes nowhere.
TEST(SettingsStore, NoFolder) {
    SettingsStore store{String()};
    EXPECT_FALSE(store.Write("cvg", "key", "value"));
    String value("untouched");
    EXPECT_FALSE(store.Read("cvg", "key", value));
    EXPECT_EQ(value, "untouched");
}

// The file text survives a read and a write unchanged, so nothing drifts across rewrites.
TEST(SettingsFile, FormatOfParseKeepsTheText) {
    const char* const texts[] = {
        "a=1\nb=2\n",
        "# comment\n\nkey\\=with\\#marks=value=with=equals\n",
        "multi=line\\none\\\\two\n",
        "junk line\n=\n",
    };
    for (const char* const text : texts) {
        SettingsFile file;
        file.Parse(text);
        EXPECT_EQ(file.Format(), text);
    }
}

// Set replaces the first matching entry and drops later duplicates.
TEST(SettingsFile, SetDropsDuplicates) {
    SettingsFile file;
    file.Parse("Key=1\nother=x\nKEY=2\nkey=3\n");
    String value;
    EXPECT_TRUE(file.Find("key", value));
    EXPECT_EQ(value, "1");
    file.Set("kEy", "4");
    EXPECT_EQ(file.Format(), "Key=4\nother=x\n");
}

} // namespace
} // namespace cvtest
