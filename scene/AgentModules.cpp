// AgentModules: the slot table, its load and release, the set-up order and the authoring step.
#include "scene/AgentModules.h"

#include "app/input/Cursor.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "render/frame/AfterEffect.h"
#include "foundation/WeakPointer.h"
#include "scene/Agent.h"

namespace {

// Keeps one property-set handle for each module, along with the set-up and builder functions that
// other libraries register, all in a single table made on first use. LoadPropertySets names the
// handles, SetupAgent then passes a new agent and the matching handle to the registered set-ups,
// and ReleasePropertySets clears the handles. Set-ups usually decide through AgentCarries whether
// the module concerns the agent. The arrays here are indexed by the header's enums, so a change to
// an enum's order needs the same change here.
constexpr const char* kFileNames[AgentModules::kSlotCount] = {
    "module_scene.prop",        "module_light.prop",         "module_camera.prop",
    "module_selectable.prop",   "module_skeleton.prop",      "module_renderable.prop",
    "module_path_to.prop",      "module_nav_cam.prop",       "module_text.prop",
    "module_rollover.prop",     "module_trigger.prop",       "module_dialog.prop",
    "module_footsteps.prop",    "module_walk_animator.prop", "module_style.prop",
    "module_cursor.prop",       "module_lipsync.prop",       "module_movieplayer.prop",
    "module_after_effect.prop", "module_viewport.prop",
};

// Loading and release: the table's order, except that the post effects come after the viewport.
constexpr AgentModules::Slot kLoadOrder[AgentModules::kSlotCount] = {
    AgentModules::eSlot_Scene,      AgentModules::eSlot_Light,        AgentModules::eSlot_Camera,
    AgentModules::eSlot_Selectable, AgentModules::eSlot_Skeleton,     AgentModules::eSlot_Renderable,
    AgentModules::eSlot_PathTo,     AgentModules::eSlot_NavCam,       AgentModules::eSlot_Text,
    AgentModules::eSlot_Rollover,   AgentModules::eSlot_Trigger,      AgentModules::eSlot_Dialog,
    AgentModules::eSlot_Footsteps,  AgentModules::eSlot_WalkAnimator, AgentModules::eSlot_Style,
    AgentModules::eSlot_Cursor,     AgentModules::eSlot_LipSync,      AgentModules::eSlot_MoviePlayer,
    AgentModules::eSlot_Viewport,   AgentModules::eSlot_AfterEffect,
};

// Indexed by Setup, not by Slot: from entry 15 on the two part. Setups 15 and 16 both give slot
// 16, setup 18 gives slot 19 and setup 19 gives slot 18. An entry left out would still compile and
// read as slot 0, the scene module.
constexpr AgentModules::Slot kSetupSlots[AgentModules::kSetupCount] = {
    AgentModules::eSlot_Scene,      AgentModules::eSlot_Light,        AgentModules::eSlot_Camera,
    AgentModules::eSlot_Selectable, AgentModules::eSlot_Skeleton,     AgentModules::eSlot_Renderable,
    AgentModules::eSlot_PathTo,     AgentModules::eSlot_NavCam,       AgentModules::eSlot_Text,
    AgentModules::eSlot_Rollover,   AgentModules::eSlot_Trigger,      AgentModules::eSlot_Dialog,
    AgentModules::eSlot_Footsteps,  AgentModules::eSlot_WalkAnimator, AgentModules::eSlot_Style,
    AgentModules::eSlot_LipSync,    AgentModules::eSlot_LipSync,      AgentModules::eSlot_MoviePlayer,
    AgentModules::eSlot_Viewport,   AgentModules::eSlot_AfterEffect,
};

void BuildCursorFile() {
    Cursor::CreateModuleProps();
}
void BuildAfterEffectFile() {
    AfterEffect::CreateModuleProps();
}

// Handles and registrations share the table but not their lifetime: SetDefaults touches only the
// function pointers, so loaded handles outlast a reset.
struct ModuleTable {
    Handle<PropertySet> mSlots[AgentModules::kSlotCount];
    AgentModules::SetupFn mSetups[AgentModules::kSetupCount] = {};
    AgentModules::BuilderFn mBuilders[AgentModules::kBuilderCount] = {};
    AgentModules::BuilderFn mAfterLoad = nullptr;

    ModuleTable() { SetDefaults(); }
    // The libraries below this one keep the cursor and post-effect files' builders.
    void SetDefaults() {
        for (AgentModules::SetupFn& fn : mSetups)
            fn = nullptr;
        for (AgentModules::BuilderFn& fn : mBuilders)
            fn = nullptr;
        // These come after the loop that nulls every builder, which would otherwise wipe them.
        mBuilders[AgentModules::eBuilder_Cursor] = &BuildCursorFile;
        mBuilders[AgentModules::eBuilder_AfterEffect] = &BuildAfterEffectFile;
        mAfterLoad = nullptr;
    }
};

// The static is built at the first call, so a library may register from its own static
// initialiser, whatever the order in which the files are initialised.
ModuleTable& Table() {
    static ModuleTable table;
    return table;
}

} // namespace

const char* AgentModules::GetFileName(Slot slot) {
    return slot >= 0 && slot < kSlotCount ? kFileNames[slot] : "";
}

// Returns a reference to the slot itself, so a caller that keeps it sees later loads and releases.
// The static empty handle gives an out-of-range slot something lasting to refer to.
const Handle<PropertySet>& AgentModules::GetModuleProps(Slot slot) {
    static const Handle<PropertySet> none;
    return slot >= 0 && slot < kSlotCount ? Table().mSlots[slot] : none;
}

// The value indexes the array directly, so it must lie between 0 and kSetupCount - 1.
AgentModules::Slot AgentModules::GetSetupSlot(Setup setup) {
    return kSetupSlots[setup];
}

void AgentModules::SetSetup(Setup setup, SetupFn fn) {
    if (setup >= 0 && setup < kSetupCount)
        Table().mSetups[setup] = fn;
}

void AgentModules::SetBuilder(Builder builder, BuilderFn fn) {
    if (builder >= 0 && builder < kBuilderCount)
        Table().mBuilders[builder] = fn;
}

void AgentModules::SetAfterLoad(BuilderFn fn) {
    Table().mAfterLoad = fn;
}

void AgentModules::ResetRegistrations() {
    Table().SetDefaults();
}

void AgentModules::LoadPropertySets() {
    ModuleTable& table = Table();
    for (const Slot slot : kLoadOrder)
        table.mSlots[slot].SetObjectByName(String(kFileNames[slot]), GetMetaClassDescription<PropertySet>());
    // Runs last so that the callback finds every slot already named.
    if (table.mAfterLoad)
        table.mAfterLoad();
}

// Registrations stay in place, so a later LoadPropertySets works without registering again.
void AgentModules::ReleasePropertySets() {
    ModuleTable& table = Table();
    for (const Slot slot : kLoadOrder)
        table.mSlots[slot].Clear();
}

void AgentModules::SetupAgent(Agent& agent) {
    ModuleTable& table = Table();
    // A set-up that ends the agent (through a script it runs) leaves nothing for the later ones.
    const WeakPtr<Agent> alive(&agent);
    // The weak pointer is tested before each set-up, because agent is a dangling reference once a
    // set-up has ended it.
    for (int32_t setup = 0; setup < kSetupCount && alive; ++setup) {
        if (const SetupFn fn = table.mSetups[setup])
            fn(agent, table.mSlots[kSetupSlots[setup]]);
    }
}

bool AgentModules::AgentCarries(Agent& agent, const Handle<PropertySet>& module) {
    // Tested first, so an empty module handle never causes the agent's own set to be fetched.
    if (module.IsEmpty())
        return false;
    PropertySet* const set = agent.GetAgentProps().GetObject();
    return set && set->IsMyParent(module, true);
}

void AgentModules::CreateModuleProps() {
    PropertySet empty;
    WriteModulePropertyFile(kNullModuleFileName, empty);
    for (const BuilderFn fn : Table().mBuilders)
        if (fn)
            fn();
}
