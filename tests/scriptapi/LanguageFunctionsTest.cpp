// The language database functions from scripts over a started engine: a line's text by id, with its
// director's comments stripped as the argument or, without it, the preference says; the current database
// chosen by name and kept in the preferences; an empty database written; lines found by file and handed to
// scripts as objects; a line's animation changed; a phoneme table filled; the newer system's lines by text
// id; and the open localisations switched by name.
#include "tests/scriptapi/StartedEngineTest.h"

#include "anim/Animation.h"
#include "anim/behave/PhonemeTable.h"
#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "audio/SoundData.h"
#include "chore/Chore.h"
#include "filesys/FileSysBase.h"
#include "foundation/Set.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageDatabase.h"
#include "object/MetaClassDescription.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaContainers.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "script/ScriptObject.h"
#include "tests/object/StreamTestSupport.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace cvtest {
namespace {

// The game holds "english.langdb" with lines 1 and 2.
class LanguageFunctions : public StartedEngineTest {
protected:
    void PrepareGame() override {
        // The lines name their animations and voices through a cache, as the engine's own writer does.
        ObjCacheManager cache;
        WriteDatabases();
        cache.Shutdown();
        // The folder new databases are written into.
        Temp().WriteFile("game/Pack/default/Language/readme.txt", "new databases");
    }
    void WriteDatabases() {
        LanguageDatabase database;
        database.mLanguageResources[1].mId = 1;
        database.mLanguageResources[1].mText = "  Hello [smiles] there {waves} ";
        database.mLanguageResources[2].mId = 2;
        database.mLanguageResources[2].mText = "Second";
        // A voiced line with its animation, voice and speaker, and one the lip sync reads without its text.
        LanguageResource& voiced = database.mLanguageResources[42];
        voiced.mId = 42;
        voiced.mText = "Evening [tips hat]";
        voiced.mPrefix = "Hero";
        voiced.mhAnimation = Handle<Animation>(String("evening.anm"));
        voiced.mhVoiceData = Handle<SoundData>(String("evening.wav"));
        voiced.mFlags.mFlags = LanguageResource::eFlag_IsVoiced | LanguageResource::eFlag_LipsyncIgnoreText;
        database.mLanguageResources[50].mId = 50;
        database.mLanguageResources[50].mText = "Named 42";
        database.mLanguageResources[50].mhVoiceData = Handle<SoundData>(String("42"));
        bool ok = false;
        const std::vector<uint8_t> bytes = WriteDescribed(database, ok);
        ASSERT_TRUE(ok);
        Temp().WriteFile("game/Pack/default/english.langdb", std::string(bytes.begin(), bytes.end()));
        LanguageDatabase german;
        german.mLanguageResources[1].mId = 1;
        german.mLanguageResources[1].mText = "Hallo";
        const std::vector<uint8_t> germanBytes = WriteDescribed(german, ok);
        ASSERT_TRUE(ok);
        Temp().WriteFile("game/Pack/default/german.langdb",
                         std::string(germanBytes.begin(), germanBytes.end()));
    }
    // The member of the object by its type description's name.
    template <class T> static const T* Member(const ScriptObject& object, const char* name) {
        for (MetaMemberDescription* m = object.GetObjectDescription()->mpFirstMember; m; m = m->mpNextMember)
            if (std::string(m->mpName) == name)
                return reinterpret_cast<const T*>(static_cast<const char*>(object.GetObject()) + m->mOffset);
        return nullptr;
    }
};

} // namespace

TEST_F(LanguageFunctions, TextFromId) {
    struct Case {
        const char* mCall;
        const char* mText;
    };
    const Case cases[] = {
        // Without the argument: the preference, true when missing.
        {"LanguageGetTextFromID('english', 1)", "Hello there"},
        {"LanguageGetTextFromID('english', 1, true)", "Hello there"},
        {"LanguageGetTextFromID('english', 1, false)", "  Hello [smiles] there {waves} "},
        // nil is given, and false.
        {"LanguageGetTextFromID('english', 1, nil)", "  Hello [smiles] there {waves} "},
        {"LanguageGetTextFromID('english.langdb', 2.9)", "Second"},
        {"LanguageGetTextFromID('english', 3)", ""},
        {"LanguageGetTextFromID('klingon', 1)", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string("return ") + c.mCall), c.mText) << c.mCall;

    GameEngine::GetPreferences()->SetKeyValue(kPropKeyStripDirectorsComments, false);
    EXPECT_EQ(Run("return LanguageGetTextFromID('english', 1)"), "  Hello [smiles] there {waves} ");
    EXPECT_EQ(Run("return LanguageGetTextFromID('english', 1, true)"), "Hello there");
}

// The current database by name: the extension is completed, the file name kept in the preferences; a
// database that does not load changes nothing; a name with a folder in it is refused.
TEST_F(LanguageFunctions, ChooseTheDatabase) {
    EXPECT_EQ(Run("return LanguageGetCurLanguage()"), "english");
    Run("LanguageSetDatabase('german')");
    String kept;
    ASSERT_TRUE(GameEngine::GetPreferences()->GetKeyValue(kPropKeyGameLanguageDatabase, kept));
    EXPECT_EQ(kept, String("german.langdb"));
    EXPECT_EQ(Run("return LanguageGetCurLanguage()"), "german");
    EXPECT_EQ(Run("return LanguageGetTextFromID(LanguageGetDatabase(), 1)"), "Hallo");
    Run("LanguageSetDatabase('english')");
    ASSERT_TRUE(GameEngine::GetPreferences()->GetKeyValue(kPropKeyGameLanguageDatabase, kept));
    EXPECT_EQ(kept, String("english.langdb"));
    EXPECT_EQ(Run("return LanguageGetCurLanguage()"), "english");

    Run("LanguageSetDatabase('klingon')");
    ASSERT_TRUE(GameEngine::GetPreferences()->GetKeyValue(kPropKeyGameLanguageDatabase, kept));
    EXPECT_EQ(kept, String("english.langdb"));
    EXPECT_EQ(ErrorsOn("ScriptError"), 0u);
    for (const char* refused : {"'../german'", "'Pack/german'", "'a\\\\german'"}) {
        Run(std::string("LanguageSetDatabase(") + refused + ")");
        EXPECT_EQ(Run("return LanguageGetCurLanguage()"), "english") << refused;
    }
    EXPECT_EQ(ErrorsOn("ScriptError"), 3u);
}

// A created database is an empty file under the pack location's "Language" folder; a database that
// loads already is not written again.
TEST_F(LanguageFunctions, CreateAnEmptyDatabase) {
    EXPECT_EQ(Run("return LanguageCreateDatabase('spare')"), "true");
    const std::string written = Temp().Path() + "/game/Pack/default/Language/spare.langdb";
    ASSERT_TRUE(std::filesystem::exists(written));
    Run("LanguageCreateDatabase('english')");
    EXPECT_EQ(Run("return LanguageCreateDatabase('english')"), "false");
    EXPECT_EQ(ErrorsOn("ScriptError"), 2u);
    EXPECT_EQ(Run("return LanguageCreateDatabase('../spare')"), "false");
    EXPECT_EQ(Run("return LanguageCreateDatabase('')"), "false");
    // The file reads back as a database without lines.
    const std::string bytes = Temp().ReadFile("game/Pack/default/Language/spare.langdb");
    LanguageDatabase back;
    ASSERT_TRUE(ReadDescribed(std::vector<uint8_t>(bytes.begin(), bytes.end()), back));
    EXPECT_TRUE(back.mLanguageResources.empty());
}

// A database just written is one the game can choose at once: the look for it before the write does not
// keep it from loading afterwards.
TEST_F(LanguageFunctions, CreatedDatabaseCanBeChosen) {
    EXPECT_EQ(Run("return LanguageCreateDatabase('spare')"), "true");
    Run("LanguageSetDatabase('spare')");
    String kept;
    ASSERT_TRUE(GameEngine::GetPreferences()->GetKeyValue(kPropKeyGameLanguageDatabase, kept));
    EXPECT_EQ(kept, String("spare.langdb"));
    EXPECT_EQ(Run("return LanguageGetCurLanguage()"), "spare");
    EXPECT_EQ(Run("return LanguageGetResource('spare', 1)"), "nil");
    EXPECT_EQ(Run("return LanguageCreateDatabase('spare')"), "false");
}

// Lines by file: the animation's or voice's exact name, else the text read as an id; never stripped.
TEST_F(LanguageFunctions, LinesByFile) {
    struct Case {
        const char* mCall;
        const char* mResult;
    };
    const Case cases[] = {
        {"LanguageGetTextFromFile('english', 'evening.wav')", "Evening [tips hat]"},
        {"LanguageGetPrefixFromFile('english', 'evening.anm')", "Hero"},
        {"LanguageGetIDFromFile('english', 'evening.anm')", "42"},
        {"LanguageGetIDFromFile('english', 'EVENING.anm')", "0"},
        // The voice named "42" comes after line 42 itself.
        {"LanguageGetIDFromFile('english', '42')", "42"},
        {"LanguageGetIDFromFile('english', '2')", "2"},
        {"LanguageGetIDFromFile('english', 'nothing')", "0"},
        {"LanguageGetTextFromFile('klingon', 'evening.wav')", ""},
        {"LanguageGetPrefixFromFile('english', 'nothing')", ""},
        {"LanguageGetRecordLipSyncIgnoreText('english', 42)", "true"},
        {"LanguageGetRecordLipSyncIgnoreText('english', 1)", "false"},
        {"LanguageGetRecordLipSyncIgnoreText('english', 7)", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string("return ") + c.mCall), c.mResult) << c.mCall;
}

// A line reaches scripts as the object of the line itself, the same object each time; the object shows
// the line's members through its description, and empties when the database goes.
TEST_F(LanguageFunctions, LineObjects) {
    EXPECT_EQ(
        Run("line = LanguageGetResource('english', 42) return line == LanguageGetResource('english', 42)"),
        "true");
    EXPECT_EQ(Run("return LanguageGetResource('english', 7)"), "nil");
    EXPECT_EQ(Run("return LanguageGetResource('klingon', 42)"), "nil");
    lua_State* const L = ScriptManager::GetState();
    lua_getglobal(L, "line");
    const ScriptObject* const object = ScriptObject::FromTable(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetObjectDescription(), GetMetaClassDescription<LanguageResource>());
    ASSERT_NE(Member<String>(*object, "mText"), nullptr);
    EXPECT_EQ(*Member<String>(*object, "mText"), String("Evening [tips hat]"));
    EXPECT_EQ(Member<Handle<SoundData>>(*object, "mhVoiceData")->GetObjectName(), String("evening.wav"));
    EXPECT_EQ(Member<Flags>(*object, "mFlags")->mFlags, 0xAu);

    // The animation of a line changes by name; the line is marked changed.
    Run("LanguageSetAnimationFile('english', 42, 'other') LanguageSetAnimationFile('english', 7, 'none')");
    LanguageDatabase* const database = Handle<LanguageDatabase>(String("english.langdb")).GetObject();
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->FindResource(42)->GetAnimation().GetObjectName(), String("other"));
    EXPECT_TRUE(database->FindResource(42)->IsChanged());
    EXPECT_EQ(Run("return LanguageGetIDFromFile('english', 'other')"), "42");
    // Lines cannot be added at run time.
    Run("LanguageDatabaseAdd('english', 'new', 'a.anm', 'b.wav')");
    EXPECT_EQ(database->mLanguageResources.size(), 4u);

    // The database goes: the script's line object is empty, not a view of freed lines.
    database->mLanguageResources.erase(42);
    EXPECT_EQ(Run("return next(line) == nil"), "true");
    lua_getglobal(L, "line");
    EXPECT_EQ(ScriptObject::FromTable(L, -1), nullptr);
    lua_pop(L, 1);
}

// A phoneme takes an animation or a chore that loads; a resource of another kind, or one that does not
// load, leaves the table as it was.
TEST_F(LanguageFunctions, PhonemeTableEntries) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    cache->AddObject(String("face.ptable"), new PhonemeTable, GetMetaClassDescription<PhonemeTable>());
    cache->AddObject(String("mouth.anm"), new Animation, GetMetaClassDescription<Animation>());
    cache->AddObject(String("grin.chore"), new Chore, GetMetaClassDescription<Chore>());
    const PhonemeTable* const table = Handle<PhonemeTable>(String("face.ptable")).GetObject();
    ASSERT_NE(table, nullptr);
    Run("PhonemeTableAddAnimation('face', 'AA', 'mouth.anm') PhonemeTableAddAnimation('face', 'MM', "
        "'grin.chore')");
    EXPECT_EQ(table->GetEntryName(Symbol("AA")), String("mouth.anm"));
    EXPECT_EQ(table->GetEntryName(Symbol("MM")), String("grin.chore"));
    Run("PhonemeTableAddAnimation('face', 'AA', 'english.langdb') PhonemeTableAddAnimation('face', 'AA', "
        "'gone.anm') "
        "PhonemeTableAddAnimation('nowhere', 'AA', 'mouth.anm')");
    EXPECT_EQ(table->GetEntryName(Symbol("AA")), String("mouth.anm"));
    Run("PhonemeTableAddAnimation('face', 'AA', 'grin.chore')");
    EXPECT_EQ(table->GetEntryName(Symbol("AA")), String("grin.chore"));
}

// The newer system's lines by their text ids: leading zeros and spaces read as the number, text without
// digits as id 0 (no line), a number past 32 bits as the largest id; comments stripped as the argument or
// the preference says.
TEST_F(LanguageFunctions, NewerLinesByTextId) {
    LanguageDB database;
    LanguageRes& line = database.mLanguageResources[7];
    line.mID = 7;
    LanguageResLocal& local = line.mLocalData.PushBackDefault();
    local.mText = "Tide's in [sighs]";
    local.mPrefix = "Keeper";
    LanguageRes& last = database.mLanguageResources[4294967295u];
    last.mID = 4294967295u;
    last.mLocalData.PushBackDefault().mText = "Last light";
    struct Case {
        const char* mCall;
        const char* mResult;
    };
    const Case cases[] = {
        {"LangGetTextFromID('7')", "Tide's in"},
        {"LangGetTextFromID(7)", "Tide's in"},
        {"LangGetTextFromID(' 007')", "Tide's in"},
        {"LangGetTextFromID('7', false)", "Tide's in [sighs]"},
        {"LangGetTextFromID('7', true)", "Tide's in"},
        {"LangGetTextFromID('x7')", ""},
        {"LangGetTextFromID('8')", ""},
        // Past 32 bits an id reads as the largest one, as the unsigned long of the platform's 32-bit
        // conversion gives it, never as its low bits (which would be 7 here).
        {"LangGetTextFromID('4294967303')", "Last light"},
        {"LangGetTextFromID('-1')", "Last light"},
        {"LangGetPrefixFromID('7')", "Keeper"},
        {"LangGetPrefixFromID('70')", ""},
        {"LangGetCurLanguage()", "english"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string("return ") + c.mCall), c.mResult) << c.mCall;
    GameEngine::GetPreferences()->SetKeyValue(kPropKeyStripDirectorsComments, false);
    EXPECT_EQ(Run("return LangGetTextFromID('7')"), "Tide's in [sighs]");
}

// Localisation names are kept lower-cased: enabled in mixed case, found in capitals, listed in lower case;
// disabling one that is not there keeps the set; clearing empties it; a folder path is refused.
TEST_F(LanguageFunctions, OpenLocalizations) {
    Run("LocalizationClearAll()");
    EXPECT_EQ(Run("return #LocalizationGetAll()"), "0");
    Run("LocalizationSetEnabled('FrEnch', true) LocalizationSetEnabled('Extras', true)");
    EXPECT_EQ(Run("return LocalizationGetEnabled('FRENCH')"), "true");
    EXPECT_EQ(Run("return table.concat(LocalizationGetAll(), ',')"), "extras,french");
    Run("LocalizationSetEnabled('german', false)");
    EXPECT_EQ(Run("return table.concat(LocalizationGetAll(), ',')"), "extras,french");
    Run("LocalizationSetEnabled('EXTRAS', false)");
    EXPECT_EQ(Run("return table.concat(LocalizationGetAll(), ',')"), "french");
    EXPECT_EQ(Run("return LocalizationGetEnabled('extras')"), "false");
    EXPECT_EQ(ErrorsOn("ScriptError"), 0u);
    Run("LocalizationSetEnabled('../up', true) LocalizationSetEnabled('a/b', true)");
    EXPECT_EQ(ErrorsOn("ScriptError"), 2u);
    EXPECT_EQ(Run("return table.concat(LocalizationGetAll(), ',')"), "french");
    Run("LocalizationClearAll()");
    EXPECT_EQ(Run("return #LocalizationGetAll()"), "0");
    Set<String> stored;
    ASSERT_TRUE(GameEngine::GetPreferences()->GetKeyValue(kPropKeyOpenLocalizations, stored));
    EXPECT_TRUE(stored.empty());
}

} // namespace cvtest
