// Saving: what a save holds (the script to run again, the agents that left their scene placement, the
// run-time sets that hold data) and the ".save" file written in one step into the save folder.
#include "game/SaveGame.h"

#include <cmath>
#include <string_view>

#include "app/GameEngine.h"
#include "app/HardwareExit.h"
#include "app/platform/Platform.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "game/SaveGameFile.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RuntimePropertySets.h"
#include "platform/WholeFile.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"

namespace {

// A placement differs from the scene's start when the position moved by at least this squared distance,
// or when any part of the rotation moved by more than kRotationTolerance.
constexpr float kPositionToleranceSquared = 1e-12f;
constexpr float kRotationTolerance = 0.001f;

bool RotationDiffers(const Quaternion& a, const Quaternion& b) {
    return std::fabs(a.x - b.x) > kRotationTolerance || std::fabs(a.y - b.y) > kRotationTolerance ||
           std::fabs(a.z - b.z) > kRotationTolerance || std::fabs(a.w - b.w) > kRotationTolerance;
}

void MarkRuntimeSetNotSaved(Agent& agent, bool notSaved) {
    PropertySet* const runtime = agent.GetRuntimeProps().GetObject();
    if (!runtime)
        return;
    if (notSaved)
        runtime->SetPropertyFlags(PropertySet::ePropFlag_NeverInSaveGames);
    else
        runtime->ClearPropertyFlags(PropertySet::ePropFlag_NeverInSaveGames);
}

// The agent's entry when it stands elsewhere than its scene placed it: moved, turned, or both (an agent
// that only moved or only turned would otherwise come back at its start).
void CollectAgent(Agent& agent, SaveGame& record) {
    if (Scene* const scene = agent.GetScene()) {
        if (!scene->FindAgentInfo(agent.GetNameSymbol()))
            return;
        bool transient = false;
        if (PropertySet* const props = agent.GetAgentProps().GetObject())
            props->GetKeyValue(kSceneKeyTransient, transient, true);
        if ((scene->GetSceneFlags() & Scene::eSceneFlag_ExcludeFromSaveGames) || transient) {
            MarkRuntimeSetNotSaved(agent, true);
            return;
        }
    }
    Node* const node = agent.GetNode();
    if (!node)
        return;
    Vector3 startPosition;
    Quaternion startRotation;
    if (PropertySet* const props = agent.GetAgentProps().GetObject()) {
        props->GetKeyValue(kSceneKeyStartPosition, startPosition, true);
        props->GetKeyValue(kSceneKeyStartQuaterion, startRotation, true);
    }
    const Transform& local = node->GetLocalTransform();
    const bool moved = (local.mTrans - startPosition).LengthSquared() >= kPositionToleranceSquared;
    const bool turned = RotationDiffers(local.mRot, startRotation);
    if (!moved && !turned)
        return;
    MarkRuntimeSetNotSaved(agent, false);
    SaveGame::AgentInfo& info = record.mAgentInfo.PushBackDefault();
    info.mAgentName = agent.GetName();
    info.mPosition = local.mTrans;
    info.mQuaternion = local.mRot;
    Node* const parent = node->GetParent();
    info.mbAttached = parent != nullptr;
    if (!parent)
        return;
    if (Agent* const owner = parent->GetAgent()) {
        info.mAttachedToAgent = owner->GetName();
        if (parent != owner->GetNode())
            info.mAttachedToNode = parent->GetName();
    }
}

// Whether a run-time set holds something a save must keep: an own key beyond what its parents give, and
// more than a visibility that matches its start visibility.
bool HoldsData(PropertySet& set) {
    set.RemoveKeysEqualToParents();
    const int keys = set.GetNumKeys(false);
    if (keys == 0)
        return false;
    if (keys > 1)
        return true;
    bool visible = false;
    bool startVisible = false;
    return !(set.GetKeyValue(kAgentKeyRuntimeVisible, visible, true) &&
             set.GetKeyValue(kSceneKeyStartVisibility, startVisible, true) && visible == startVisible);
}

// Every set of the cache that is in memory, marked run-time and not kept out of saves. A set that is
// never serialised would leave its place in the file empty, so it stays out too.
void CollectRuntimeSets(SaveGame& record) {
    DCArray<Handle<PropertySet>> sets;
    CollectRuntimePropertySets(sets);
    constexpr uint32_t kLeftOut =
        PropertySet::ePropFlag_NeverInSaveGames | PropertySet::ePropFlag_NeverSerialized;
    for (const Handle<PropertySet>& handle : sets) {
        PropertySet* const set = handle.GetObject();
        if (!set || (set->GetPropertyFlags() & kLeftOut))
            continue;
        if (HoldsData(*set))
            record.mRuntimePropNames.insert(handle.GetHandleObjectInfo()->mObjectName);
    }
}

// Null when the file name can be a file of the save folder; else what is wrong with it (the folder part
// of a save name is dropped before, so what is left is a drive or a byte no file name holds).
const char* WhyNotASaveFileName(const String& fileName) {
    if (fileName.find('\0') != String::npos)
        return "the name holds a 0 byte";
    if (pathname::IsAbsolute(fileName.View()))
        return "the name names a drive; a save is a file of the save folder";
    if (!pathname::IsSingleName(fileName.View()))
        return "the name is no file name";
    return nullptr;
}

// Null when a load could give the record back: its script can start the game again, and every set it
// names can be made again under its name; else what stands in the way, `what` naming the set.
const char* WhyNotLoadable(const SaveGame& record, String& what) {
    if (const char* const why = save_file::WhyScriptCannotRestart(record.mLuaDoFile)) {
        what = record.mLuaDoFile;
        return why;
    }
    for (const Set<String>* const names : {&record.mRuntimePropNames, &record.mAdditionalPropNames})
        for (const String& name : *names)
            if (!save_file::IsStorableSetName(name)) {
                what = name;
                return "the run-time set's name is another kind of resource's, so a load could not make it "
                       "again; give the set another name";
            }
    return nullptr;
}

// The save folder's own file of that name on disk; false, with a console line, without one.
bool SaveFolderPath(const String& fileName, std::string& osPath) {
    if (const char* const why = WhyNotASaveFileName(fileName)) {
        ConsoleLine(eConsoleError, kSaveGameChannel) << "Cannot save \"" << fileName << "\": " << why;
        return false;
    }
    FileSysBase* const fs = FileSysBase::Get();
    FileSys_Directory* const folder = fs ? fs->GetLocation(FileSysBase::eLocation_Save) : nullptr;
    DirectoryWin32* const disk = dynamic_cast<DirectoryWin32*>(folder);
    if (disk && disk->MakeOsPath(fileName, osPath))
        return true;
    ConsoleLine(eConsoleError, kSaveGameChannel) << "Cannot save " << fileName << ": no save folder on disk";
    return false;
}

bool WriteSaveFile(SaveGame& record, const String& fileName, std::string& osPath) {
    std::vector<uint8_t> bytes;
    if (!SaveFolderPath(fileName, osPath))
        return false;
    // A save no load would take is refused now, while the player can still act on it; the file it would
    // replace stays as it was.
    String what;
    if (const char* const why = WhyNotLoadable(record, what)) {
        ConsoleLine(eConsoleError, kSaveGameChannel)
            << "Cannot save " << fileName << " (\"" << what << "\"): " << why;
        return false;
    }
    if (!save_file::Write(record, fileName, bytes))
        return false;
    if (!platform::ReplaceWholeFile(
            osPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        ConsoleLine(eConsoleError, kSaveGameChannel) << "Cannot write the save " << osPath;
        return false;
    }
    return true;
}

} // namespace

String SaveGameFileName(const String& name) {
    String fileName = pathname::FileName(name.View());
    fileName.SetExtension(SaveGame::kExtension);
    return fileName;
}

SaveGame SaveGame::Collect() {
    SaveGame record;
    record.mLuaDoFile = ScriptManager::GetCurrentScriptName();
    Agent::AllAgentsList& agents = Agent::GetAllAgents();
    record.mAgentInfo.Reserve(agents.GetCount());
    for (Agent* agent = agents.GetHead(); agent; agent = Agent::AllAgentsList::GetNext(agent))
        CollectAgent(*agent, record);
    // Placements of the last load whose agents have not come back yet are still the game's: a save made
    // before they return keeps them, or a load of it would put those agents back at their start.
    for (const AgentInfo& info : GetLoadedSave().mAgentInfo)
        if (!info.mbApplied && !Agent::FindAgent(Symbol(info.mAgentName)))
            record.mAgentInfo.PushBack(info);
    CollectRuntimeSets(record);
    return record;
}

bool SaveGame::Save(const String& name) {
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        cache->CheckMemory();
    const StorageAccessScope bracket;
    Platform* const platform = GetPlatform();
    if (platform)
        platform->OnSaveBegin();
    SetSystemExitsEnabled(false);

    const String fileName = SaveGameFileName(name);
    SaveGame record = Collect();
    std::string osPath;
    const bool written = WriteSaveFile(record, fileName, osPath);
    if (written) {
        GameEngine::SavePreferences();
        ConsoleLine(eConsoleNotice, kSaveGameChannel) << "Saved the game in " << ConsoleFileName(osPath);
        if (platform)
            platform->OnSaveEnd();
    }
    SetSystemExitsEnabled(true);
    return written;
}

void SaveGame::SetSystemExitsEnabled(bool enabled) {
    for (GameEngine::HardwareExit* const exit :
         {GameEngine::GetHardwareExit(), GameEngine::GetHardwareExitPower(),
          GameEngine::GetHardwareExitChannel(), GameEngine::GetHardwareExitManual()})
        if (exit)
            exit->Enable(enabled);
}
