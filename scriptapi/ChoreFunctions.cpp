// The script functions of chores: playing one on a new controller (with or without waiting, with a remap
// of its rows for that play), the global remap, its rows and length, and edits of the loaded chore in
// memory (length, rows, attachments, control values, which voice resource of a row plays), and the
// constraint a playing look-at is held to.
#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "audio/VoiceData.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "foundation/DCArray.h"
#include "foundation/EngineRandom.h"
#include "foundation/Map.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "scene/Agent.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"

#include <cmath>

namespace {

using Remap = Map<String, String>;

constexpr int32_t kDefaultChorePriority = 100;
constexpr int kChorePriorityArg = 2;
constexpr int kFirstPlayPairArg = 3;
constexpr float kRadiansPerDegree = 0.017453292f;
// A quaternion shorter than this (squared) cannot be normalised.
constexpr float kMinQuaternionLengthSquared = 1e-20f;

// Pairs of names (row, agent) from `first` on while a pair starts below the count; a later pair of the same
// row wins; nil reads as the empty name.
Remap ReadPairs(lua_State* L, int first, int count) {
    Remap remap;
    for (int i = first; i < count; i += 2)
        remap[ScriptArgToText(L, i)] = ScriptArgToText(L, i + 1);
    return remap;
}

// The chore argument, loaded now when it can be; null otherwise.
struct ChoreArg {
    Handle<Chore> mHandle;
    Chore* mpChore = nullptr;
    ChoreArg(lua_State* L, int index) {
        mHandle = ScriptArgToHandle<Chore>(L, index);
        mpChore = mHandle.GetObject();
    }
};

// Whether a chore instance plays the chore now: edits that would take values or rows from under it wait.
bool IsPlaying(const Chore* chore) {
    for (PlaybackController* c = PlaybackController::GetFirst(); c; c = PlaybackController::GetNext(c)) {
        const ChoreInst* const instance = ChoreInst::Find(c);
        if (instance && instance->GetChore() == chore)
            return true;
    }
    return false;
}

// Steps 1 to 5 of a play: the chore on a new controller at the priority, with the local remap (none
// when empty: the global one applies), started, and played once. Null when the chore cannot be loaded.
// The default priority is for a call that gives no second argument; a second argument that is no number
// (nil before remap pairs) reads as 0, as every number argument does.
Ptr<PlaybackController> PlayChore(lua_State* L) {
    const int count = lua_gettop(L);
    const ChoreArg chore(L, 1);
    const int32_t priority =
        count >= kChorePriorityArg ? ScriptArgToPriority(L, kChorePriorityArg, 0) : kDefaultChorePriority;
    const Remap remap = ReadPairs(L, kFirstPlayPairArg, count);
    lua_settop(L, 0);
    if (!chore.mpChore)
        return nullptr;
    const Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return nullptr;
    chore.mpChore->CreateInstance(priority, remap.empty() ? nullptr : &remap, controller.get());
    // A chore that a callback of its own start ended (a script hearing of its first line, or of the camera
    // its camera row shows) stays ended: played again, its controller would run the chore's length with
    // nothing on it, and a waiting script would wait all that time.
    if (controller->HasFlags(PlaybackController::eCtrl_Finished))
        return controller;
    controller->Play();
    controller->ClearFlags(PlaybackController::eCtrl_Looping);
    return controller;
}

int luaChorePlay(lua_State* L) {
    const Ptr<PlaybackController> controller = PlayChore(L);
    ScriptPushController(L, controller.get());
    return 1;
}

// A chore ended before the play returns has nothing to wait for.
int luaChorePlayAndWait(lua_State* L) {
    const Ptr<PlaybackController> controller = PlayChore(L);
    if (controller && controller->HasFlags(PlaybackController::eCtrl_Finished))
        return 0;
    return ScriptWaitForController(L, controller.get(), "ChorePlayAndWait");
}

// An odd count, or none, clears the global remap.
int luaChoreSetAgentRemap(lua_State* L) {
    const int count = lua_gettop(L);
    const Remap remap = count >= 2 && count % 2 == 0 ? ReadPairs(L, 1, count) : Remap();
    lua_settop(L, 0);
    Chore::SetAgentRemap(remap);
    return 0;
}

// The rows' agent names at the keys 0, 1, 2...
int luaChoreGetAgents(lua_State* L) {
    const ChoreArg chore(L, 1);
    if (!chore.mpChore)
        return ScriptReturnNil(L);
    DCArray<String> names;
    chore.mpChore->GetAgentNames(names);
    lua_settop(L, 0);
    lua_createtable(L, names.GetSize(), 0);
    for (int32_t i = 0; i < names.GetSize(); ++i) {
        lua_pushlstring(L, names[i].data(), names[i].size());
        lua_rawseti(L, -2, i);
    }
    return 1;
}

int luaChoreGetLength(lua_State* L) {
    const ChoreArg chore(L, 1);
    lua_settop(L, 0);
    lua_pushnumber(L, chore.mpChore ? chore.mpChore->mLength : 0.0f);
    return 1;
}

int luaChoreSetLength(lua_State* L) {
    const ChoreArg chore(L, 1);
    const float length = float(lua_tonumber(L, 2));
    if (chore.mpChore)
        chore.mpChore->SetLength(length);
    return ScriptReturnBool(L, chore.mpChore != nullptr);
}

// The row of the name (case ignored) in the chore; null when either is missing.
ChoreAgent* RowArg(const ChoreArg& chore, lua_State* L, int index) {
    return chore.mpChore ? chore.mpChore->GetAgent(chore.mpChore->FindAgent(ScriptArgToText(L, index)))
                         : nullptr;
}

int luaChoreRemoveAgent(lua_State* L) {
    const ChoreArg chore(L, 1);
    const int32_t row = chore.mpChore ? chore.mpChore->FindAgent(ScriptArgToText(L, 2)) : -1;
    if (row >= 0)
        chore.mpChore->RemoveAgent(row);
    return ScriptReturnBool(L, row >= 0);
}

// The attachment setters: the row's attachment, changed by the action when the row exists.
template <class Action> int EditAttachment(lua_State* L, Action action) {
    const ChoreArg chore(L, 1);
    if (ChoreAgent* const row = RowArg(chore, L, 2))
        action(row->mAttachment);
    return ScriptReturnNothing(L);
}

int luaChoreSetAttachmentAgent(lua_State* L) {
    return EditAttachment(L, [L](ChoreAgent::Attachment& a) {
        a.mAttachTo = ScriptArgToText(L, 3);
        a.mAttachToNode = ScriptArgToText(L, 4);
        a.mbDoAttach = !a.mAttachTo.empty();
    });
}
int luaChoreSetAttachmentPosition(lua_State* L) {
    return EditAttachment(L, [L](ChoreAgent::Attachment& a) {
        a.mAttachPos = Vector3(ScriptArgToFloat(L, 3), ScriptArgToFloat(L, 4), ScriptArgToFloat(L, 5));
    });
}
int luaChoreSetAttachmentRotation(lua_State* L) {
    return EditAttachment(L, [L](ChoreAgent::Attachment& a) {
        a.mAttachQuat.SetEuler(ScriptArgToFloat(L, 3) * kRadiansPerDegree,
                               ScriptArgToFloat(L, 4) * kRadiansPerDegree,
                               ScriptArgToFloat(L, 5) * kRadiansPerDegree);
    });
}
// Normalised; one too short to normalise (or not a number) is no rotation.
int luaChoreSetAttachmentQuaternion(lua_State* L) {
    return EditAttachment(L, [L](ChoreAgent::Attachment& a) {
        Quaternion q(ScriptArgToFloat(L, 3), ScriptArgToFloat(L, 4), ScriptArgToFloat(L, 5),
                     ScriptArgToFloat(L, 6));
        const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        if (s - kMinQuaternionLengthSquared >= 0.0f && std::isfinite(s)) {
            const float scale = 1.0f / std::sqrt(s);
            q = Quaternion(q.x * scale, q.y * scale, q.z * scale, q.w * scale);
        } else {
            q = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
        }
        a.mAttachQuat = q;
    });
}
int luaChoreSetAttachmentPreserveWorldPos(lua_State* L) {
    return EditAttachment(
        L, [L](ChoreAgent::Attachment& a) { a.mbAttachPreserveWorldPos = lua_toboolean(L, 3); });
}
int luaChoreSetAttachmentLeaveAttached(lua_State* L) {
    return EditAttachment(
        L, [L](ChoreAgent::Attachment& a) { a.mbLeaveAttachedWhenComplete = lua_toboolean(L, 3); });
}

// A value taken out of a control animation while the chore plays would be taken from under its mixers:
// the edit is refused then.
int luaChoreResourceRemoveAnimatedValue(lua_State* L) {
    const ChoreArg chore(L, 1);
    int32_t index = -1;
    if (lua_isnumber(L, 2))
        ScriptNumberToInt(ScriptArgToFloat(L, 2), index);
    const Symbol name(ScriptArgToText(L, 3));
    lua_settop(L, 0);
    if (!chore.mpChore || index < 0 || index >= chore.mpChore->GetNumResources())
        return 0;
    if (IsPlaying(chore.mpChore)) {
        ScriptFunctionFailed("ChoreResourceRemoveAnimatedValue: the chore is playing");
        return 0;
    }
    Animation& control = chore.mpChore->GetResource(index)->mControlAnimation;
    AnimationValueInterfaceBase* value = control.FindAnimatedValue(name, nullptr, 0);
    if (value)
        control.RemoveAnimatedValue(value);
    return 0;
}

// One of the row's voice resources (extension "vox", exactly) is enabled at random, the others disabled.
int luaChoreAgentEnableRandomSFX(lua_State* L) {
    const ChoreArg chore(L, 1);
    Agent* const agent = ScriptArgToAgent(L, 2);
    lua_settop(L, 0);
    ChoreAgent* const row = chore.mpChore && agent
                                ? chore.mpChore->GetAgent(chore.mpChore->FindAgent(agent->GetName()))
                                : nullptr;
    if (!row)
        return 0;
    DCArray<ChoreResource*> voices;
    for (int32_t i = 0; i < row->GetNumResources(); ++i) {
        const int32_t index = row->GetResource(i);
        if (index < 0 || index >= chore.mpChore->GetNumResources())
            continue;
        ChoreResource* const resource = chore.mpChore->GetResource(index);
        const size_t dot = resource->mResName.View().rfind('.');
        if (dot != std::string_view::npos &&
            resource->mResName.View().substr(dot + 1) == VoiceData::kExtension)
            voices.PushBack(resource);
    }
    const int32_t n = voices.GetSize();
    const int32_t k = EngineRandomPick(n);
    for (int32_t j = 0; j < n; ++j)
        voices[j]->mbEnabled = j == k;
    return 0;
}

// The controller of the chore of that name playing on the agent. The agent's animation manager knows the
// controllers of the resources the chore plays there; the chore's own controller, which carries the
// chore's name, is the one above them.
PlaybackController* FindPlayingChore(Agent& agent, const Symbol& chore) {
    const AnimationManager* const manager = AnimationManager::Get(agent, true);
    if (!manager)
        return nullptr;
    for (const Ptr<PlaybackController>& played : manager->mpControllers)
        for (PlaybackController* c = played.get(); c; c = c->GetParent())
            if (c->GetName() == chore && ChoreInst::Find(c))
                return c;
    return nullptr;
}

// The look-at values the chore plays on the agent through the mixer of that value name: the mixer is
// the one the value was routed to (a private node's transform mixer or the skeleton's pose mixer),
// whatever its value type.
int luaChoreForceLookAtConstraint(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Symbol chore(ScriptArgToText(L, 2));
    const Symbol valueName(ScriptArgToText(L, 3));
    // A number argument: truncated, and 0 when it is missing or no number (which forces constraint 0).
    const int32_t index = ScriptArgToWholeNumber(L, 4);
    lua_settop(L, 0);
    PlaybackController* const controller = agent ? FindPlayingChore(*agent, chore) : nullptr;
    const ChoreInst* const instance = controller ? ChoreInst::Find(controller) : nullptr;
    if (instance && instance->FindAgentInstance(agent))
        Procedural_LookAt::ForceConstraintOnAgent(*agent, valueName, controller, index);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Chores, ChorePlay, &luaChorePlay);
CV_SCRIPT_FUNCTION(Chores, ChoreSetAgentRemap, &luaChoreSetAgentRemap);
CV_SCRIPT_FUNCTION(Chores, ChorePlayAndWait, &luaChorePlayAndWait);
CV_SCRIPT_FUNCTION(Chores, ChoreGetAgents, &luaChoreGetAgents);
CV_SCRIPT_FUNCTION(Chores, ChoreGetLength, &luaChoreGetLength);
CV_SCRIPT_FUNCTION(Chores, ChoreSetLength, &luaChoreSetLength);
CV_SCRIPT_FUNCTION(Chores, ChoreRemoveAgent, &luaChoreRemoveAgent);
CV_SCRIPT_FUNCTION(Chores, ChoreSetAttachmentAgent, &luaChoreSetAttachmentAgent);
CV_SCRIPT_FUNCTION(Chores, ChoreSetAttachmentPosition, &luaChoreSetAttachmentPosition);
CV_SCRIPT_FUNCTION(Chores, ChoreSetAttachmentRotation, &luaChoreSetAttachmentRotation);
CV_SCRIPT_FUNCTION(Chores, ChoreSetAttachmentQuaternion, &luaChoreSetAttachmentQuaternion);
CV_SCRIPT_FUNCTION(Chores, ChoreSetAttachmentPreserveWorldPos, &luaChoreSetAttachmentPreserveWorldPos);
CV_SCRIPT_FUNCTION(Chores, ChoreSetAttachmentLeaveAttached, &luaChoreSetAttachmentLeaveAttached);
CV_SCRIPT_FUNCTION(Chores, ChoreResourceRemoveAnimatedValue, &luaChoreResourceRemoveAnimatedValue);
CV_SCRIPT_FUNCTION(Chores, ChoreAgentEnableRandomSFX, &luaChoreAgentEnableRandomSFX);
CV_SCRIPT_FUNCTION(Chores, ChoreForceLookAtConstraint, &luaChoreForceLookAtConstraint);
