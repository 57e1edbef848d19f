// The save-game tests' game: the scene tests' game with the logic library's descriptions and the save
// game's hook on agent creation, loads carried out at once, and damaged copies of a save file made with
// the engine's own stream writer.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/SaveGame.h"
#include "game/logic/LogicMetaTypes.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "scene/SceneHooks.h"
#include "script/ScriptManager.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {

class SaveGameTest : public SceneTest {
protected:
    // The script the game runs: a save records it, and a load needs it to start the game again.
    static constexpr const char* kGameScript = "game.lua";

    SaveGameTest() {
        RegisterLogicMetaClassDescriptions();
        GetMetaClassDescription<SaveGame>();
        gSceneHooks.mAgentsCreated.Add(&SaveGame::ApplyAgentInfo);
        WriteFile(GameFolder::ePack, kGameScript, "");
        ScriptManager::SetCurrentScriptName(String(kGameScript));
    }
    ~SaveGameTest() override {
        SaveGame::RequestLoad(String());
        ScriptManager::SetBootScript(String(), false);
        ScriptManager::SetCurrentScriptName(String());
    }

    std::string SavePath(const std::string& file) const { return mTemp.Path() + "/save/" + file; }
    // The frame step's part of a load, now.
    static bool LoadNow(const std::string& name) {
        SaveGame::RequestLoad(String(name));
        return SaveGame::Update();
    }
};

// A save stream of a record and the sets after it, as the engine writes one (enciphered and compressed)
// or plain; the sets are written as they are, parents and all.
inline std::string SaveStream(SaveGame& record, const std::vector<PropertySet*>& sets, bool plain = false) {
    std::vector<uint8_t> bytes;
    MetaStream stream;
    stream.SetWriteEnciphered(!plain);
    stream.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("test.save", &bytes),
                         MetaStream::eMetaStream_Write, 0, !plain);
    PerformMetaSerialize(stream, &record, GetMetaClassDescription<SaveGame>());
    for (PropertySet* const set : sets)
        PerformMetaSerialize(stream, set, GetMetaClassDescription<PropertySet>());
    stream.Close();
    return std::string(bytes.begin(), bytes.end());
}

struct DamagedSave {
    const char* mWhat;
    std::string mBytes;
};

// Damaged forms of a good save, and saves our writer never makes: each must fail to load whole.
inline std::vector<DamagedSave> DamagedSaves(const std::string& good) {
    std::vector<DamagedSave> damaged;
    damaged.push_back({"truncated to half", good.substr(0, good.size() / 2)});
    damaged.push_back({"empty", std::string()});
    std::string magic = good;
    magic.replace(0, 4, "NOPE");
    damaged.push_back({"wrong magic", magic});

    SaveGame missingSets;
    missingSets.mRuntimePropNames.insert(String("a.prop"));
    missingSets.mRuntimePropNames.insert(String("b.prop"));
    damaged.push_back({"run-time sets named but not stored", SaveStream(missingSets, {})});

    // The agent count follows the script name's text and the array's block length.
    SaveGame counted;
    counted.mLuaDoFile = String("MARK");
    counted.mAgentInfo.PushBackDefault().mAgentName = String("guard");
    std::string plain = SaveStream(counted, {}, true);
    const size_t mark = plain.find("MARK");
    if (mark != std::string::npos && mark + 12 <= plain.size()) {
        const char huge[4] = {'\xF0', '\xFF', '\xFF', '\x7F'};
        plain.replace(mark + 8, 4, huge, 4);
    }
    damaged.push_back({"agent count past the end", plain});

    SaveGame withParent;
    withParent.mRuntimePropNames.insert(String("child.prop"));
    const String parentName("damage_parent.prop");
    if (ObjCacheManager* const cache = ObjCacheManager::Get(); cache && !cache->ExistObject(parentName))
        cache->AddObject(parentName, new PropertySet, GetMetaClassDescription<PropertySet>());
    PropertySet child;
    child.AddParent(Handle<PropertySet>(parentName));
    damaged.push_back({"a stored set names a parent", SaveStream(withParent, {&child})});

    SaveGame otherKind;
    otherKind.mRuntimePropNames.insert(String("keep.scene"));
    PropertySet set;
    damaged.push_back({"a run-time set named like a scene", SaveStream(otherKind, {&set})});

    // Sets named like resources of another kind that nothing has loaded yet: made as sets, they would
    // take the names from those resources for the rest of the game.
    SaveGame sceneNamedRuntime;
    sceneNamedRuntime.mRuntimePropNames.insert(String("unopened.scene"));
    damaged.push_back(
        {"a run-time set named like a scene not loaded", SaveStream(sceneNamedRuntime, {&set})});
    SaveGame sceneNamedFurther;
    sceneNamedFurther.mAdditionalPropNames.insert(String("unopened.scene"));
    damaged.push_back({"a further set named like a scene not loaded", SaveStream(sceneNamedFurther, {&set})});
    return damaged;
}

} // namespace cvtest
