// Loading: the pending request, the frame step that checks a save, tears the world down and restores it,
// and the agent placements given back as the restarted scripts bring the agents back.
#include "game/SaveGame.h"

#include "anim/PlaybackController.h"
#include "app/platform/Platform.h"
#include "app/seams/SubsystemSeams.h"
#include "foundation/Console.h"
#include "game/SaveGameFile.h"
#include "game/logic/DlgServices.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"

namespace {

// The script named by a request of this extension (byte for byte) starts the scripts afresh.
const char* const kScriptExtension = "lua";

String& PendingLoad() {
    static String name;
    return name;
}

SaveGame& LoadedSave() {
    static SaveGame record;
    return record;
}

// What a load replaces: running dialogs, open scenes, the script state, the run-time sets' contents and
// every playback controller.
void TearDownWorld() {
    if (gDlgServiceSlots.DlgIs20SystemEnabled()) {
        gDlgServiceSlots.StopAll();
    } else {
        gLangSeams.DialogUIReset();
        gDialogSeams.DialogManagerReset();
    }
    Scene::RemoveAll();
    ScriptManager::Shutdown();
    SaveGame::ClearRuntimeProperties(false);
    PlaybackController::KillAll();
    PlaybackController::FlushPending();
}

// The node an entry hangs from: the named node of its parent agent, or that agent's own node when the
// name is empty or the agent no longer has such a node (it stays with its holder). Null without the
// parent agent.
Node* ParentNodeOf(const SaveGame::AgentInfo& info) {
    Agent* const parentAgent = Agent::FindAgent(Symbol(info.mAttachedToAgent));
    if (!parentAgent)
        return nullptr;
    if (!info.mAttachedToNode.IsEmpty())
        if (const Ptr<Node> named = parentAgent->FindNode(info.mAttachedToNode))
            return named.get();
    return parentAgent->GetNode();
}

} // namespace

void SaveGame::RequestLoad(const String& name) {
    PendingLoad() = name;
}

const String& SaveGame::GetPendingLoad() {
    return PendingLoad();
}

const SaveGame& SaveGame::GetLoadedSave() {
    return LoadedSave();
}

bool SaveGame::CheckSaveBytes(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> copy(bytes);
    SaveGame scratch;
    return save_file::Read(copy, String(), scratch, save_file::ReadTarget::eScratch, true);
}

bool SaveGame::Update() {
    if (PendingLoad().empty())
        return false;
    const String name = PendingLoad();
    PendingLoad().clear();
    if (name.GetExtension() == kScriptExtension) {
        // A script the game's folders do not hold would start nothing: torn down, the game would idle,
        // empty. The running game stays instead.
        if (!ScriptManager::ScriptFileExists(name)) {
            ConsoleLine(eConsoleError, kSaveGameChannel) << "The game cannot start afresh from " << name
                                                         << ": the script is not in the game's folders";
            return false;
        }
        TearDownWorld();
        // A fresh game: placements of an earlier load still waiting for their agents are not its own.
        LoadedSave() = SaveGame();
        ScriptManager::SetBootScript(name, false);
        return true;
    }

    const StorageAccessScope bracket;
    const String fileName = SaveGameFileName(name);
    std::vector<uint8_t> bytes;
    SaveGame checked;
    if (!save_file::ReadFileBytes(fileName, bytes) ||
        !save_file::Read(bytes, fileName, checked, save_file::ReadTarget::eScratch))
        return false;
    // Without its script the torn-down world would never be built again: the game idles, empty.
    if (const char* const why = save_file::WhyScriptCannotRestart(checked.mLuaDoFile))
        return save_file::RefuseLoad(fileName, why);
    TearDownWorld();
    LoadedSave() = SaveGame();
    // The same bytes again, now over the live sets: they read as they just did.
    const bool restored = save_file::Read(bytes, fileName, LoadedSave(), save_file::ReadTarget::eLive);
    ScriptManager::SetBootScript(LoadedSave().mLuaDoFile, true);
    return restored;
}

void SaveGame::ApplyAgentInfo() {
    for (AgentInfo& info : LoadedSave().mAgentInfo) {
        if (info.mbApplied)
            continue;
        Agent* const agent = Agent::FindAgent(Symbol(info.mAgentName));
        Node* const node = agent ? agent->GetNode() : nullptr;
        if (!node)
            continue;
        node->SetLocalPosition(info.mPosition);
        node->SetLocalRotation(info.mQuaternion);
        // Without keeping the world transform: the stored local one is relative to the new parent.
        // AttachTo leaves the old parent itself, and refuses (changing nothing) a parent that is the
        // node or lies below it, so such an entry leaves the agent where its scene hung it.
        if (info.mbAttached) {
            if (Node* const parent = ParentNodeOf(info); parent && parent != node->GetParent())
                node->AttachTo(parent, false);
        } else if (node->GetParent()) {
            // It hung from nothing when saved, so its stored place is in the world: below the parent its
            // scene gave it again, it would stand that parent's offset away.
            node->Detach(false);
        }
        info.mbApplied = true;
    }
}
