// The script functions of animations: playing one on an agent under a new controller (at a priority,
// looping or not, waiting or not), its name and length, emptying it, and writing a new empty one.
#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "filesys/FileSysBase.h"
#include "filesys/FileSys_Directory.h"
#include "filesys/PathName.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"

namespace {

constexpr int kPriorityArg = 3;
constexpr int kLoopingArg = 4;
// Animations created with a bare name go here, below the pack folder.
constexpr const char* kAnimationsFolder = "Animations/";

enum class Looping { eClear, eSet, eLeave };

// Plays the animation on the agent under a new controller: its length and name, the priority, the
// looping bit as asked (the animation's play keeps it loaded while the controller lives, and the agent's
// manager takes its values off the agent when the controller finishes). Null without an agent or an
// animation that can be had.
Ptr<PlaybackController> PlayOnAgent(Agent* agent, const Handle<Animation>& handle, int32_t priority,
                                    Looping looping) {
    Animation* const animation = handle.GetObject();
    AnimationManager* const manager = agent && animation ? AnimationManager::Get(*agent, true) : nullptr;
    if (!manager)
        return nullptr;
    manager->mpAgent = agent;
    const Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return nullptr;
    controller->SetLength(animation->mLength);
    controller->SetPriority(priority);
    if (looping == Looping::eSet)
        controller->SetFlags(PlaybackController::eCtrl_Looping);
    else if (looping == Looping::eClear)
        controller->ClearFlags(PlaybackController::eCtrl_Looping);
    manager->ApplyAnimation(controller.get(), animation);
    controller->SetName(animation->mName);
    controller->Play();
    return controller;
}

int luaPlayAnimation(lua_State* L) {
    const int count = lua_gettop(L);
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<Animation> animation = ScriptArgToHandle<Animation>(L, 2);
    const int32_t priority = count >= kPriorityArg ? ScriptArgToPriority(L, kPriorityArg, 0) : 0;
    const bool looping = count >= kLoopingArg && lua_toboolean(L, kLoopingArg);
    lua_settop(L, 0);
    const Ptr<PlaybackController> controller =
        PlayOnAgent(agent, animation, priority, looping ? Looping::eSet : Looping::eClear);
    ScriptPushController(L, controller.get());
    return 1;
}

int luaPlayAnimationAndWait(lua_State* L) {
    const int count = lua_gettop(L);
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<Animation> animation = ScriptArgToHandle<Animation>(L, 2);
    const int32_t priority = count >= kPriorityArg ? ScriptArgToPriority(L, kPriorityArg, 0) : 0;
    lua_settop(L, 0);
    const Ptr<PlaybackController> controller = PlayOnAgent(agent, animation, priority, Looping::eClear);
    if (!controller)
        return ScriptReturnNil(L);
    return ScriptWaitForController(L, controller.get(), "PlayAnimationAndWait");
}

// Priority 0; the looping bit is set once the controller plays.
int luaPlayAnimationLooping(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<Animation> animation = ScriptArgToHandle<Animation>(L, 2);
    lua_settop(L, 0);
    const Ptr<PlaybackController> controller = PlayOnAgent(agent, animation, 0, Looping::eLeave);
    if (controller)
        controller->SetFlags(PlaybackController::eCtrl_Looping);
    ScriptPushController(L, controller.get());
    return 1;
}

int luaAnimationGetName(lua_State* L) {
    const Handle<Animation> handle = ScriptArgToHandle<Animation>(L, 1);
    lua_settop(L, 0);
    const Animation* const animation = handle.GetObject();
    if (!animation)
        return ScriptReturnNil(L);
    ScriptPushSymbol(L, animation->mName);
    return 1;
}

int luaAnimationGetLength(lua_State* L) {
    const Handle<Animation> handle = ScriptArgToHandle<Animation>(L, 1);
    lua_settop(L, 0);
    const Animation* const animation = handle.GetObject();
    lua_pushnumber(L, animation ? animation->mLength : 0.0f);
    return 1;
}

// An animation that something holds locked (a controller playing it, whose mixers point at its values)
// is not emptied: its values would be freed under them.
int luaAnimationClear(lua_State* L) {
    const Handle<Animation> handle = ScriptArgToHandle<Animation>(L, 1);
    Animation* const animation = handle.GetObject();
    if (!animation)
        return ScriptReturnBool(L, false);
    if (handle.GetHandleObjectInfo()->mLockCount > 0) {
        ScriptFunctionFailed("AnimationClear: the animation is in use");
        return ScriptReturnBool(L, false);
    }
    animation->Clear();
    return ScriptReturnBool(L, true);
}

// Writes a new empty animation of the name: into the name's folder (made when missing; a relative one in
// the pack folder), or, for a bare name, into the pack folder's Animations folder. An existing file is never
// overwritten. True only when the file was written.
int luaAnimationCreate(lua_State* L) {
    String name;
    ScriptArgText(L, 1, name);
    lua_settop(L, 0);
    // A name of nothing but the extension would make a file no resource name can reach.
    const bool named = !pathname::FileName(name).empty() && pathname::FileName(name)[0] != '.';
    name.SetExtension(Animation::kExtension);
    const String file = pathname::FileName(name);
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs || !named || !pathname::IsSingleName(file)) {
        ScriptFunctionFailed("AnimationCreate: no file name to write");
        return ScriptReturnBool(L, false);
    }
    // A relative folder lies in the pack folder, as does the Animations folder of a bare name.
    const String pack = pathname::WithTrailingSeparator(fs->GetLocationPath(FileSysBase::eLocation_Pack));
    String folder = pathname::Directory(name);
    if (folder.empty())
        folder = pack + String(kAnimationsFolder);
    else if (!pathname::IsAbsolute(folder))
        folder = pack + folder;
    FileSys_Directory* const directory = fs->CreateDirectoryPath(folder);
    if (!directory) {
        ScriptFunctionFailed("AnimationCreate: the folder cannot be had");
        return ScriptReturnBool(L, false);
    }
    if (!directory->FindFirst(file).empty())
        return ScriptReturnBool(L, false);
    Animation animation;
    animation.mName = Symbol(file);
    MetaStream stream;
    if (!stream.Open(folder + file, MetaStream::eMetaStream_Write))
        return ScriptReturnBool(L, false);
    bool written = PerformMetaSerialize(stream, &animation, GetMetaClassDescription<Animation>());
    written = stream.Close() && written;
    return ScriptReturnBool(L, written);
}

} // namespace

CV_SCRIPT_FUNCTION(Animations, AnimationCreate, &luaAnimationCreate);
CV_SCRIPT_FUNCTION(Animations, AnimationGetName, &luaAnimationGetName);
CV_SCRIPT_FUNCTION(Animations, AnimationGetLength, &luaAnimationGetLength);
CV_SCRIPT_FUNCTION(Animations, AnimationClear, &luaAnimationClear);
CV_SCRIPT_FUNCTION(Animations, PlayAnimation, &luaPlayAnimation);
CV_SCRIPT_FUNCTION(Animations, PlayAnimationAndWait, &luaPlayAnimationAndWait);
CV_SCRIPT_FUNCTION(Animations, PlayAnimationLooping, &luaPlayAnimationLooping);
