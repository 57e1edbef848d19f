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
#include "platform/FileSystem.h"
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

// What a save changes in the running game, held back until every check has let the save through (a
// refused save leaves the game as it was): the agents' run-time sets it marks as left out of saves or
// takes back in, and the run-time sets whose own keys equal to inherited ones it drops.
struct SaveChanges {
    struct Mark {
        Handle<PropertySet> mSet;
        bool mbNotSaved = false;
        bool mbWasNotSaved = false;
    };
    std::vector<Mark> mMarks;
    std::vector<Handle<PropertySet>> mTrimmed;

    // Whether the set is left out of saves once the marks are made.
    bool IsNotSaved(PropertySet& set) const {
        for (auto mark = mMarks.rbegin(); mark != mMarks.rend(); ++mark)
            if (mark->mSet.GetObject() == &set)
                return mark->mbNotSaved;
        return (set.GetPropertyFlags() & PropertySet::ePropFlag_NeverInSaveGames) != 0;
    }
};

void SetNotSaved(PropertySet& set, bool notSaved) {
    if (notSaved)
        set.SetPropertyFlags(PropertySet::ePropFlag_NeverInSaveGames);
    else
        set.ClearPropertyFlags(PropertySet::ePropFlag_NeverInSaveGames);
}

void NoteRuntimeSetNotSaved(Agent& agent, bool notSaved, SaveChanges& changes) {
    const Handle<PropertySet> runtime = agent.GetRuntimeProps();
    PropertySet* const set = runtime.GetObject();
    if (!set)
        return;
    const bool was = (set->GetPropertyFlags() & PropertySet::ePropFlag_NeverInSaveGames) != 0;
    changes.mMarks.push_back(SaveChanges::Mark{runtime, notSaved, was});
}

void MakeChanges(const SaveChanges& changes) {
    for (const SaveChanges::Mark& mark : changes.mMarks)
        if (PropertySet* const set = mark.mSet.GetObject())
            SetNotSaved(*set, mark.mbNotSaved);
    for (const Handle<PropertySet>& handle : changes.mTrimmed)
        if (PropertySet* const set = handle.GetObject())
            set->RemoveKeysEqualToParents();
}

// After a save that failed while writing: the marks are as before. The dropped keys stay dropped; every
// read with parents gives the values it gave before.
void TakeBackMarks(const SaveChanges& changes) {
    for (auto mark = changes.mMarks.rbegin(); mark != changes.mMarks.rend(); ++mark)
        if (PropertySet* const set = mark->mSet.GetObject())
            SetNotSaved(*set, mark->mbWasNotSaved);
}

// The agent's entry when it stands elsewhere than its scene placed it: moved, turned, or both (an agent
// that only moved or only turned would otherwise come back at its start).
void CollectAgent(Agent& agent, SaveGame& record, SaveChanges& changes) {
    if (Scene* const scene = agent.GetScene()) {
        if (!scene->FindAgentInfo(agent.GetNameSymbol()))
            return;
        bool transient = false;
        if (PropertySet* const props = agent.GetAgentProps().GetObject())
            props->GetKeyValue(kSceneKeyTransient, transient, true);
        if ((scene->GetSceneFlags() & Scene::eSceneFlag_ExcludeFromSaveGames) || transient) {
            NoteRuntimeSetNotSaved(agent, true, changes);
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
    NoteRuntimeSetNotSaved(agent, false, changes);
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
// more than a visibility that matches its start visibility. The set is not changed. Only a set whose one
// key unlike its parents is that visibility is passed over: one whose one such key is another (a scene's
// agent whose inherited visibility matches its start, say) would lose that key to the save.
bool HoldsData(PropertySet& set) {
    const int keys = set.GetNumKeysUnlikeParents();
    if (keys == 0)
        return false;
    if (keys > 1 || !set.HasOwnKeyUnlikeParents(kAgentKeyRuntimeVisible))
        return true;
    bool visible = false;
    bool startVisible = false;
    return !(set.GetKeyValue(kAgentKeyRuntimeVisible, visible, true) &&
             set.GetKeyValue(kSceneKeyStartVisibility, startVisible, true) && visible == startVisible);
}

// Every set of the cache that is in memory, marked run-time and not kept out of saves (the agents' marks
// of this save counted). A set that is never serialised would leave its place in the file empty, so it
// stays out too. Each set taken loses its keys equal to inherited ones with the save's changes.
void CollectRuntimeSets(SaveGame& record, SaveChanges& changes) {
    DCArray<Handle<PropertySet>> sets;
    CollectRuntimePropertySets(sets);
    for (const Handle<PropertySet>& handle : sets) {
        PropertySet* const set = handle.GetObject();
        if (!set || (set->GetPropertyFlags() & PropertySet::ePropFlag_NeverSerialized) ||
            changes.IsNotSaved(*set))
            continue;
        changes.mTrimmed.push_back(handle);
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

// The save folder's own file of that name on disk; false, with a console line, without one or when the
// file there is read-only.
bool SaveFolderPath(const String& fileName, std::string& osPath) {
    if (const char* const why = WhyNotASaveFileName(fileName)) {
        ConsoleLine(eConsoleError, kSaveGameChannel) << "Cannot save \"" << fileName << "\": " << why;
        return false;
    }
    FileSysBase* const fs = FileSysBase::Get();
    FileSys_Directory* const folder = fs ? fs->GetLocation(FileSysBase::eLocation_Save) : nullptr;
    DirectoryWin32* const disk = dynamic_cast<DirectoryWin32*>(folder);
    if (!disk || !disk->MakeOsPath(fileName, osPath)) {
        ConsoleLine(eConsoleError, kSaveGameChannel)
            << "Cannot save " << fileName << ": no save folder on disk";
        return false;
    }
    // The file is replaced by a new one renamed over it, which its own permission would not stop: a save
    // made read-only (by the game or the player) is kept, as opening it for writing would keep it.
    if (platform::PathExists(osPath) && !platform::CanWrite(osPath)) {
        ConsoleLine(eConsoleError, kSaveGameChannel)
            << "Cannot save " << fileName << ": the save of that name is read-only";
        return false;
    }
    return true;
}

// Whether the record may be saved under the name, with the save folder's file of that name on disk.
bool MaySave(const SaveGame& record, const String& fileName, std::string& osPath) {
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
    return true;
}

bool WriteSaveFile(SaveGame& record, const String& fileName, const std::string& osPath) {
    std::vector<uint8_t> bytes;
    if (!save_file::Write(record, fileName, bytes))
        return false;
    if (!platform::ReplaceWholeFile(
            osPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        ConsoleLine(eConsoleError, kSaveGameChannel) << "Cannot write the save " << osPath;
        return false;
    }
    return true;
}

// The record a save would write now, and what it would change in the game, nothing changed yet.
// Placements of the last load whose agents have not come back yet are still the game's: a save made
// before they return keeps them, or a load of it would put those agents back at their start.
SaveGame PlanSave(SaveChanges& changes) {
    SaveGame record;
    record.mLuaDoFile = ScriptManager::GetCurrentScriptName();
    Agent::AllAgentsList& agents = Agent::GetAllAgents();
    record.mAgentInfo.Reserve(agents.GetCount());
    for (Agent* agent = agents.GetHead(); agent; agent = Agent::AllAgentsList::GetNext(agent))
        CollectAgent(*agent, record, changes);
    for (const SaveGame::AgentInfo& info : SaveGame::GetLoadedSave().mAgentInfo)
        if (!info.mbApplied && !Agent::FindAgent(Symbol(info.mAgentName)))
            record.mAgentInfo.PushBack(info);
    CollectRuntimeSets(record, changes);
    return record;
}

} // namespace

String SaveGameFileName(const String& name) {
    String fileName = pathname::FileName(name.View());
    fileName.SetExtension(SaveGame::kExtension);
    return fileName;
}

SaveGame SaveGame::Collect() {
    SaveChanges changes;
    SaveGame record = PlanSave(changes);
    MakeChanges(changes);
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
    // Checked first, changed after: a refused save leaves the game as it was.
    SaveChanges changes;
    SaveGame record = PlanSave(changes);
    std::string osPath;
    bool written = MaySave(record, fileName, osPath);
    if (written) {
        MakeChanges(changes);
        written = WriteSaveFile(record, fileName, osPath);
        if (!written)
            TakeBackMarks(changes);
    }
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
