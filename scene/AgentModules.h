// AgentModules: the module property sets ("Properties\Modules\module_*.prop") that give agents their
// behaviour, held from start-up to shutdown; the fixed order in which a new agent is offered to each
// module's set-up; and the authoring step that writes every module's default file. The modules belong
// to the libraries above this one: each registers its set-up and its file builder here.
#pragma once
#include <cstdint>

#include "object/Handle.h"

class Agent;
class PropertySet;

class AgentModules {
public:
    // The slots, one per module property set, in the table's fixed order.
    enum Slot : int32_t {
        eSlot_Scene,        // "module_scene.prop"
        eSlot_Light,        // "module_light.prop"
        eSlot_Camera,       // "module_camera.prop"
        eSlot_Selectable,   // "module_selectable.prop"
        eSlot_Skeleton,     // "module_skeleton.prop"
        eSlot_Renderable,   // "module_renderable.prop"
        eSlot_PathTo,       // "module_path_to.prop"
        eSlot_NavCam,       // "module_nav_cam.prop"
        eSlot_Text,         // "module_text.prop"
        eSlot_Rollover,     // "module_rollover.prop"
        eSlot_Trigger,      // "module_trigger.prop"
        eSlot_Dialog,       // "module_dialog.prop"
        eSlot_Footsteps,    // "module_footsteps.prop"
        eSlot_WalkAnimator, // "module_walk_animator.prop"
        eSlot_Style,        // "module_style.prop"
        eSlot_Cursor,       // "module_cursor.prop": only kept named, no set-up
        eSlot_LipSync,      // "module_lipsync.prop": both lip-sync generations
        eSlot_MoviePlayer,  // "module_movieplayer.prop"
        eSlot_AfterEffect,  // "module_after_effect.prop"
        eSlot_Viewport,     // "module_viewport.prop"
        kSlotCount
    };

    // The set-up operations in the order a new agent is offered to them: slots 0 to 14, both lip-sync
    // generations (first generation first) on slot 16, then slots 17, 19 and 18. The viewport comes
    // before the post effects although its slot is higher.
    enum Setup : int32_t {
        eSetup_Scene,
        eSetup_Light,
        eSetup_Camera,
        eSetup_Selectable,
        eSetup_Skeleton,
        eSetup_Renderable,
        eSetup_PathTo,
        eSetup_NavCam,
        eSetup_Text,
        eSetup_Rollover,
        eSetup_Trigger,
        eSetup_Dialog,
        eSetup_Footsteps,
        eSetup_WalkAnimator,
        eSetup_Style,
        eSetup_LipSync,
        eSetup_LipSync2,
        eSetup_MoviePlayer,
        eSetup_Viewport,
        eSetup_AfterEffect,
        kSetupCount
    };

    // The builders of the module default files, in the order the authoring step runs them. (The scene
    // module has no keys of its own and the skeleton module no builder.)
    enum Builder : int32_t {
        eBuilder_Light,
        eBuilder_Camera,
        eBuilder_Selectable,
        eBuilder_Renderable,
        eBuilder_Text,
        eBuilder_Rollover,
        eBuilder_Trigger,
        eBuilder_DialogChoice,
        eBuilder_Dialog,
        eBuilder_DlgChoicePresentation,
        eBuilder_DlgProperties,
        eBuilder_WalkAnimator,
        eBuilder_PathTo,
        eBuilder_NavCam,
        eBuilder_Footsteps,
        eBuilder_Cursor,
        eBuilder_Style,
        eBuilder_LipSync,
        eBuilder_LipSync2Preferences,
        eBuilder_MoviePlayer,
        eBuilder_AfterEffect,
        eBuilder_Viewport,
        kBuilderCount
    };

    // A module's set-up: when the agent carries the module (AgentCarries with the module's set), it
    // makes the module's object, binds it to the agent and attaches it to the agent's node under the
    // empty Symbol; otherwise it does nothing. A module may add conditions of its own.
    using SetupFn = void (*)(Agent& agent, const Handle<PropertySet>& module);
    using BuilderFn = void (*)();

    // The file name of a slot's module property set.
    static const char* GetFileName(Slot slot);
    // The handle a slot holds (empty before LoadPropertySets and after ReleasePropertySets).
    static const Handle<PropertySet>& GetModuleProps(Slot slot);
    // The slot whose set a set-up operation is given.
    static Slot GetSetupSlot(Setup setup);

    // Registration by the modules' libraries; null removes. Defaults: none, except the builders of the
    // cursor and post-effect files, which the libraries below this one keep.
    static void SetSetup(Setup setup, SetupFn fn);
    static void SetBuilder(Builder builder, BuilderFn fn);
    // Run at the end of LoadPropertySets (the lip-sync preference binds its key there).
    static void SetAfterLoad(BuilderFn fn);
    // Every registration back to the defaults (tests).
    static void ResetRegistrations();

    // Start-up: every slot names its file's cache entry (without loading it), slots 0 to 17, then 19,
    // then 18; then the after-load call.
    static void LoadPropertySets();
    // Shutdown: every slot lets its entry go, in the same order.
    static void ReleasePropertySets();
    // Offers the agent to every registered set-up, in the Setup order, each with its slot's set.
    static void SetupAgent(Agent& agent);
    // Whether the agent's property set is the module's set or has it among its ancestors (loaded on
    // demand); false for an agent without a set or an empty module handle.
    static bool AgentCarries(Agent& agent, const Handle<PropertySet>& module);

    // The authoring step (no engine path runs it): writes "module_null.prop", an empty set, into the
    // module folder, then runs every registered builder in the Builder order. A file that cannot be
    // written is skipped; the builders run all the same.
    static void CreateModuleProps();
    static constexpr const char* kNullModuleFileName = "module_null.prop";
};
