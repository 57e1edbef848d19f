// Fuzz target: a game saved by the engine's own writer, its bytes damaged as the input says (each 5 bytes
// an offset and a value to mix into the byte there; a last odd byte cuts the file), then loaded as a
// load does: the check over scratch objects, and only when it passes the read over the live sets.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/ByteOrder.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/SaveGame.h"
#include "game/SaveGameFile.h"
#include "game/logic/LogicMetaTypes.h"
#include "game/logic/Rule.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/RuntimePropertySets.h"

namespace {

// One damage: a 32-bit offset (taken modulo the file's size) and the byte mixed in there.
constexpr size_t kEditBytes = 5;

void RegisterSaveGameRoundTripTypes() {
    RegisterMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    GetMetaClassDescription<SaveGame>();
}

PropertySet& SetOf(const char* name) {
    return *GetOrCreatePropertySet(String(name)).GetObject();
}

// The game as saved: a journal, the game-logic state and a set holding a rule.
void MakeGame() {
    SetOf("journal.prop").SetKeyValue(Symbol("Chapter"), int32_t(2));
    SetOf("runtime_game_logic.prop").SetKeyValue(Symbol("Lamps"), 3.5f);
    SetOf("runtime_game_logic.prop").SetKeyValue(Symbol("Keeper"), String("the lamplighter"));
    Rule rule;
    rule.mName = String("Lamplighter");
    SetOf("quests.prop").SetKeyValue(Symbol("Lamplighter Rule"), rule);
}

// The game as it went on after the save.
void PlayOn() {
    SetOf("journal.prop").SetKeyValue(Symbol("Chapter"), int32_t(7));
    SetOf("runtime_game_logic.prop").SetKeyValue(Symbol("Lamps"), 40.0f);
    SetOf("journal.prop").SetKeyValue(Symbol("Later"), true);
}

// The set of that name when the cache holds it in memory; looking makes no record.
PropertySet* Present(const char* name) {
    HandleObjectInfo* const record = ObjCacheManager::Get()->FindObject(String(name));
    return record->HasFlags(HandleObjectInfo::eObjInfo_InCache) &&
                   record->mpObjDescription == GetMetaClassDescription<PropertySet>()
               ? static_cast<PropertySet*>(record->mpObject)
               : nullptr;
}

// Every record of the cache with the key count of a set in memory, and the values a save carries.
std::vector<std::string> Watched() {
    std::vector<std::string> watched;
    ObjCacheManager* const cache = ObjCacheManager::Get();
    for (HandleObjectInfo* record = cache->GetFirstObject(); record && record != cache->GetNullObject();
         record = cache->GetNextObject()) {
        std::string text = record->mObjectName.StdString();
        if (record->mpObjDescription == GetMetaClassDescription<PropertySet>() && record->mpObject)
            text += " " + std::to_string(static_cast<PropertySet*>(record->mpObject)->GetNumKeys(false));
        watched.push_back(text);
    }
    std::sort(watched.begin(), watched.end());
    int32_t chapter = 0;
    float lamps = 0.0f;
    String keeper;
    if (PropertySet* const journal = Present("journal.prop"))
        journal->GetKeyValue(Symbol("Chapter"), chapter);
    if (PropertySet* const logic = Present("runtime_game_logic.prop")) {
        logic->GetKeyValue(Symbol("Lamps"), lamps);
        logic->GetKeyValue(Symbol("Keeper"), keeper);
    }
    watched.push_back(std::to_string(chapter) + " " + std::to_string(lamps) + " " + keeper.StdString());
    return watched;
}

SaveGame Record() {
    SaveGame record;
    record.mLuaDoFile = String("_boot.lua");
    SaveGame::AgentInfo& hero = record.mAgentInfo.PushBackDefault();
    hero.mAgentName = String("hero");
    hero.mPosition = Vector3(0.5f, 0.0f, 2.0f);
    for (const char* name : {"journal.prop", "runtime_game_logic.prop", "quests.prop"})
        record.mRuntimePropNames.insert(String(name));
    return record;
}

} // namespace

// A refused load leaves every watched value (the cache's records, the sets' keys, the values the save
// carries) as the game had them; a load the check passes reads over the live sets too, and a save no
// input damaged gives back what was saved.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterSaveGameRoundTripTypes();
    ObjCacheManager cache;
    {
        MakeGame();
        SaveGame record = Record();
        std::vector<uint8_t> bytes;
        if (!save_file::Write(record, String("fuzz.save"), bytes))
            FuzzFail("the writer cannot save the game");
        const std::vector<uint8_t> saved = bytes;
        for (size_t at = 0; at + kEditBytes <= size && !bytes.empty(); at += kEditBytes)
            bytes[LoadLE32(data + at) % bytes.size()] ^= data[at + 4];
        if (size % kEditBytes != 0)
            bytes.resize(bytes.size() * data[size - 1] / 256);
        PlayOn();

        const std::vector<std::string> before = Watched();
        SaveGame checked;
        const bool passed =
            save_file::Read(bytes, String("fuzz.save"), checked, save_file::ReadTarget::eScratch, true);
        if (Watched() != before)
            FuzzFail("the check of a save changed the running game");
        if (passed != SaveGame::CheckSaveBytes(bytes))
            FuzzFail("the load's check and the public check disagree");
        if (bytes == saved && !passed)
            FuzzFail("an undamaged save was refused");
        if (passed) {
            SaveGame::ClearRuntimeProperties(false);
            SaveGame live;
            if (!save_file::Read(bytes, String("fuzz.save"), live, save_file::ReadTarget::eLive, true))
                FuzzFail("a save that passed the check failed over the live sets");
            if (bytes == saved && Watched().back() != "2 3.500000 the lamplighter")
                FuzzFail("an undamaged save did not give back what was saved");
        }
        SaveGame::ClearRuntimeProperties(true);
    }
    cache.Shutdown();
    return 0;
}

// No damage; one byte in the record, one in a set, one in the filler; a cut to half.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    out.push_back({});
    for (const uint32_t at : {40u, 120u, 300u}) {
        std::vector<uint8_t> edit(kEditBytes);
        StoreLE32(edit.data(), at);
        edit[4] = 0x5A;
        out.push_back(edit);
    }
    out.push_back({128});
}
