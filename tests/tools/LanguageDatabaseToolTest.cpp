// cvpack langdb: a legacy language database given as text becomes the engine's ".langdb" file, read back
// through the database's own serialisation; mistakes fail with their line and leave no file.
#include "tools/PackTool.h"

#include "lang/LangMetaTypes.h"
#include "lang/LanguageDatabase.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Text lists of lines go through the pack tool, and the files it makes are loaded again with
// MetaStream and PerformMetaSerialize, so the checks see what a reader of those files gets. One
// command makes a whole LanguageDatabase, whose entries are looked up by id; the other makes a
// single LanguageResource. In both, an ObjCacheManager has to exist before the file is loaded.
// Rejected lists are checked for their message and for leaving no output.
TEST(LanguageDatabaseTool, TextBecomesTheDatabase) {
    cvtest::TempDir temp;
    // The first entry sets six fields and the second only its text, which shows what the fields
    // left out become.
    const std::string source = temp.WriteFile("english.txt", "# the demo's lines\n"
                                                             "line 1\n"
                                                             "prefix = Guard\n"
                                                             "text = Halt! = who goes there? [loudly]  \n"
                                                             "voice = Halt.wav\n"
                                                             "animation = halt.anm\n"
                                                             "flags = Is Voiced, Hide Subtitles\n"
                                                             "shared = true\n"
                                                             "\n"
                                                             "line -2\n"
                                                             "text = ...\n");
    const std::string target = temp.Path() + "/english.langdb";
    // Reading binds the handles' names through a cache.
    ObjCacheManager cache;
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"langdb", source, target}, output), ePackTool_Done) << output.mErr;
    EXPECT_NE(output.mOut.find("(2 lines)"), std::string::npos) << output.mOut;

    const std::string file = temp.ReadFile("english.langdb");
    // The memory file is given the vector's address, so the bytes are copied into a local that
    // lives as long as the stream reading them.
    std::vector<uint8_t> bytes(file.begin(), file.end());
    MetaStreamMemoryFile memory("english.langdb", &bytes);
    MetaStream stream;
    LanguageDatabase database;
    ASSERT_TRUE(stream.OpenFromFile(&memory, MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(stream, &database, GetMetaClassDescription<LanguageDatabase>()));
    stream.Close();
    ASSERT_EQ(database.mLanguageResources.size(), 2u);
    // Looked up by id, so the test does not depend on the order of the entries.
    const Ptr<LanguageResource> first = database.FindResource(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPrefix(), "Guard");
    // Only the first equals sign separates field from value: the one after Halt! stays in the
    // text, while the two spaces at the end are dropped.
    EXPECT_EQ(first->GetText(), "Halt! = who goes there? [loudly]");
    // The cache keeps names in lower case.
    EXPECT_EQ(first->GetVoiceData().GetObjectName(), "halt.wav");
    EXPECT_EQ(first->GetAnimation().GetObjectName(), "halt.anm");
    // Flag names contain spaces, so the comma separates them; their bits are combined.
    EXPECT_EQ(first->GetFlags(),
              uint32_t(LanguageResource::eFlag_IsVoiced | LanguageResource::eFlag_HideSubtitles));
    EXPECT_TRUE(first->IsShared());
    const Ptr<LanguageResource> second = database.FindResource(-2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetText(), "...");
    // Fields not given stay at their defaults, here an empty handle and no flags.
    EXPECT_TRUE(second->GetVoiceData().IsEmpty());
    EXPECT_EQ(second->GetFlags(), 0u);
}

TEST(LanguageDatabaseTool, MistakesFailWithTheirLine) {
    const struct {
        const char* mText;
        const char* mReason;
    } kCases[] = {
        {"text = early\n", ":1: a field before the first \"line <id>\""},
        {"line one\n", ":1: not a 32-bit whole number"},
        {"line 4294967296\n", ":1: not a 32-bit whole number"},
        {"line 1\nline 1\n", ":2: the line 1 is given twice"},
        {"line 1\ntext = a\ntext = b\n", ":3: the field \"text\" is given twice"},
        {"line 1\ncolour = red\n", ":2: unknown field \"colour\""},
        {"line 1\nflags = Is Voiced, Is Loud\n", ":2: unknown flag \"Is Loud\""},
        {"line 1\nshared = yes\n", ":2: not true or false"},
        {"# fine\nlines 1\n", ":2: not \"line <id>\""},
    };
    for (const auto& c : kCases) {
        // Each case gets its own directory, so a file found below can only come from this run.
        cvtest::TempDir temp;
        const std::string source = temp.WriteFile("lines.txt", c.mText);
        PackToolOutput output;
        EXPECT_EQ(RunPackTool({"langdb", source, temp.Path() + "/lines.langdb"}, output), ePackTool_Failed)
            << c.mText;
        EXPECT_NE(output.mErr.find(c.mReason), std::string::npos) << c.mText << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/lines.langdb")) << c.mText;
    }
}

// cvpack langres: the same text with one line becomes that line's ".langres" file; any other count fails
// and leaves no file.
TEST(LanguageDatabaseTool, OneLineBecomesALineResource) {
    cvtest::TempDir temp;
    const std::string source = temp.WriteFile("hello.txt", "line 7\n"
                                                           "prefix = Hero\n"
                                                           "text = Hello [waves] there\n"
                                                           "flags = Hide Subtitles\n");
    const std::string target = temp.Path() + "/hello.langres";
    ObjCacheManager cache;
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"langres", source, target}, output), ePackTool_Done) << output.mErr;
    const std::string file = temp.ReadFile("hello.langres");
    std::vector<uint8_t> bytes(file.begin(), file.end());
    MetaStreamMemoryFile memory("hello.langres", &bytes);
    MetaStream stream;
    // The file holds the line itself with no database around it, so it is read straight into a
    // LanguageResource.
    LanguageResource line;
    ASSERT_TRUE(stream.OpenFromFile(&memory, MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(stream, &line, GetMetaClassDescription<LanguageResource>()));
    stream.Close();
    EXPECT_EQ(line.GetId(), 7);
    EXPECT_EQ(line.GetPrefix(), "Hero");
    EXPECT_EQ(line.GetText(), "Hello [waves] there");
    EXPECT_EQ(line.GetFlags(), uint32_t(LanguageResource::eFlag_HideSubtitles));

    // No entry and two entries lie on either side of the one allowed; both lists are otherwise
    // well formed, so the count alone is the reason.
    for (const char* text : {"# none\n", "line 1\ntext = a\nline 2\ntext = b\n"}) {
        const std::string wrong = temp.WriteFile("wrong.txt", text);
        PackToolOutput failed;
        EXPECT_EQ(RunPackTool({"langres", wrong, temp.Path() + "/wrong.langres"}, failed), ePackTool_Failed)
            << text;
        EXPECT_NE(failed.mErr.find("exactly one"), std::string::npos) << failed.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/wrong.langres")) << text;
    }
}

} // namespace
