// The newer language system: the lookup of a line by id (the mapped database first, then the list;
// aliases one step or along the chain), the databases' list, the choice of a line's text, the ".landb"
// stream, and the script host's proxy over it.
#include <gtest/gtest.h>

#include "app/seams/SubsystemSeams.h"
#include "lang/InstallLangSeams.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageSelection.h"
#include "object/MetaClassDescription.h"
#include "script/LanguageResProxy.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace cvtest {
namespace {

// A line with one local data per (languages, text), the prefix "<text> speaker".
LanguageRes MakeRes(uint32_t id, uint32_t alias,
                    const std::vector<std::pair<uint32_t, const char*>>& texts = {}) {
    LanguageRes line;
    line.mID = id;
    line.mIDAlias = alias;
    for (const auto& [languages, text] : texts) {
        LanguageResLocal& local = line.mLocalData.PushBackDefault();
        local.mText = text;
        local.mPrefix = std::string(text) + " speaker";
        local.mLocalInfo.mFlags.mFlags = languages;
    }
    return line;
}

void Add(LanguageDB& database, const LanguageRes& line) {
    database.mLanguageResources[line.mID] = line;
}

uint32_t IdOf(const LanguageRes* line) {
    return line ? line->mID : 0;
}

bool sEndless = false;
LanguageDB* sMapped = nullptr;

struct LookupWorld : LangWorld {
    LookupWorld() {
        sEndless = false;
        sMapped = nullptr;
        gLanguageLookupHooks.IsEndlessAliasChainAllowed = [] { return sEndless; };
        gLanguageLookupHooks.FindMappedDatabase = [](uint32_t) { return sMapped; };
    }
};

// Aliases: 10 -> 20 -> 30 takes one step with the option clear and the whole chain with it set; a chain
// back to an id it passed, or to an id without line, gives null; a line without alias is itself.
TEST(LanguageDB, AliasChain) {
    LookupWorld world;
    LanguageDB database;
    Add(database, MakeRes(10, 20));
    Add(database, MakeRes(20, 30));
    Add(database, MakeRes(30, 0));
    Add(database, MakeRes(40, 41));
    Add(database, MakeRes(41, 40));
    Add(database, MakeRes(50, 99));
    Add(database, MakeRes(60, 60));
    struct Case {
        uint32_t mId;
        bool mbEndless;
        uint32_t mFound; // 0: none
    };
    const Case cases[] = {
        {10, false, 20}, {10, true, 30}, {20, false, 30}, {30, false, 30}, {30, true, 30},
        {40, false, 41}, {40, true, 0},  {50, false, 0},  {50, true, 0},   {60, false, 60},
        {60, true, 0},   {0, false, 0},  {77, true, 0},
    };
    for (const Case& c : cases) {
        sEndless = c.mbEndless;
        LanguageDB* holder = &database;
        EXPECT_EQ(IdOf(LanguageDB::FindLanguageRes(c.mId, &holder)), c.mFound)
            << c.mId << (c.mbEndless ? " endless" : " one step");
        EXPECT_EQ(holder, c.mFound ? &database : nullptr) << c.mId;
    }
}

// The mapped database answers first; then the list, oldest first; an alias is looked up the same way.
TEST(LanguageDB, MappedDatabaseFirstThenTheList) {
    LookupWorld world;
    LanguageDB first;
    LanguageDB second;
    LanguageDB mapped;
    Add(first, MakeRes(1, 0, {{1, "first"}}));
    Add(second, MakeRes(1, 0, {{1, "second"}}));
    Add(second, MakeRes(2, 0, {{1, "second two"}}));
    Add(mapped, MakeRes(1, 2, {{1, "mapped"}}));
    LanguageDB* holder = nullptr;
    EXPECT_EQ(LanguageDB::FindLanguageRes(1, &holder)->GetText(LocalizeInfo{}), "first");
    EXPECT_EQ(holder, &first);
    sMapped = &mapped;
    EXPECT_EQ(LanguageDB::FindLanguageRes(1, &holder)->GetText(LocalizeInfo{}), "second two");
    EXPECT_EQ(holder, &second);
    // A mapped database without the id: the list answers.
    EXPECT_EQ(LanguageDB::FindLanguageRes(2, &holder)->GetText(LocalizeInfo{}), "second two");
    sMapped = nullptr;
    first.Unlink();
    EXPECT_EQ(LanguageDB::FindLanguageRes(1, nullptr)->GetText(LocalizeInfo{}), "second");
}

// Every database is listed from construction (copies too) until unlinked or destroyed; a clear empties
// the lines, the registry and the id ranges.
TEST(LanguageDB, ListAndClear) {
    LangWorld world;
    const int32_t before = LanguageDB::GetListedCount();
    {
        LanguageDB database;
        Add(database, MakeRes(5, 0));
        database.mRegistry[String("speaker")] = 3;
        database.mIDRanges.PushBack(TRange<uint32_t>{1, 100});
        EXPECT_EQ(LanguageDB::GetListedCount(), before + 1);
        const LanguageDB copy = database;
        EXPECT_EQ(LanguageDB::GetListedCount(), before + 2);
        EXPECT_NE(LanguageDB::FindLanguageRes(5, nullptr), nullptr);
        database.Clear();
        EXPECT_TRUE(database.mLanguageResources.empty());
        EXPECT_TRUE(database.mRegistry.empty());
        EXPECT_EQ(database.mIDRanges.GetSize(), 0);
        EXPECT_EQ(copy.mLanguageResources.size(), 1u);
        database.Unlink();
        database.Unlink();
        EXPECT_EQ(LanguageDB::GetListedCount(), before + 1);
    }
    EXPECT_EQ(LanguageDB::GetListedCount(), before);
}

// The text for a language: the first local data of that language, else the first there is; nothing
// without local data. Without localisation folders the current language is english.
TEST(LanguageDB, TextForTheLanguage) {
    LangWorld world;
    const uint32_t english = GetLanguageLocalizeFlag(String("english"));
    const uint32_t german = GetLanguageLocalizeFlag(String("german"));
    const uint32_t french = GetLanguageLocalizeFlag(String("french"));
    const LanguageRes line =
        MakeRes(1, 0, {{french, "Bonjour"}, {english | german, "Hello"}, {german, "Hallo"}});
    struct Case {
        uint32_t mWanted;
        const char* mText;
    };
    const Case cases[] = {{german, "Hello"},
                          {french, "Bonjour"},
                          {english, "Hello"},
                          {GetLanguageLocalizeFlag(String("korean")), "Bonjour"},
                          {0, "Bonjour"}};
    for (const Case& c : cases) {
        LocalizeInfo info;
        info.mFlags.mFlags = c.mWanted;
        EXPECT_EQ(line.GetText(info), c.mText) << c.mWanted;
        EXPECT_EQ(line.GetPrefix(info).StdString(), std::string(c.mText) + " speaker") << c.mWanted;
    }
    EXPECT_EQ(MakeRes(2, 0).GetText(LocalizeInfo{}), "");
    LanguageDB database;
    EXPECT_EQ(database.GetLocalizeInfo().mFlags.mFlags, english);
}

// ".landb" written and read back: every member; the loaded database joins the list. Damaged files fail
// with one console error.
TEST(LanguageDB, StreamRoundTripAndDamage) {
    LangWorld world;
    LanguageDB written;
    written.mFlags.mFlags = 1;
    LanguageRes line = MakeRes(12, 11, {{2, "Salut"}});
    line.mFlags.mFlags = 8;
    line.mhVoiceData = Handle<SoundData>(String("salut.wav"));
    line.mhAnimation = Handle<Animation>(String("salut.anm"));
    Add(written, line);
    written.mIDRanges.PushBack(TRange<uint32_t>{10, 19});
    written.mRegistry[String("Guard")] = 4;
    ASSERT_TRUE(LangWorld::WriteObject("lines.landb", written));
    written.Unlink();

    const Handle<LanguageDB> handle(String("lines.landb"));
    LanguageDB* const read = handle.GetObject();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mFlags.mFlags, 1u);
    ASSERT_EQ(read->mIDRanges.GetSize(), 1);
    EXPECT_EQ(read->mIDRanges[0].max, 19u);
    EXPECT_EQ(read->mRegistry[String("Guard")], 4);
    const LanguageRes* const back = read->FindResource(12);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mIDAlias, 11u);
    EXPECT_EQ(back->mFlags.mFlags, 8u);
    EXPECT_EQ(back->mhVoiceData.GetObjectName(), "salut.wav");
    EXPECT_EQ(back->mhAnimation.GetObjectName(), "salut.anm");
    ASSERT_EQ(back->mLocalData.GetSize(), 1);
    EXPECT_EQ(back->mLocalData[0].mText, "Salut");
    EXPECT_EQ(back->mLocalData[0].mLocalInfo.mFlags.mFlags, 2u);

    bool ok = false;
    LanguageDB misplaced;
    misplaced.mLanguageResources[3] = MakeRes(4, 0);
    const std::vector<uint8_t> misplacedBytes = WriteDescribed(misplaced, ok);
    misplaced.Unlink();
    ASSERT_TRUE(ok);
    LanguageDB good;
    Add(good, MakeRes(1, 0, {{1, "one"}}));
    const std::vector<uint8_t> goodBytes = WriteDescribed(good, ok);
    good.Unlink();
    ASSERT_TRUE(ok);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged = {{"misplaced.landb", misplacedBytes}};
    for (size_t length = 0; length < goodBytes.size(); length += 3)
        damaged.emplace_back("cut" + std::to_string(length) + ".landb",
                             std::vector<uint8_t>(goodBytes.begin(), goodBytes.begin() + length));
    const int32_t listed = LanguageDB::GetListedCount();
    for (const auto& [name, file] : damaged) {
        world.WriteBytes(name, file);
        const ConsoleErrorCount errors;
        EXPECT_EQ(Handle<LanguageDB>(String(name.c_str())).GetObject(), nullptr) << name;
        EXPECT_EQ(errors.Errors(), 1) << name;
    }
    // A failed load leaves no half-read database in the list.
    EXPECT_EQ(LanguageDB::GetListedCount(), listed);
}

// The script host's proxy reads its line through the seam the library installs: id 0 and an unknown id
// give "" and flags 0; a line gives its text, prefix and flags, and PushValue hands scripts its text.
TEST(LanguageResProxy, TextThroughTheLibrary) {
    LangWorld world;
    const LangSeams savedLang = gLangSeams;
    const ScriptHostSeams savedHost = gScriptHostSeams;
    InstallLangSeams();
    LanguageDB database;
    LanguageRes line = MakeRes(7, 0, {{GetLanguageLocalizeFlag(String("english")), "Ahoy"}});
    line.mFlags.mFlags = 8;
    Add(database, line);

    struct Case {
        uint32_t mID;
        const char* mText;
        const char* mPrefix;
        uint32_t mFlags;
    };
    const Case cases[] = {{0, "", "", 0}, {3, "", "", 0}, {7, "Ahoy", "Ahoy speaker", 8}};
    for (const Case& c : cases) {
        LanguageResProxy proxy;
        proxy.mID = c.mID;
        EXPECT_EQ(proxy.GetCurrentText(), c.mText) << c.mID;
        EXPECT_EQ(proxy.GetCurrentPrefix(), c.mPrefix) << c.mID;
        EXPECT_EQ(proxy.GetFlags(), c.mFlags) << c.mID;
    }
    MetaClassDescription* const type = GetMetaClassDescription<LanguageResProxy>();
    EXPECT_EQ(type->mClassSize, 4u);
    lua_State* const L = luaL_newstate();
    LanguageResProxy proxy;
    proxy.mID = 7;
    Ptr<ScriptObject> used;
    ScriptManager::PushValue(used, L, &proxy, type);
    ASSERT_TRUE(lua_isstring(L, -1));
    EXPECT_STREQ(lua_tostring(L, -1), "Ahoy");
    lua_close(L);

    gLangSeams = savedLang;
    gScriptHostSeams = savedHost;
}

} // namespace
} // namespace cvtest
