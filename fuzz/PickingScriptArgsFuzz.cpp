// Fuzz target: the screen, picking, selection, rollover and cursor script functions called with
// arguments of every kind (names, tables, vectors with NaN and huge parts, agents, scenes, nil), over an
// open scene with a camera, a selectable hero, a trigger gate and a rollover lamp; the trigger pass and
// the picks run after the calls.
#include <string>

#include "app/input/Cursor.h"
#include "app/seams/Seams.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptAgentCheck.h"
#include "fuzz/support/ScriptCallText.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/InstallSceneSeams.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "scene/nav/InstallNavSeams.h"
#include "scene/nav/Selectable.h"
#include "scene/nav/Trigger.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "tests/app/BareGameWindow.h"

namespace {

// Entries are chosen by position: the seeds below hold plain indexes into this table and the next,
// so inserting or reordering an entry changes what they call.
const char* const kPickingFunctions[] = {
    "AgentAtCursorPos",
    "AgentAtScreenPos",
    "AgentAtLogicalScreenPos",
    "AgentIsUnderCursor",
    "AgentSelectionIsOccluded",
    "AgentCollide",
    "AgentContaining",
    "AgentGetScreenPos",
    "AgentGetLogicalScreenPos",
    "AgentGetSelectionScreenPos",
    "AgentGetSelectionCenter",
    "AgentGetCorner",
    "AgentIsOnScreen",
    "AgentGetPixelScale",
    "AgentSetWorldPosFromScreenPos",
    "AgentSetWorldPosFromLogicalScreenPos",
    "AgentGetWorldPosFromScreenPos",
    "AgentSetWorldPosFromCursorPos",
    "AgentGetWorldPosFromCursorPos",
    "AgentSetSelectable",
    "RolloverSetRolledOnCallback",
    "RolloverSetRolledOffCallback",
    "RolloverResetStatus",
    "RolloverGetText",
    "RolloverEnableTextColor",
    "RolloverEnableTextBackgroundColor",
    "RolloverEnableRolloverMesh",
    "SceneGetSelectableAgents",
    "SceneGetSelectableAgentsInCamera",
    "CursorSetPos",
    "AgentDestroy",
    "AgentHide",
};
const char* const kPickingArguments[] = {
    "nil",
    "'hero'",
    "'gate'",
    "'lamp'",
    "'cam'",
    "'nobody'",
    "''",
    "'street'",
    "{}",
    "{x = 0.5, y = 0.5}",
    "{x = 0/0, y = 0/0}",
    "{x = 1e38, y = -1e38, z = 0/0}",
    "{x = -3, y = 7}",
    "0/0",
    "1e38",
    "-1e38",
    "0.0005",
    "0",
    "1",
    "7",
    "-1",
    "true",
    "false",
    "AgentFind('hero')",
    "SceneFind('street')",
    "function() AgentDestroy('gate') end",
    "string.rep('a', 300)",
};
constexpr size_t kPickingMaxArguments = 5;
constexpr size_t kPickingMaxCalls = 48;

// Builds an agent from a property set cached under its own name, so "hero" gets "hero.prop". A
// null module leaves the set without a parent, as the camera's agent needs.
Agent* Make(Scene* scene, ObjCacheManager& cache, const char* name, const char* module, const Vector3& at) {
    PropertySet* const set = new PropertySet();
    if (module)
        set->AddParent(Handle<PropertySet>(String(module)));
    const String setName = String(name) + ".prop";
    // The set must be cached before CreateAgent, which receives only a handle made from its name.
    cache.AddObject(setName, set, GetMetaClassDescription<PropertySet>());
    return scene->CreateAgent(String(name), Handle<PropertySet>(setName), at, Quaternion(), false);
}

} // namespace

// Whatever the arguments, no function raises a script error, the trigger pass and the picks after the
// calls run cleanly, and tearing the scene down leaves no selectable or trigger behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Declared first, so it is destroyed last, after the cache.
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    InstallSceneSeams();
    InstallNavSeams();
    ResetRenderSurfaceMetrics();
    // With a 640 by 480 surface, pixel (320, 240) and logical (0.5, 0.5) are the same point, the
    // centre.
    SetRenderDeviceSize(640, 480);
    {
        // The block ends the window's life before the hooks and seams are reset.
        cvtest::BareGameWindow window;
        Cursor::CreateDefault();
        for (const char* module : {"module_selectable.prop", "module_trigger.prop", "module_rollover.prop"}) {
            PropertySet* const set = new PropertySet();
            // Comparing through std::string tests the text, not the pointers. The trigger module
            // inherits the selectable one, which the list order has already cached.
            if (std::string(module) == "module_trigger.prop")
                set->AddParent(Handle<PropertySet>(String("module_selectable.prop")));
            cache.AddObject(String(module), set, GetMetaClassDescription<PropertySet>());
        }
        // The three module sets have to be in the cache by now.
        AgentModules::LoadPropertySets();
        ScriptManager::Initialize();
        Scene* const street = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
        street->SetName(String("street.scene"));
        cache.AddObject(String("street.scene"), street, GetMetaClassDescription<Scene>());
        street->Open();
        Agent* const cam = Make(street, cache, "cam", nullptr, Vector3());
        Camera* const camera = cam->GetNode()->GetObjData<Camera>(Symbol(), true);
        camera->SetAgent(cam);
        camera->Activate();
        // Hero and gate share one position, so picks and overlap tests have two candidates at the
        // same place.
        Make(street, cache, "hero", "module_selectable.prop", Vector3(0.0f, 0.0f, 5.0f));
        Make(street, cache, "gate", "module_trigger.prop", Vector3(0.0f, 0.0f, 5.0f));
        Make(street, cache, "lamp", "module_rollover.prop", Vector3(1.0f, 0.0f, 5.0f));
        lua_State* const L = ScriptManager::GetState();
        // Checked before the script runs, because the script itself may destroy the hero.
        RequireScriptAgent(L, "hero");
        const std::string script = ScriptCallsOf(data, size, kPickingFunctions, kPickingArguments,
                                                 kPickingMaxArguments, kPickingMaxCalls);
        // Loading and running both leave their error message on top of the stack, where the next
        // line reads it.
        if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            FuzzFail(lua_tostring(L, -1));
        lua_settop(L, 0);
        PropertySet::ProcessModifiedSets();
        Trigger::UpdateAll();
        Selectable::PickAtScreenPoint(320, 240, false, nullptr);
        // The street pointer is still good here: the callable functions can destroy agents but not
        // the scene.
        Selectable::PickAtLogicalScreenPoint(0.5f, 0.5f, true, street);
        Scene::UpdateAll();
        Scene::RemoveAll();
        Scene::UpdateAll();
        // Checked after the update that follows RemoveAll, once teardown has had its pass.
        if (!Selectable::GetList().IsEmpty() || !Trigger::GetList().IsEmpty())
            FuzzFail("a selectable or trigger outlived its scene");
        ScriptManager::Shutdown();
        Cursor::DestroyAll();
    }
    // The fuzzing engine calls this function repeatedly in one process, so global registrations,
    // hooks and seams are put back for the next input.
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    gSceneHooks = SceneHooks{};
    gTextObjectHooks.GetSelectionBox = nullptr;
    cache.Shutdown();
    ResetAllSeams();
    ResetRenderSurfaceMetrics();
    gScriptHostSeams = ScriptHostSeams{};
    return 0;
}

// Picks at the centre and the cursor, moves to screen points, and rollover switches.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    // Each call is a function index, an argument count, then argument indexes: 1, 1, 9 is
    // AgentAtScreenPos({x = 0.5, y = 0.5}), and 11, 2, 1, 19 is AgentGetCorner('hero', 7).
    out.push_back({1, 1, 9, 0, 0, 29, 1, 9, 3, 1, 1, 11, 2, 1, 19});
    // Ends with 30, 1, 2, AgentDestroy('gate'), so the trigger pass runs after the gate's
    // destruction.
    out.push_back({14, 3, 1, 9, 16, 16, 2, 1, 10, 19, 2, 1, 22, 30, 1, 2});
    // 20, 1, 26 passes a 300-letter string as a rollover callback; 28, 2, 7, 4 asks for the
    // street's selectables in 'cam'.
    out.push_back({24, 2, 3, 21, 26, 2, 3, 22, 20, 1, 26, 28, 2, 7, 4, 22, 0});
}
