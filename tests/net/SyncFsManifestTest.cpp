// Remote-sync manifests: members taken only at their two places, entries in document order with their
// by-hash chains, copies and equality, and damaged texts that are invalid and leave no entry.
#include "net/SyncFsManifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kHashA = "0123456789abcdef0123456789abcdef";
const char* const kHashB = "fedcba9876543210fedcba9876543210";

std::string EntryText(const std::string& name, const char* md5, const std::string& length) {
    return "{\"name\": \"" + name + "\", \"url\": \"http://127.0.0.1/" + name + "\", \"md5\": \"" + md5 +
           "\", \"content-length\": " + length + "}";
}

} // namespace

// The root's "fsk" and the entries of "objects" are read; a length written as 12.0 stays 0; members
// elsewhere (a nested "name", an "fsk" inside an entry, other root members) are skipped; '\' becomes '/'.
TEST(SyncFsManifest, MembersAtTheirPlaces) {
    const std::string text =
        "// the harbour's files\n{\"fsk\": \"k7\", \"other\": {\"fsk\": \"no\", \"objects\": []},"
        " \"objects\": [" +
        EntryText("a.txt", kHashA, "100") + ", " + EntryText("maps\\\\b.txt", kHashB, "12.0") +
        ", {\"name\": \"c.txt\", \"md5\": \"" + kHashA +
        "\", \"content-length\": 30, \"fsk\": \"inner\", \"deep\": {\"name\": \"x\"}}]}";
    SyncFs::Manifest manifest;
    ASSERT_TRUE(manifest.LoadText(text));
    EXPECT_EQ(manifest.GetFsk(), "k7");
    ASSERT_EQ(manifest.GetEntryCount(), 3);
    EXPECT_EQ(manifest.GetEntry(0).mName, "a.txt");
    EXPECT_EQ(manifest.GetEntry(0).mUrl, "http://127.0.0.1/a.txt");
    EXPECT_EQ(manifest.GetEntry(0).mContentLength, 100);
    EXPECT_EQ(manifest.GetEntry(1).mName, "maps/b.txt");
    EXPECT_EQ(manifest.GetEntry(1).mContentLength, 0);
    EXPECT_EQ(manifest.GetEntry(2).mName, "c.txt");
    EXPECT_EQ(manifest.GetEntry(2).mUrl, "");
    EXPECT_EQ(manifest.GetTotalSize(), 130);
    // The newest entry of a hash first, the older one behind it.
    const SyncFs::FileInfo* const newest = manifest.FindByHash(String(kHashA));
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->mName, "c.txt");
    ASSERT_NE(newest->mpNextSameHash, nullptr);
    EXPECT_EQ(newest->mpNextSameHash->mName, "a.txt");
    EXPECT_EQ(newest->mpNextSameHash->mpNextSameHash, nullptr);
}

// A text longer than one 1024-byte piece parses whole.
TEST(SyncFsManifest, ManyPieces) {
    std::string text = "{\"objects\": [";
    for (int i = 0; i < 40; ++i)
        text += std::string(i ? "," : "") + EntryText("f" + std::to_string(i) + ".bin", kHashB, "5");
    text += "]}";
    ASSERT_GT(text.size(), 3000u);
    SyncFs::Manifest manifest;
    ASSERT_TRUE(manifest.LoadText(text));
    EXPECT_EQ(manifest.GetEntryCount(), 40);
    EXPECT_EQ(manifest.GetTotalSize(), 200);
    EXPECT_EQ(manifest.GetEntry(39).mName, "f39.bin");
}

// Copies compare equal and keep their chains; a changed url or order differs; ETag and fsk do not count;
// two invalid manifests are equal.
TEST(SyncFsManifest, CopiesAndEquality) {
    const std::string a = EntryText("a.txt", kHashA, "1"), b = EntryText("b.txt", kHashA, "2");
    SyncFs::Manifest first, reordered, other, invalid1, invalid2;
    ASSERT_TRUE(first.LoadText("{\"fsk\": \"1\", \"objects\": [" + a + "," + b + "]}"));
    ASSERT_TRUE(reordered.LoadText("{\"objects\": [" + b + "," + a + "]}"));
    ASSERT_TRUE(other.LoadText("{\"fsk\": \"2\", \"objects\": [" + a + "," + b + "]}"));
    other.SetETag(String("v9"));
    SyncFs::Manifest copy(first);
    EXPECT_TRUE(copy == first);
    EXPECT_EQ(copy.GetTotalSize(), 3);
    EXPECT_EQ(copy.FindByHash(String(kHashA))->mName, "b.txt");
    EXPECT_EQ(copy.FindByHash(String(kHashA))->mpNextSameHash->mName, "a.txt");
    EXPECT_TRUE(other == first);
    EXPECT_FALSE(reordered == first);
    EXPECT_FALSE(invalid1.LoadText("{"));
    EXPECT_FALSE(invalid2.LoadText("[1,"));
    EXPECT_TRUE(invalid1 == invalid2);
    EXPECT_FALSE(invalid1 == first);
}

// Damaged manifests are invalid and keep no entry: names that leave the folder or lie too deep, two
// entries of one name, bad hashes, lengths out of 32 bits, truncated or malformed JSON, deep nesting,
// bytes that are not UTF-8, a document that is not an object.
TEST(SyncFsManifest, DamagedTextsAreInvalid) {
    const std::vector<std::string> damaged = {
        "{\"objects\": [" + EntryText("../up.txt", kHashA, "1") + "]}",
        "{\"objects\": [" + EntryText("a/../../up.txt", kHashA, "1") + "]}",
        "{\"objects\": [" + EntryText("/etc/passwd", kHashA, "1") + "]}",
        "{\"objects\": [" + EntryText("\\\\server\\\\share", kHashA, "1") + "]}",
        "{\"objects\": [" + EntryText("C:\\\\boot.ini", kHashA, "1") + "]}",
        "{\"objects\": [" + EntryText("dir/", kHashA, "1") + "]}",
        "{\"objects\": [" + EntryText("a\\u0001b", kHashA, "1") + "]}",
        "{\"objects\": [" + EntryText("", kHashA, "1") + "]}",
        "{\"objects\": [" + EntryText("a.txt", "0123456789abcdef0123456789abcdeg", "1") + "]}",
        "{\"objects\": [" + EntryText("a.txt", "0123", "1") + "]}",
        "{\"objects\": [" + EntryText("a.txt", "../../../../../../../../../../etc", "1") + "]}",
        "{\"objects\": [" + EntryText("a.txt", kHashA, "-1") + "]}",
        "{\"objects\": [" + EntryText("a.txt", kHashA, "2147483648") + "]}",
        "{\"objects\": [" + EntryText("a.txt", kHashA, "99999999999999999999999") + "]}",
        "{\"objects\": [" + EntryText("a.txt", kHashA, "1"),
        // Two entries of one name, also in another case or spelling of the separator.
        "{\"objects\": [" + EntryText("a.txt", kHashA, "1") + "," + EntryText("a.txt", kHashB, "2") + "]}",
        "{\"objects\": [" + EntryText("a.txt", kHashA, "1") + "," + EntryText("a.txt", kHashA, "1") + "]}",
        "{\"objects\": [" + EntryText("Maps/A.txt", kHashA, "1") + "," +
            EntryText("maps\\\\a.txt", kHashB, "2") + "]}",
        "{\"objects\": [" + EntryText("1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/a.txt", kHashA, "1") + "]}",
        "{\"objects\": [{\"name\": \"a.txt\"",
        "{\"objects\" [] }",
        std::string(100, '[') + std::string(100, ']'),
        std::string("{\"fsk\": \"\xff\xfe\"}"),
        "",
        // A document that is no object is no manifest (an endpoint's "null" or "[]"): taken as one without
        // entries, it would delete every installed file and report the copy complete.
        "null",
        "[]",
        "\"maintenance\"",
        "42",
        "false",
        // An object that lists no objects is an error answer, not a file system without files.
        "{}",
        "{\"error\": \"not found\"}",
        "{\"objects\": {}}",
        "{\"objects\": null}",
        "{\"other\": {\"objects\": []}}",
    };
    for (const std::string& text : damaged) {
        SyncFs::Manifest manifest;
        EXPECT_FALSE(manifest.LoadText(text)) << text;
        EXPECT_EQ(manifest.GetEntryCount(), 0) << text;
        EXPECT_EQ(manifest.GetTotalSize(), 0) << text;
    }
}

// Names that stay inside their folder, and file-system names of one segment.
TEST(SyncFsManifest, NameRules) {
    struct Case {
        const char* mName;
        bool mEntryOk;
    };
    const Case cases[] = {{"a.txt", true},
                          {"maps/b.txt", true},
                          {"x..y", true},
                          {"..", false},
                          {"./a", false},
                          {"a//b", false},
                          {"a:b", false},
                          {" ", true},
                          // 16 folders above the file, then 17.
                          {"1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/f", true},
                          {"1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/f", false},
                          {"1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\12\\13\\14\\15\\16\\17\\f", false}};
    for (const Case& c : cases)
        EXPECT_EQ(SyncFs::IsSafeEntryName(c.mName), c.mEntryOk) << c.mName;
    EXPECT_TRUE(SyncFs::IsMd5Text("0123456789ABCDEF0123456789abcdef"));
}

// A text of 32 MiB is the longest taken, a long string in it included; one byte more is invalid.
TEST(SyncFsManifest, LongestText) {
    constexpr size_t kLimit = size_t(32) << 20;
    const std::string frame = "{\"fsk\": \"\", \"objects\": [" + EntryText("a.txt", kHashA, "1") + "]}";
    const std::string longest =
        frame.substr(0, 9) + std::string(kLimit - frame.size(), 'k') + frame.substr(9);
    ASSERT_EQ(longest.size(), kLimit);
    SyncFs::Manifest manifest;
    ASSERT_TRUE(manifest.LoadText(longest));
    EXPECT_EQ(manifest.GetFsk().size(), kLimit - frame.size());
    EXPECT_EQ(manifest.GetEntryCount(), 1);
    EXPECT_FALSE(manifest.LoadText(longest + " "));
    EXPECT_EQ(manifest.GetEntryCount(), 0);
}
