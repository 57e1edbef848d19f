// StyleModule: the agent module of style idles ("module_style.prop"). Up to five slots each name an idle
// (a palette class, "Class (Group)" of a style guide, or a fixed ".chore"/".anm" resource) that the acting
// service plays; a base idle plays underneath while "Style Idles On" is set. It reacts to its agent's
// keys, to chores that animate them and to those chores' controllers going away.
#pragma once
#include <cstdint>

#include "anim/behave/StyleSwitches.h"
#include "chore/Style.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/Handle.h"

class Agent;
class PlaybackController;
class PropertySet;

class StyleModule final : public Style {
public:
    static constexpr const char* kModulePropsName = "module_style.prop";
    // The base idle's priority, under every other idle.
    static constexpr int32_t kBaseIdlePriority = -999;

    // The module's set-up: an agent whose set inherits the module set gets a StyleModule as object data
    // of its node under the empty name, "Style Idles On" bound, and the keys of each slot that is
    // persistent now bound (later switch changes do not rebind existing agents).
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // Writes the module set with every key and its default.
    static bool CreateModuleProps();
    // Sets "Style Idles On" of the set (made when missing) unless manual control is on.
    static void SetStyleIdlesOn(PropertySet& set, bool on);
    // The agent's module; null when it has none.
    static StyleModule* Find(Agent& agent);

    // The key names of a slot (1 to 5): "Style Idle", "Style Idle2" ...; "Style Guide", "Style Guide2" ...;
    // "User Idle 1" ... "User Idle 5".
    static String IdleKey(int32_t slot);
    static String GuideKey(int32_t slot);
    static String UserIdleKey(int32_t slot);

    explicit StyleModule(Agent& agent);
    // The tracked controllers are let go as by OnControllerRemoved, every key callback of the module is
    // removed, the base idle controller is released without being stopped.
    ~StyleModule() override;

    // Applies a slot's idle: nothing with an empty guide name or while "Style Idles On" is off; the idle
    // text may name a String key of the agent whose value is the idle.
    void SetStyleIdle(int32_t slot, const String& guideName, const String& idle, bool refresh);
    // Every persistent slot's idle key applied again, refreshed. False when the agent ended on the way (a
    // chore's camera layer runs the camera-change callbacks, which may delete it with this module): the
    // caller then touches nothing more.
    bool RefreshStyleIdles();
    // The slot's idle ends.
    void ClearStyleIdle(int32_t slot);
    // "Style Base Idle" (an animation, else a chore) fades in linearly at kBaseIdlePriority and loops.
    void PlayBaseIdle();
    // The base idle fades out linearly and is let go at once.
    void StopBaseIdle();

    // Key callbacks.
    void OnStyleIdlesOnChanged(bool on);
    template <int Slot> void OnStyleIdleChanged(String text);
    template <int Slot> void OnStyleGuideChanged(String text);
    void OnUserIdleChanged(String text);

    bool OnAnimatedKey(PlaybackController* controller, AnimationValueInterfaceBase* value) override;
    void OnControllerRemoved(PlaybackController* controller) override;

    PlaybackController* GetBaseIdleController() const { return mpBaseIdle.get(); }
    const String& GetGuideName(int32_t slot) const { return mGuideNames[slot - 1]; }
    PlaybackController* GetTracked(int32_t slot, bool guide) const {
        return mTracked[Tracked(slot, guide)].get();
    }

private:
    static constexpr int32_t kSlots = StyleSwitches::kSlotCount;
    // Idle 1, guide 1, idle 2, guide 2 ... guide 5.
    static int Tracked(int32_t slot, bool guide) { return (slot - 1) * 2 + (guide ? 1 : 0); }

    PropertySet* Props() const;
    void BindSlotKey(int32_t slot, bool guide);
    void UnbindSlotKey(int32_t slot, bool guide);

    Agent* mpAgent;
    Ptr<PlaybackController> mpBaseIdle;
    String mGuideNames[kSlots];
    Ptr<PlaybackController> mTracked[kSlots * 2];
};
