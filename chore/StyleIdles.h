// The acting service: per slot and agent, the style idles an agent plays (a palette group's idle, or a
// fixed animation or chore) as statuses; the monitor that retires them once their playback ended; the
// agent keys a playing group writes; stopping what a legacy dialog began.
//
// How a status plays (our rule): what it plays goes on a new looping controller at priority -500 + slot,
// bound to the agent, fading in linearly over 0.5 s. Ending it fades it out linearly over the preference
// "Style Idle Transition Out Time Override" when that float is set (not negative), else 0.5 s; the status
// stays in its table, ended, until the monitor sees the fade finish. A newer status in the same slot ends
// the one before it. Tables are kept for slots 1 to 4; slot 5 requests are taken and do nothing.
#pragma once
#include <cstdint>

#include "anim/AnimOrChore.h"
#include "chore/StyleGuide.h"
#include "foundation/Periodic.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/Handle.h"

class PlaybackController;

// The agent keys a playing palette group writes: its idle as what the agent idles with while talking, and
// its mumble-mouth animation for lines that are mumbled.
inline constexpr const char* kActingKeyTalkingIdle = "Talking Idle";
inline constexpr const char* kActingKeyMumbleMouthAnimation = "Mumble Mouth Animation";
// The preference (float seconds) that replaces the fade-out time of an ending style idle.
inline constexpr const char* kStyleIdleTransitionOutTimeOverrideKey =
    "Style Idle Transition Out Time Override";

// One request of an agent in a slot. Shared (Ptr) by its table and by callers that keep it; main thread.
class ActingPaletteClass::PaletteClassStatus : public PtrCountedOwning {
public:
    // Both callbacks are called with the status's controller (null when nothing could play) and the
    // status, each at most once: the stop callback when the status ends (it stops acting, its idle fades),
    // the end callback when it leaves its table (its fade finished, or it was stopped for its dialog).
    using Callback = void (*)(PlaybackController* controller, PaletteClassStatus* status);

    enum State : int32_t { eState_Playing = 0, eState_Ending = 1, eState_Removed = 2 };

    const String& GetAgentName() const { return mAgentName; }
    int32_t GetSlot() const { return mSlot; }
    // The legacy dialog the status was started under; -1 when none.
    int32_t GetDialogID() const { return mDialogID; }
    // The flag the request came with (a refresh of the slot).
    bool GetRefresh() const { return mbRefresh; }
    const Handle<StyleGuide>& GetStyleGuide() const { return mhStyleGuide; }
    // The class and the group played; null for a fixed resource.
    ActingPaletteClass* GetPaletteClass() const { return mpPaletteClass.get(); }
    ActingPaletteGroup* GetPaletteGroup() const { return mpPaletteGroup.get(); }
    // What plays: the group's idle, or the fixed resource.
    const AnimOrChore& GetResource() const { return mResource; }
    PlaybackController* GetController() const { return mpController.get(); }
    State GetState() const { return mState; }
    // Ended: told to stop (fading, or gone from its table).
    bool HasEnded() const { return mState != eState_Playing; }

    void SetStopCallback(Callback callback) { mpStopCallback = callback; }
    void SetEndCallback(Callback callback) { mpEndCallback = callback; }

private:
    friend struct ActingService;

    String mAgentName;
    int32_t mSlot = 0;
    int32_t mDialogID = -1;
    bool mbRefresh = false;
    Handle<StyleGuide> mhStyleGuide;
    Ptr<ActingPaletteClass> mpPaletteClass;
    Ptr<ActingPaletteGroup> mpPaletteGroup;
    AnimOrChore mResource;
    Ptr<PlaybackController> mpController;
    State mState = eState_Playing;
    Callback mpStopCallback = nullptr;
    Callback mpEndCallback = nullptr;
};

// The one updater of the acting service, made with the first status: each frame it retires the ended
// statuses whose fade finished (and playing ones whose controller was finished by someone else) and
// refreshes their agents' keys. Reset and shutdown delete it.
class ActingPaletteClass::PaletteClassMonitor final : public Periodic {
public:
    void Update() override;
    // The monitor alive now; null when none.
    static PaletteClassMonitor* Get();
};

// With a class: false when the agent's latest status in the slot plays that class and group (-1: the
// class's default group) and has not ended, unless `refresh` is set; otherwise the latest status ends and a
// new one (keeping refresh and the dialog id) plays the group's idle: true. Without a class: the agent's
// latest status in the slot ends; true. Slot 5 and slots outside 1 to 5 do nothing (true for 5, false
// outside). A group id the class lacks plays the default group; a class without groups plays nothing.
bool SetStyleIdlePaletteClass(int32_t slot, const String& agentName, const Handle<StyleGuide>& guide,
                              ActingPaletteClass* paletteClass, bool refresh, int32_t groupID,
                              int32_t dialogID);
// The same for a fixed animation or chore: false when the latest status plays the same resource (by name)
// and has not ended, unless `refresh`; an empty resource ends the latest status.
bool SetStyleIdleResource(int32_t slot, const String& agentName, const AnimOrChore& resource, bool refresh,
                          int32_t dialogID);
// The agent's latest status in the slot (ended ones included until the monitor retires them); null for
// none and for slots outside 1 to 4.
ActingPaletteClass::PaletteClassStatus* FindStyleIdleStatus(int32_t slot, const String& agentName);
// Every status started under the legacy dialog id ends now: its idle fades out, its callbacks run (over a
// snapshot: a callback may start or stop acting), it leaves its table, and its agent's keys follow the
// statuses left. Nothing for -1.
void StopActingForDialog(int32_t dialogID);
// The number of statuses in the slot's table, over all agents (0 outside 1 to 4).
int32_t CountStyleIdleStatuses(int32_t slot);
