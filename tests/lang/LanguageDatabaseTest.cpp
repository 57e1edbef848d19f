// The legacy language database: lines by id and by file name, its stream with the lines' flag names,
// loading through the object cache, damaged files (line files too), and which database is current.
#include <gtest/gtest.h>

#include "lang/LanguageDatabase.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace cvtest {
namespace {

LanguageDatabase MakeDatabase(const std::vector<LanguageResource>& lines) {
    LanguageDatabase database;
    for (const LanguageResource& line : lines)
        database.mLanguageResources[line.mId] = line;
    return database;
}

int32_t IdOf(const Ptr<LanguageResource>& line) {
    return line ? line->mId : -1;
}

// By file name: the lines in ascending id order, a name (animation or voice) compared exactly, or the
// text read as atoi does when that is not 0. A voice named "42" on line 5 wins over line 42.
TEST(LanguageDatabase, FindResourceByFile) {
    LangWorld world;
    LanguageDatabase database =
        MakeDatabase({MakeLine(5, "five", "42"), MakeLine(7, "seven", "", "hello.anm"),
                      MakeLine(42, "forty-two"), MakeLine(-3, "negative")});
    struct Case {
        const char* mText;
        int32_t mFound; // -1: none
    };
    const Case cases[] = {
        {"42", 5},         {"0042", 42},        {"0", -1},     {"", -1},     {"hello.anm", 7},
        {"HELLO.ANM", -1}, {" 42", 42},         {"42abc", 42}, {"7", 7},     {"-3", -3},
        {"nothing", -1},   {"99999999999", -1}, {"+7", 7},     {"\t\n7", 7}, {"- 3", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdOf(database.FindResourceByFile(String(c.mText))), c.mFound) << c.mText;
}

// By id: the line stored under it; lines cannot be added at run time.
TEST(LanguageDatabase, FindAndCreateResource) {
    LangWorld world;
    LanguageDatabase database = MakeDatabase({MakeLine(1, "one"), MakeLine(2, "two")});
    EXPECT_EQ(database.FindResource(2)->GetText(), "two");
    EXPECT_EQ(database.FindResource(3), nullptr);
    EXPECT_EQ(database.CreateResource(-1), nullptr);
    EXPECT_EQ(database.CreateResource(3), nullptr);
    EXPECT_EQ(database.mLanguageResources.size(), 2u);
}

// The setters mark a line changed; a line as read is unchanged.
TEST(LanguageDatabase, SettersMarkTheLineChanged) {
    LangWorld world;
    const struct {
        const char* mName;
        void (*mSet)(LanguageResource&);
    } setters[] = {
        {"SetText", [](LanguageResource& r) { r.SetText("new"); }},
        {"SetAnimation", [](LanguageResource& r) { r.SetAnimation(Handle<Animation>(String("a.anm"))); }},
        {"SetVoiceData", [](LanguageResource& r) { r.SetVoiceData(Handle<SoundData>(String("v.wav"))); }},
        {"SetShared", [](LanguageResource& r) { r.SetShared(true); }},
    };
    for (const auto& setter : setters) {
        LanguageResource line = MakeLine(1, "old");
        EXPECT_FALSE(line.IsChanged());
        setter.mSet(line);
        EXPECT_TRUE(line.IsChanged()) << setter.mName;
    }
}

// Walking the flag word's names from the head meets them from "Is Silent" (16) down to "Synthesized" (1).
TEST(LanguageDatabase, LineFlagNamesFromTheHead) {
    MetaMemberDescription* const flags =
        GetMetaClassDescription<LanguageResource>()->GetMemberDescription("mFlags");
    ASSERT_NE(flags, nullptr);
    std::vector<std::pair<std::string, uint32_t>> names;
    for (const MetaFlagDescription* f = flags->mpFlagDescriptions; f; f = f->mpNext)
        names.emplace_back(f->mpFlagName, f->mFlagValue);
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"Is Silent", 16},
                                                                    {"Is Voiced", 8},
                                                                    {"Hide Subtitles", 4},
                                                                    {"Lipsync ignore text", 2},
                                                                    {"Synthesized", 1}};
    EXPECT_EQ(names, expected);
}

// Written and read back by the engine's serialiser: every member, the handles by name; the run-time
// lip-sync animation is never written.
TEST(LanguageDatabase, StreamRoundTrip) {
    LangWorld world;
    LanguageDatabase written = MakeDatabase(
        {MakeLine(3, "Hello [smiles] there", "hello.wav", "hello.anm", "Guard"), MakeLine(9, "")});
    LanguageResource& line = written.mLanguageResources[3];
    line.mFlags.mFlags = LanguageResource::eFlag_IsVoiced | LanguageResource::eFlag_HideSubtitles;
    line.mShared = true;
    line.mbNoAnim = true;
    int lipsync = 0;
    line.mpLipsyncAnimation = &lipsync;
    bool ok = false;
    const std::vector<uint8_t> bytes = WriteDescribed(written, ok);
    ASSERT_TRUE(ok);
    LanguageDatabase read;
    ASSERT_TRUE(ReadDescribed(bytes, read));
    ASSERT_EQ(read.mLanguageResources.size(), 2u);
    const LanguageResource& back = read.mLanguageResources[3];
    EXPECT_EQ(back.mId, 3);
    EXPECT_EQ(back.mPrefix, "Guard");
    EXPECT_EQ(back.mText, "Hello [smiles] there");
    EXPECT_EQ(back.mhAnimation.GetObjectName(), "hello.anm");
    EXPECT_EQ(back.mhVoiceData.GetObjectName(), "hello.wav");
    EXPECT_TRUE(back.mShared);
    EXPECT_FALSE(back.mAllowSharing);
    EXPECT_TRUE(back.mbNoAnim);
    EXPECT_EQ(back.mpLipsyncAnimation, nullptr);
    EXPECT_EQ(back.GetFlags(), 0xCu);
    EXPECT_TRUE(read.mLanguageResources[9].mhVoiceData.IsEmpty());
}

// A database file loads through the object cache by its name and extension.
TEST(LanguageDatabase, LoadsThroughTheCache) {
    LangWorld world;
    LanguageDatabase written = MakeDatabase({MakeLine(1, "one"), MakeLine(2, "two", "two.wav")});
    ASSERT_TRUE(LangWorld::WriteObject("english.langdb", written));
    EXPECT_EQ(MetaClassDescription::FindByExtension("langdb"), GetMetaClassDescription<LanguageDatabase>());
    const Handle<LanguageDatabase> handle(String("English.LANGDB"));
    LanguageDatabase* const database = handle.GetObject();
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->FindResource(1)->GetText(), "one");
    EXPECT_EQ(IdOf(database->FindResourceByFile(String("two.wav"))), 2);
}

// Damaged files fail to load with one console error each: cut anywhere, a count beyond the bytes, a line
// stored under another id than its own (a look-up would answer the wrong line).
TEST(LanguageDatabase, DamagedFilesFailWithOneError) {
    LangWorld world;
    LanguageDatabase good = MakeDatabase({MakeLine(1, "one", "one.wav"), MakeLine(2, "two")});
    bool ok = false;
    std::vector<uint8_t> bytes;
    {
        MetaStream s;
        ASSERT_TRUE(OpenWrite(s, bytes, Format::Plain));
        ASSERT_TRUE(PerformMetaSerialize(s, &good, GetMetaClassDescription<LanguageDatabase>()));
        ASSERT_TRUE(s.Close());
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    for (size_t length = 0; length < bytes.size(); ++length)
        damaged.emplace_back("cut" + std::to_string(length) + ".langdb",
                             std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
    LanguageDatabase misplaced = MakeDatabase({MakeLine(1, "one")});
    misplaced.mLanguageResources[7] = MakeLine(8, "eight");
    damaged.emplace_back("misplaced.langdb", WriteDescribed(misplaced, ok));
    ASSERT_TRUE(ok);
    // An empty database's file ends with its line count: made to promise far more lines than follow.
    LanguageDatabase empty;
    std::vector<uint8_t> counted = WriteDescribed(empty, ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(counted.size(), 4u);
    ASSERT_EQ(counted.back(), 0);
    counted.back() = 0x40;
    damaged.emplace_back("counted.langdb", counted);

    for (const auto& [name, file] : damaged) {
        world.WriteBytes(name, file);
        const ConsoleErrorCount errors;
        const Handle<LanguageDatabase> handle(String(name.c_str()));
        EXPECT_EQ(handle.GetObject(), nullptr) << name;
        EXPECT_EQ(errors.Errors(), 1) << name;
    }
}

// A line file of either kind (as a chore names one) cut anywhere loads nothing: no half-read line.
template <class Line> void ExpectCutLinesLoadNothing(LangWorld& world, Line& line, const char* extension) {
    bool ok = false;
    const std::vector<uint8_t> bytes = WriteDescribed(line, ok);
    ASSERT_TRUE(ok);
    for (size_t length = 0; length < bytes.size(); ++length) {
        const std::string name = "cut" + std::to_string(length) + extension;
        world.WriteBytes(name, std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
        EXPECT_EQ(Handle<Line>(String(name.c_str())).GetObject(), nullptr) << name;
    }
    world.WriteBytes(std::string("whole") + extension, bytes);
    EXPECT_NE(Handle<Line>(String((std::string("whole") + extension).c_str())).GetObject(), nullptr);
}

TEST(LanguageLines, CutLineFilesLoadNothing) {
    LangWorld world;
    LanguageResource older = MakeLine(3, "Halt! [loudly] Who goes there?", "guard.wav", "guard.anm", "Guard");
    ExpectCutLinesLoadNothing(world, older, ".langres");
    LanguageRes newer;
    newer.mID = 12;
    LanguageResLocal& local = newer.mLocalData.PushBackDefault();
    local.mPrefix = "Guard";
    local.mText = "Salut";
    ExpectCutLinesLoadNothing(world, newer, ".lang");
}

// The current database: the one made current, else the preference's (here none: "english.langdb");
// it stays in memory while current; a name that is not one file name is refused.
TEST(LanguageDatabase, CurrentDatabase) {
    LangWorld world;
    EXPECT_EQ(LanguageDatabase::GetCurrent().GetObjectName(), "english.langdb");
    LanguageDatabase german = MakeDatabase({MakeLine(1, "eins")});
    ASSERT_TRUE(LangWorld::WriteObject("german.langdb", german));

    ASSERT_TRUE(LanguageDatabase::MakeCurrent(String("german.langdb")));
    const Handle<LanguageDatabase> current = LanguageDatabase::GetCurrent();
    EXPECT_EQ(current.GetObjectName(), "german.langdb");
    HandleObjectInfo* const record = current.GetHandleObjectInfo();
    EXPECT_TRUE(record->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
    // The file was there: it loaded at once.
    EXPECT_NE(record->mpObject, nullptr);

    // A database without file yet stays current by name and loads on first use.
    ASSERT_TRUE(LanguageDatabase::MakeCurrent(String("french.langdb")));
    EXPECT_FALSE(record->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
    HandleObjectInfo* const french = LanguageDatabase::GetCurrent().GetHandleObjectInfo();
    EXPECT_EQ(french->mpObject, nullptr);
    EXPECT_FALSE(french->HasFlags(HandleObjectInfo::eObjInfo_LoadFailed));

    for (const char* refused :
         {"../german.langdb", "sub/german.langdb", "sub\\german.langdb", "", "C:x.langdb"}) {
        const ConsoleErrorCount errors;
        EXPECT_FALSE(LanguageDatabase::MakeCurrent(String(refused))) << refused;
        EXPECT_EQ(errors.Errors(), 1) << refused;
        EXPECT_EQ(LanguageDatabase::GetCurrent().GetObjectName(), "french.langdb") << refused;
    }

    // Asked for before its file came (its folder opened later): made current again, it loads.
    EXPECT_EQ(LanguageDatabase::GetCurrent().GetObject(), nullptr);
    EXPECT_TRUE(french->HasFlags(HandleObjectInfo::eObjInfo_LoadFailed));
    LanguageDatabase frenchLines = MakeDatabase({MakeLine(1, "un")});
    ASSERT_TRUE(LangWorld::WriteObject("french.langdb", frenchLines));
    ASSERT_TRUE(LanguageDatabase::MakeCurrent(String("french.langdb")));
    ASSERT_NE(french->mpObject, nullptr);
    EXPECT_EQ(LanguageDatabase::GetCurrent().GetObject()->FindResource(1)->GetText(), "un");

    LanguageDatabase::ReleaseLoaded();
    EXPECT_FALSE(french->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
    EXPECT_EQ(LanguageDatabase::GetCurrent().GetObjectName(), "english.langdb");
}

} // namespace
} // namespace cvtest
