// The script functions of agents' life: creating, duplicating (alone or with what hangs from them),
// destroying, finding, renaming, reordering, hiding and restoring agents, and reaching their scene.
#include "chore/Mover.h"
#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/Quaternion.h"
#include "foundation/ScalarMath.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "foundation/WeakPointer.h"
#include "object/PropertySet.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/LUAFunction.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/AgentDuplication.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// Arguments in order: name, class set, position, rotation in degrees, scene, hidden, transient.
// Position and rotation keep their default-constructed values when left out, the scene falls back
// to the bottom one, and the agent is visible and transient. The answer is the new agent's script
// object, or nil after a report when none could be made.
int luaAgentCreate(lua_State* L) {
    const int argc = lua_gettop(L);
    lua_checkstack(L, kScriptResultSlots);
    // The argument count tells a missing seventh argument from a given one: left out means
    // transient, but an explicit nil counts as given, reads as false and makes a lasting agent.
    const bool transient = argc >= 7 ? lua_toboolean(L, 7) != 0 : true;
    const bool hidden = argc >= 6 && lua_toboolean(L, 6);
    // A nil here counts as no scene given, so a script can skip this place and still pass the
    // later arguments. A scene that was given but does not resolve leaves the pointer null and
    // fails the creation instead of falling back to the bottom scene.
    const bool sceneGiven = argc >= 5 && !lua_isnil(L, 5);
    Scene* scene = sceneGiven ? ScriptArgToScene(L, 5) : nullptr;
    Quaternion rotation;
    Vector3 angles;
    // The table test comes first because ScriptArgToVector3 would also accept a string or a
    // number, and would report a nil. Angles arrive in degrees: a table with y = 90 and no x or z
    // turns by about 1.571 radians around y alone.
    if (argc >= 4 && lua_istable(L, 4) && ScriptArgToVector3(L, 4, angles))
        rotation.SetEuler(angles.x * kDegToRad, angles.y * kDegToRad, angles.z * kDegToRad);
    Vector3 position;
    if (argc >= 3 && lua_istable(L, 3))
        ScriptArgToVector3(L, 3, position);
    String name;
    ScriptArgText(L, 1, name);
    // Must be built while slot 2 still holds the argument, so before the stack is cleared;
    // creation further down uses what it resolved.
    const ScriptPropertySetArg classSet(L, 2);
    // Every argument has been read by now. With the stack emptied, whatever is pushed from here on
    // is the result alone, so lua_gettop at the end is the number of results.
    lua_settop(L, 0);
    if (!sceneGiven)
        scene = Scene::GetBottomScene();
    Agent* const agent = scene && classSet.Get()
                             ? scene->CreateAgent(name, classSet.GetHandle(), position, rotation, transient)
                             : nullptr;
    if (!agent) {
        ScriptFunctionFailed("AgentCreate: no agent was made");
        return ScriptReturnNil(L);
    }
    if (hidden) {
        // Hiding runs the agent-hidden hooks, whose script callbacks may delete the agent: one that is
        // gone is answered as one not made, and nothing of it is read again.
        const WeakPtr<Agent> alive(agent);
        agent->SetHidden(true);
        if (!alive || !agent->GetScene())
            return ScriptReturnNil(L);
        agent->GetScene()->UpdateAgentInfo(agent, Scene::eAgentState_Visibility);
    }
    ScriptPushAgent(L, agent);
    return lua_gettop(L);
}

// Arguments: the copy's name, the source agent, and whether to copy what is attached to it. The
// third also decides the copy's kind: with attachments it is a lasting copy carrying the source's
// scene keys, without them a transient one made from the class set only.
int luaAgentDuplicate(lua_State* L) {
    const int argc = lua_gettop(L);
    lua_checkstack(L, kScriptResultSlots);
    String name;
    const bool named = ScriptArgText(L, 1, name);
    Agent* const source = ScriptArgToAgent(L, 2);
    const bool withAttachments = argc >= 3 && lua_toboolean(L, 3);
    lua_settop(L, 0);
    Agent* copy = nullptr;
    if (source && source->GetScene()) {
        if (withAttachments) {
            // A null name lets the tree copy choose one: a source called Guard gives Guard1, or
            // Guard2 when Guard1 is taken. It answers a name and not a pointer because script
            // callbacks run while the copies are made and may delete agents, so the copy is looked
            // up afresh here and may turn out to be gone.
            const String copyName = AgentDuplicateTree(*source, named ? &name : nullptr, true);
            copy = copyName.empty() ? nullptr : Agent::FindAgent(Symbol(copyName));
        } else {
            copy = AgentDuplicateAlone(*source, name);
        }
    }
    // One report covers every cause: no source, a source outside any scene, no loadable class set,
    // a name already in use, or a copy deleted on the way. When a tree copy fails partway, the
    // copies already made stay in the scene.
    if (!copy) {
        ScriptFunctionFailed("AgentDuplicate: no copy was made");
        return ScriptReturnNil(L);
    }
    ScriptPushAgent(L, copy);
    return lua_gettop(L);
}

// An argument that names no agent, or an agent that is in no scene, destroys nothing; the script
// gets no result in any case.
int luaAgentDestroy(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    if (agent && agent->GetScene())
        agent->GetScene()->DestroyAgent(agent);
    return ScriptReturnNothing(L);
}

int luaAgentFind(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    String name;
    // A number is accepted as well and searched for by its text, so 12 looks for an agent named
    // 12.
    const bool named = ScriptArgText(L, 1, name);
    lua_settop(L, 0);
    if (!named) {
        // A table or nothing: the console is marked, on no channel.
        ConsoleLine(eConsoleError, "") << "AgentFind takes an agent name";
        return ScriptReturnNil(L);
    }
    // The search goes by Symbol, which ignores case: guard also finds an agent named Guard.
    Agent* const agent = Agent::FindAgent(Symbol(name));
    if (!agent) {
        ScriptFunctionFailed("AgentFind: no agent has the name");
        return ScriptReturnNil(L);
    }
    ScriptPushAgent(L, agent);
    return lua_gettop(L);
}

// Unlike AgentFind, a name that no agent has is an ordinary answer here, false without a report.
// Only an argument that is neither string nor number is reported, and that answers false too.
int luaAgentExists(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    String name;
    const bool named = ScriptArgText(L, 1, name);
    if (!named) {
        ScriptFunctionFailed("AgentExists takes an agent name");
        return ScriptReturnBool(L, false);
    }
    return ScriptReturnBool(L, Agent::FindAgent(Symbol(name)) != nullptr);
}

// Answers true or nil, never false, so scripts should test the result for truth and not compare it
// with false.
int luaAgentIsValid(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    if (!ScriptArgToAgent(L, 1))
        return ScriptReturnNil(L);
    return ScriptReturnBool(L, true);
}

int luaAgentIsReferenced(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    // Three answers are possible: true or false for an agent, nil when the argument names none.
    return agent ? ScriptReturnBool(L, agent->IsReferenced()) : ScriptReturnNil(L);
}

int luaAgentGetName(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    // No agent gives an empty string and not nil, so the result can be joined to other text
    // without a check. Lua copies the characters, so the pushed value does not depend on the
    // agent's later life.
    lua_pushstring(L, agent ? agent->GetName().c_str() : "");
    return 1;
}

// The rename goes through the agent's scene and not the agent itself, so an agent that is in no
// scene is reported and keeps its name.
int luaAgentSetName(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    String name;
    ScriptArgText(L, 2, name);
    lua_settop(L, 0);
    if (!agent || !agent->GetScene()) {
        ScriptFunctionFailed("AgentSetName: no agent");
        return 0;
    }
    agent->GetScene()->RenameAgent(agent, name);
    return 0;
}

// The first agent is the one to move, the second the one that fixes its new place. The scene is
// taken from the second, and both are handed over by name. If either is missing, nothing happens
// and nothing is reported.
int luaAgentInsert(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    Agent* const before = ScriptArgToAgent(L, 2);
    lua_settop(L, 0);
    if (agent && before && before->GetScene())
        before->GetScene()->InsertAgent(agent->GetName(), before->GetName());
    return 0;
}

// Restores what the number asks for: truncated, then clamped to the single parts (1 transform, 2
// visibility); without it, everything.
int luaAgentRestore(lua_State* L) {
    const int argc = lua_gettop(L);
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    uint32_t what = Scene::eAgentState_All;
    if (argc >= 2) {
        // Zero stands when the conversion refuses a NaN, and falls on the transform side below.
        // Examples: 1.9 truncates to 1 and restores the transform, 2.9 becomes 2 and restores
        // visibility, -3 gives transform, and 7 gives visibility. No number asks for both; only
        // leaving the argument out does.
        int32_t number = 0;
        ScriptNumberToInt(float(lua_tonumber(L, 2)), number);
        what = number >= int32_t(Scene::eAgentState_Visibility) ? Scene::eAgentState_Visibility
                                                                : Scene::eAgentState_Transform;
    }
    lua_settop(L, 0);
    if (agent && agent->GetScene())
        agent->GetScene()->RestoreAgent(agent, what);
    return 0;
}

int luaAgentHide(lua_State* L) {
    const int argc = lua_gettop(L);
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    // A missing second argument reads as false and therefore shows the agent.
    const bool hide = lua_toboolean(L, 2) != 0;
    const bool withAttachments = argc >= 3 && lua_toboolean(L, 3);
    lua_settop(L, 0);
    if (!agent)
        return 0;
    // Showing may delete the agent (a chore its walk animator starts again sets off a script callback).
    const WeakPtr<Agent> alive(agent);
    agent->SetHidden(hide);
    if (!alive)
        return 0;
    // The runtime set keeps the opposite sense, visible and not hidden, so hiding writes false.
    // This has to follow the check above, since the agent may be gone after SetHidden. An agent
    // without a loaded runtime set skips the key but still passes the change on to its children.
    if (PropertySet* const runtime = agent->GetRuntimeProps().GetObject())
        runtime->SetKeyValue(kAgentKeyRuntimeVisible, !hide);
    if (withAttachments)
        agent->SetChildrenHidden(hide);
    return 0;
}

int luaAgentIsHidden(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    // nil tells a script that there is no such agent, which false, meaning a visible one, would
    // not.
    return agent ? ScriptReturnBool(L, agent->IsHidden()) : ScriptReturnNil(L);
}

// The agent's mesh gets its instances and textures ready now, so that its first frame draws it whole.
int luaAgentPreLoad(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    // No agent and an agent without a mesh end the same way: nothing is prepared and nothing is
    // reported.
    if (RenderObject_Mesh* const mesh = agent ? RenderObject_Mesh::FindForAgent(*agent) : nullptr)
        mesh->PrepareToDraw();
    return 0;
}

int luaAgentAddOnDestroyCallback(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    if (agent) {
        if (!lua_isfunction(L, 2))
            ScriptFunctionFailed("AgentAddOnDestroyCallback takes a function");
        // Bound from the calling thread's stack; the callback moves the value to the main state.
        LUAFunction* const callback = new LUAFunction();
        // The function is read from slot 2, so the stack must not be cleared before this call, as
        // other handlers here do right after reading their arguments.
        callback->BindFromStack(L, 2);
        // The callback is allocated on the heap because it has to outlast this call: the agent's
        // list holds it until the agent is destroyed.
        agent->GetDestroyCallbacks().Add(callback);
    }
    return ScriptReturnNothing(L);
}

int luaAgentGetScene(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    Scene* const scene = agent ? agent->GetScene() : nullptr;
    if (!scene)
        return ScriptReturnNil(L);
    // The scene is pushed as a handle to its cache entry, not as a bare pointer. Both a missing
    // agent and an agent in no scene have already answered nil.
    ScriptPushHandleObject(L, HandleBase(scene->GetCacheEntry()));
    return lua_gettop(L);
}

// The agent of the active camera of the agent's scene.
int luaAgentGetCamera(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    // Null passes down the chain, so the single test below covers no agent, no active camera and a
    // camera that belongs to no agent.
    const Camera* const camera = agent ? agent->GetActiveCamera() : nullptr;
    Agent* const cameraAgent = camera ? camera->GetAgent() : nullptr;
    if (!cameraAgent)
        return ScriptReturnNil(L);
    ScriptPushAgent(L, cameraAgent);
    return 1;
}

int luaAgentEnableMover(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    const bool enable = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    Mover* const mover = agent ? agent->GetNode()->GetObjData<Mover>(Symbol(), true) : nullptr;
    if (!mover) {
        ScriptFunctionFailed("AgentEnableMover: no agent");
        return 0;
    }
    // The agent is set first, so the mover already has it when it is switched on or off.
    mover->SetAgent(agent);
    mover->SetEnabled(enable);
    return 0;
}

} // namespace

// The handlers have internal linkage, so these entries are their only tie to the rest of the
// program: a new handler needs its own line here before scripts can call it. The second argument
// is the name scripts use.
CV_SCRIPT_FUNCTION(Agents, AgentCreate, &luaAgentCreate);
CV_SCRIPT_FUNCTION(Agents, AgentDuplicate, &luaAgentDuplicate);
CV_SCRIPT_FUNCTION(Agents, AgentDestroy, &luaAgentDestroy);
CV_SCRIPT_FUNCTION(Agents, AgentFind, &luaAgentFind);
CV_SCRIPT_FUNCTION(Agents, AgentExists, &luaAgentExists);
CV_SCRIPT_FUNCTION(Agents, AgentIsValid, &luaAgentIsValid);
CV_SCRIPT_FUNCTION(Agents, AgentIsReferenced, &luaAgentIsReferenced);
CV_SCRIPT_FUNCTION(Agents, AgentGetName, &luaAgentGetName);
CV_SCRIPT_FUNCTION(Agents, AgentSetName, &luaAgentSetName);
CV_SCRIPT_FUNCTION(Agents, AgentInsert, &luaAgentInsert);
CV_SCRIPT_FUNCTION(Agents, AgentRestore, &luaAgentRestore);
CV_SCRIPT_FUNCTION(Agents, AgentHide, &luaAgentHide);
CV_SCRIPT_FUNCTION(Agents, AgentIsHidden, &luaAgentIsHidden);
CV_SCRIPT_FUNCTION(Agents, AgentPreLoad, &luaAgentPreLoad);
CV_SCRIPT_FUNCTION(Agents, AgentAddOnDestroyCallback, &luaAgentAddOnDestroyCallback);
CV_SCRIPT_FUNCTION(Agents, AgentGetScene, &luaAgentGetScene);
CV_SCRIPT_FUNCTION(Agents, AgentGetCamera, &luaAgentGetCamera);
CV_SCRIPT_FUNCTION(Agents, AgentEnableMover, &luaAgentEnableMover);
