// Saves that cannot hurt the game they fail to load: crafted saves (an inflate bomb, sets named like
// other kinds of resources, a rule key in a damaged file, no script or a missing one) are each refused
// with one console error before anything is torn down; every record of the cache, the open scene, its
// agent and the script globals are as they were after each, and the engine's memory stays within bounds
// across them all. Saves a load would refuse are refused when they are made.
#include "tests/game/SaveGameTestSupport.h"

#include "filesys/ZlibRaw.h"
#include "foundation/ByteOrder.h"
#include "game/logic/Rule.h"
#include "render/C3Texture.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "render/RenderMetaTypes.h"
#include "scene/AgentKeys.h"
#include "lang/LanguageDB.h"
#include "object/HandleObjectInfo.h"
#include "object/RuntimePropertySets.h"
#include "tests/support/ProcessMemory.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

namespace cvtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// How much the engine may hold at once while it reads the whole table.
constexpr uint64_t kPeakGrowthLimit = 100ull << 20;
// The inflated body of the bomb: far past what a save may hold, and past the peak limit.
constexpr uint64_t kBombBodyBytes = 160ull << 20;

// A plain save stream made compressed, its body followed by `zeros` zero bytes and 64 KB of noise that
// no reader looks at (they come after everything the record names): declared and inflated, the body is
// that long. The noise keeps the packed bytes well within deflate's ratio, so the length is plausible.
std::string Inflating(const std::string& plain, uint64_t zeros) {
    const uint32_t classes = LoadLE32(reinterpret_cast<const uint8_t*>(plain.data()) + 4);
    const size_t header = 8 + 12 * size_t(classes);
    constexpr int kNoiseBytes = 65536;
    std::vector<uint8_t> body(plain.begin() + std::ptrdiff_t(header), plain.end());
    // Reserved whole: the noise must not move the zeros (160 MB) once more.
    body.reserve(body.size() + zeros + kNoiseBytes);
    body.resize(body.size() + zeros);
    uint32_t noise = 0x9E3779B9u;
    for (int i = 0; i < kNoiseBytes; ++i) {
        noise = noise * 1664525u + 1013904223u;
        body.push_back(uint8_t(noise >> 24));
    }
    std::vector<uint8_t> packed;
    EXPECT_TRUE(DeflateRaw(body.data(), body.size(), packed));
    uint8_t word[8];
    StoreLE32(word, MetaStream::kMagicMOCM);
    StoreLE32(word + 4, uint32_t(body.size()));
    std::string out(reinterpret_cast<const char*>(word), sizeof word);
    out.append(plain, 4, header - 4);
    out.append(packed.begin(), packed.end());
    return out;
}

// What a refusal must leave alone.
struct GameState {
    std::vector<std::string> mRecords; // every cache record, with the key count of a set in memory
    std::vector<std::string> mScenes;
    std::string mGuard; // where the guard stands
    std::string mWatch; // a script global
    const void* mpScriptState = nullptr;
    std::string mBootScript;
    bool operator==(const GameState&) const = default;
};

class SaveGameRefusals : public SaveGameTest {
protected:
    SaveGameRefusals() {
        GetMetaClassDescription<LanguageRes>();
        WriteFile(GameFolder::ePack, "after.lua", "");
    }
    // A fresh start forgets the placements of the last load still waiting for their agents: the tests
    // after this one see none.
    ~SaveGameRefusals() override { LoadNow("after.lua"); }

    // A harbour scene with its guard moved from his start, a script state with a global, a journal.
    void StartGame() {
        Scene* const scene = MakeScene("keep.scene");
        scene->FindOrAddAgentInfo(String("guard"), Handle<PropertySet>(), Vector3(1, 0, 0), Quaternion(),
                                  false);
        scene->Open();
        Agent::FindAgent(Symbol("guard"))->GetNode()->SetLocalPosition(Vector3(2, 0, 3));
        StartScripts("watch = 'the lamps are lit'");
        GetOrCreatePropertySet(String("journal.prop"))
            .GetObject()
            ->SetKeyValue(Symbol("Chapter"), int32_t(5));
    }

    GameState Snapshot() {
        GameState state;
        for (HandleObjectInfo* record = mCache.GetFirstObject(); record && record != mCache.GetNullObject();
             record = mCache.GetNextObject()) {
            std::string text = record->mObjectName.StdString();
            if (record->mpObjDescription == GetMetaClassDescription<PropertySet>() && record->mpObject)
                text +=
                    " keys " + std::to_string(static_cast<PropertySet*>(record->mpObject)->GetNumKeys(false));
            state.mRecords.push_back(text);
        }
        std::sort(state.mRecords.begin(), state.mRecords.end());
        state.mScenes = OpenSceneNames();
        if (Agent* const guard = Agent::FindAgent(Symbol("guard"))) {
            const Vector3& p = guard->GetNode()->GetLocalTransform().mTrans;
            state.mGuard = std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
        }
        state.mWatch = Eval("return watch");
        state.mpScriptState = ScriptManager::GetState();
        state.mBootScript = ScriptManager::GetBootScript().StdString();
        int32_t chapter = 0;
        GetOrCreatePropertySet(String("journal.prop")).GetObject()->GetKeyValue(Symbol("Chapter"), chapter);
        state.mRecords.push_back("journal chapter " + std::to_string(chapter));
        return state;
    }

    // Takes the run-time set of that name out of the cache again.
    void DropSet(const char* name) {
        HandleObjectInfo* const record = mCache.FindObject(String(name));
        record->SetNonPurgeable(false);
        mCache.RemoveObject(record);
    }
};

struct CraftedSave {
    std::string mWhat;
    std::string mBytes;
};

// A record to run game.lua again, naming the sets given.
SaveGame RecordOf(const char* script, std::initializer_list<const char*> sets) {
    SaveGame record;
    record.mLuaDoFile = String(script);
    for (const char* name : sets)
        record.mRuntimePropNames.insert(String(name));
    return record;
}

} // namespace

// Every crafted save is refused with one console error, leaves the game exactly as it was and asks for
// no script; the whole table, an inflate bomb of 160 MB among it, costs the engine under 100 MB. The good
// save they were made from loads.
TEST_F(SaveGameRefusals, CraftedSavesChangeNothing) {
    StartGame();
    PropertySet journal;
    journal.SetKeyValue(Symbol("Chapter"), int32_t(9));
    PropertySet withRule;
    Rule lamplighter;
    lamplighter.mName = String("Lamplighter");
    withRule.SetKeyValue(Symbol("Lamplighter Rule"), lamplighter);

    SaveGame good = RecordOf(kGameScript, {"journal.prop"});
    std::vector<CraftedSave> cases;
    cases.push_back({"an inflate bomb", Inflating(SaveStream(good, {&journal}, true), kBombBodyBytes)});
    for (const char* name : {"quest.rules", "journal.lang", "chapter.scene", "notes.note"}) {
        SaveGame named = RecordOf(kGameScript, {name});
        cases.push_back({std::string("a set named ") + name, SaveStream(named, {&journal})});
    }
    SaveGame ruleThenCut = RecordOf(kGameScript, {"quests.prop", "stories.prop"});
    cases.push_back({"a rule key, then a set that is not there", SaveStream(ruleThenCut, {&withRule})});
    SaveGame noScript = RecordOf("", {"journal.prop"});
    cases.push_back({"no script to start from", SaveStream(noScript, {&journal})});
    SaveGame goneScript = RecordOf("gone.lua", {"journal.prop"});
    cases.push_back({"a script that is not there", SaveStream(goneScript, {&journal})});

    const bool measured = ResetPeakResident();
    const uint64_t start = ResidentBytes("VmRSS:");
    for (const CraftedSave& c : cases) {
        mTemp.WriteFile("save/crafted.save", c.mBytes);
        const GameState before = Snapshot();
        TakeLines();
        EXPECT_FALSE(LoadNow("crafted")) << c.mWhat;
        const std::vector<std::string> reports = TakeReports("FileSystem");
        EXPECT_EQ(reports.size(), 1u) << c.mWhat << ": " << (reports.empty() ? "" : reports.back());
        EXPECT_TRUE(Snapshot() == before) << c.mWhat;
    }
    if (measured) {
        EXPECT_LT(ResidentBytes() - start, kPeakGrowthLimit) << "peak growth across the table";
    }
    EXPECT_FALSE(mCache.ExistObject(String("crafted:  lamplighter")));

    mTemp.WriteFile("save/crafted.save", SaveStream(good, {&journal}));
    ASSERT_TRUE(LoadNow("crafted"));
    int32_t chapter = 0;
    GetOrCreatePropertySet(String("journal.prop")).GetObject()->GetKeyValue(Symbol("Chapter"), chapter);
    EXPECT_EQ(chapter, 9);
    EXPECT_EQ(ScriptManager::GetBootScript(), String(kGameScript));
}

// A save the load would refuse is refused when it is made, with one console error naming what stands
// in the way, and an older save of that name stays as it was: a run-time set named like another kind of
// resource, no script running, a script that is gone. Names of other extensions save and come back.
TEST_F(SaveGameRefusals, SavesALoadWouldRefuseAreRefusedWhenMade) {
    StartGame();
    ASSERT_TRUE(SaveGame::Save(String("slot")));
    const std::string older = mTemp.ReadFile("save/slot.save");
    struct Case {
        const char* set; // a run-time set made for the case, or null
        const char* script;
        const char* mentions;
    };
    const Case cases[] = {
        {"quest.rules", kGameScript, "quest.rules"},
        {"journal.lang", kGameScript, "journal.lang"},
        {"chapter.scene", kGameScript, "chapter.scene"},
        {"notes.note", kGameScript, "notes.note"},
        {nullptr, "", "no script"},
        {nullptr, "gone.lua", "gone.lua"},
    };
    for (const Case& c : cases) {
        const std::string what = c.set ? c.set : c.script;
        if (c.set)
            GetOrCreatePropertySet(String(c.set)).GetObject()->SetKeyValue(Symbol("Seen"), true);
        ScriptManager::SetCurrentScriptName(String(c.script));
        TakeLines();
        EXPECT_FALSE(SaveGame::Save(String("slot"))) << what;
        const std::vector<std::string> reports = TakeReports("FileSystem");
        ASSERT_EQ(reports.size(), 1u) << what;
        EXPECT_THAT(reports[0], HasSubstr(c.mentions));
        EXPECT_EQ(mTemp.ReadFile("save/slot.save"), older) << what;
        if (c.set)
            DropSet(c.set);
        ScriptManager::SetCurrentScriptName(String(kGameScript));
    }

    for (const char* name : {"notes.backup", "quest"})
        GetOrCreatePropertySet(String(name)).GetObject()->SetKeyValue(Symbol("Seen"), true);
    ASSERT_TRUE(SaveGame::Save(String("kept")));
    ASSERT_TRUE(LoadNow("kept"));
    for (const char* name : {"notes.backup", "quest"}) {
        bool seen = false;
        EXPECT_TRUE(GetOrCreatePropertySet(String(name)).GetObject()->GetKeyValue(Symbol("Seen"), seen))
            << name;
        EXPECT_TRUE(seen) << name;
    }
}

// A save name with a drive is refused with one line that says so; the save folder does exist.
TEST_F(SaveGameRefusals, ADriveInTheNameIsSaidToBeOne) {
    TakeLines();
    EXPECT_FALSE(SaveGame::Save(String("D:evil")));
    const std::vector<std::string> reports = TakeReports("FileSystem");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(reports[0], HasSubstr("drive"));
    EXPECT_THAT(reports[0], Not(HasSubstr("no save folder")));
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(mTemp.Path() + "/save"))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, (std::vector<std::string>{".keep"}));
}

// A set read early may hold a handle that names a later set as a resource of another kind: the live read
// makes that record before it reaches the later set. The load that the check let through still gives
// back every set it can make, starts the scripts again, and says in one line which set it could not make.
TEST_F(SaveGameRefusals, AHandleNamingALaterSetDoesNotStopTheLoadHalfway) {
    StartGame();
    PropertySet first;
    Handle<C3Texture> book(String("ledger"));
    first.SetKeyValue(Symbol("Book"), book);
    PropertySet ledger;
    ledger.SetKeyValue(Symbol("Chapter"), int32_t(9));
    PropertySet journal;
    journal.SetKeyValue(Symbol("Chapter"), int32_t(7));
    SaveGame record = RecordOf(kGameScript, {"a.prop", "ledger", "zjournal.prop"});
    mTemp.WriteFile("save/handle.save", SaveStream(record, {&first, &ledger, &journal}));
    first.ClearKeys(false);
    book.Clear();
    HandleObjectInfo* const made = mCache.FindObject(String("ledger"));
    ASSERT_NE(made, mCache.GetNullObject());
    mCache.RemoveObject(made);

    TakeLines();
    EXPECT_TRUE(LoadNow("handle"));
    std::vector<std::string> errors;
    for (const ConsoleLineRecord& line : TakeLines())
        if (line.mLevel == eConsoleError)
            errors.push_back(line.mText);
    ASSERT_EQ(errors.size(), 1u) << errors.back();
    EXPECT_THAT(errors[0], HasSubstr("ledger"));
    EXPECT_EQ(ScriptManager::GetBootScript(), String(kGameScript));
    int32_t chapter = 0;
    ASSERT_TRUE(mCache.ExistObject(String("zjournal.prop")));
    EXPECT_TRUE(
        GetOrCreatePropertySet(String("zjournal.prop")).GetObject()->GetKeyValue(Symbol("Chapter"), chapter));
    EXPECT_EQ(chapter, 7);
}

// A save refused by its checks (no script to start the game again) changes nothing: a moved agent's
// run-time set stays left out of saves, a transient agent's stays in, and a run-time set keeps its own
// key equal to the inherited one. One that fails while writing (its file's place is a folder) takes its
// marks back too; a save that goes through makes all three changes.
TEST_F(SaveGameRefusals, ARefusedSaveChangesNothing) {
    Scene* const scene = MakeScene("vault.scene");
    scene->FindOrAddAgentInfo(String("guard"), Handle<PropertySet>(), Vector3(1, 0, 0), Quaternion(), false);
    scene->AddAgent(String("ghost"), Handle<PropertySet>());
    scene->Open();
    Agent* const guard = Agent::FindAgent(Symbol("guard"));
    Agent* const ghost = Agent::FindAgent(Symbol("ghost"));
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(ghost, nullptr);
    ghost->GetAgentProps().GetObject()->SetKeyValue(kSceneKeyTransient, true);
    guard->GetNode()->SetLocalPosition(Vector3(2, 0, 3));
    PropertySet* const guardRuntime = guard->GetRuntimeProps().GetObject();
    PropertySet* const ghostRuntime = ghost->GetRuntimeProps().GetObject();
    ASSERT_NE(guardRuntime, nullptr);
    ASSERT_NE(ghostRuntime, nullptr);
    guardRuntime->SetPropertyFlags(PropertySet::ePropFlag_NeverInSaveGames);
    ghostRuntime->ClearPropertyFlags(PropertySet::ePropFlag_NeverInSaveGames);
    const Handle<PropertySet> bank = MakeSet("bank.prop");
    bank.GetObject()->SetKeyValue(Symbol("Gold"), int32_t(3));
    PropertySet* const ledger = GetOrCreatePropertySet(String("ledger.prop")).GetObject();
    ledger->AddParent(bank);
    ledger->SetKeyValue(Symbol("Gold"), int32_t(3));
    const auto notSaved = [](PropertySet* set) {
        return (set->GetPropertyFlags() & PropertySet::ePropFlag_NeverInSaveGames) != 0;
    };

    ScriptManager::SetCurrentScriptName(String());
    TakeLines();
    EXPECT_FALSE(SaveGame::Save(String("vault")));
    EXPECT_EQ(TakeReports("FileSystem").size(), 1u);
    EXPECT_TRUE(notSaved(guardRuntime));
    EXPECT_FALSE(notSaved(ghostRuntime));
    EXPECT_TRUE(ledger->ExistKey(Symbol("Gold"), false));

    ScriptManager::SetCurrentScriptName(String(kGameScript));
    std::filesystem::create_directory(SavePath("vault.save"));
    EXPECT_FALSE(SaveGame::Save(String("vault")));
    EXPECT_EQ(TakeReports("FileSystem").size(), 1u);
    EXPECT_TRUE(notSaved(guardRuntime));
    EXPECT_FALSE(notSaved(ghostRuntime));

    std::filesystem::remove(SavePath("vault.save"));
    ASSERT_TRUE(SaveGame::Save(String("vault")));
    EXPECT_FALSE(notSaved(guardRuntime));
    EXPECT_TRUE(notSaved(ghostRuntime));
    EXPECT_FALSE(ledger->ExistKey(Symbol("Gold"), false));
    int32_t gold = 0;
    EXPECT_TRUE(ledger->GetKeyValue(Symbol("Gold"), gold, true));
    EXPECT_EQ(gold, 3);
    DropSet("ledger.prop");
}

} // namespace cvtest
