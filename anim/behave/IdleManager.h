// The idle runtime of dialogs: IdleManager (named groups, removed once idle), IdleGroup (one instance per
// idle slot) and IdleInstance (plays one looping idle chore at a time and cross-fades to the next with
// its slot's timing and curve).
#pragma once
#include <cstdint>

#include "anim/IdleSlotDefaults.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Periodic.h"
#include "foundation/Ptr.h"
#include "foundation/Symbol.h"
#include "object/Handle.h"

class Chore;
class PlaybackController;

// How an idle changes over. kIdleTransition_Unset takes the next level's (instance, slot defaults, then
// ease); a resolved style outside 2 to 4 counts as ease.
enum IdleTransitionStyle : int32_t {
    eIdleTransition_Unset = 1,
    eIdleTransition_Immediate = 2, // no fade: the new idle at full weight, the others killed at once
    eIdleTransition_Linear = 3,
    eIdleTransition_Ease = 4, // the eased curve of controller fades
};

// One slot of a group. Settings are resolved value by value: the instance's own (all unset), else the
// slot's defaults in the preferences (GetIdleSlotDefaults, read anew each time), else 0.25 s, ease and
// priority 100. The settled idle plays at the base priority; each newly started idle gets the next
// priority above it until its fade-in completes. A newer play makes only its own fade-in complete the
// change: every other current and incoming idle is then killed.
class IdleInstance {
public:
    explicit IdleInstance(int32_t slot);
    // Stops and kills the current, outgoing and incoming idles, in that order.
    ~IdleInstance();
    IdleInstance(const IdleInstance&) = delete;
    IdleInstance& operator=(const IdleInstance&) = delete;

    // Starts the chore as this slot's idle (style 1 and time -1 ask for the defaults; a time of 0 is
    // immediate). An empty or unloadable chore stops the idles instead. A fade-in that cannot run (no
    // time or no weight to fade to) completes at once.
    void Play(const Handle<Chore>& chore, int32_t style, float time);
    // Ends every idle: immediately (style 2, a time of 0 or a negative one) or by fading the current and
    // incoming idles out. A fade-out that its controller finishes at once counts as completed.
    void Stop(int32_t style, float time);
    // A current idle, or any fading in or out, that has not been killed.
    bool IsActive() const;
    // Fade-completion callbacks, bound to the instance on the controllers' fade-end lists.
    void OnFadeInFinished(PlaybackController* controller);
    void OnFadeOutFinished(PlaybackController* controller);

    // The Dlg runtime's name of Play.
    void SetIdle(const Handle<Chore>& chore, int32_t style, float time) { Play(chore, style, time); }

    int32_t GetSlot() const { return mSlot; }
    int32_t GetNextPriority() const { return mNextPriority; }
    PlaybackController* GetCurrent() const { return mpCurrent.get(); }
    const DCArray<Ptr<PlaybackController>>& GetIncoming() const { return mIncoming; }
    const DCArray<Ptr<PlaybackController>>& GetOutgoing() const { return mOutgoing; }

    // The resolved values.
    int32_t ResolveBasePriority() const;
    float ResolveTime(IdleTransitionSettings IdleSlotDefaults::*transition) const;
    int32_t ResolveStyle(IdleTransitionSettings IdleSlotDefaults::*transition) const;

    friend void PtrModifyRefCount(IdleInstance* instance, int delta);

    // The instance's own values: all unset, so the slot defaults and the fallbacks decide.
    IdleSlotDefaults mSettings;

private:
    Ptr<PlaybackController> StartController(Chore& chore);
    void StopIncomingCallbacks();
    // Idles killed by someone else leave the instance.
    void DropFinished();

    Ptr<PlaybackController> mpCurrent;
    DCArray<Ptr<PlaybackController>> mIncoming;
    DCArray<Ptr<PlaybackController>> mOutgoing;
    int32_t mNextPriority;
    int32_t mSlot;
    int32_t mRefCount = 0;
};

// The instances of one owner (a dialog context), by slot; the group owns them.
class IdleGroup {
public:
    IdleGroup() = default;
    IdleGroup(const IdleGroup&) = delete;
    IdleGroup& operator=(const IdleGroup&) = delete;

    // The slot's instance, made when missing; FindInstance never makes one.
    IdleInstance* GetInstance(int32_t slot);
    IdleInstance* FindInstance(int32_t slot) const;
    int32_t CountActive() const;
    // Stop on every instance, in slot order.
    void StopAll(int32_t style, float time);

    // The Dlg runtime's names of StopAll and CountActive.
    void UpdateAll(int32_t mode, float time) { StopAll(mode, time); }
    int32_t CountBusy() const { return CountActive(); }

    friend void PtrModifyRefCount(IdleGroup* group, int delta);

    Symbol mName; // left empty
    Map<int32_t, Ptr<IdleInstance>> mInstances;

private:
    int32_t mRefCount = 0;
};

// The one manager: groups by name, each removed (its instances torn down) in the first frame in which
// none of its instances is active.
class IdleManager final : public Periodic {
public:
    // Made on first use; it joins the per-frame updaters then.
    static IdleManager& Get();

    // The group of that name, made when missing and `create` is set; otherwise null when missing.
    IdleGroup* GetGroup(const Symbol& name, bool create);
    IdleGroup* FindGroup(const Symbol& name) { return GetGroup(name, false); }
    // The Dlg runtime's name of GetGroup.
    IdleGroup* GetOwnerTable(const Symbol& name, bool create) { return GetGroup(name, create); }
    // Removes every group with no active instance, in name order.
    void Update() override;
    // Removes every group, in name order.
    void DestroyAll();

    const Map<Symbol, Ptr<IdleGroup>>& GetGroups() const { return mGroups; }

private:
    IdleManager() = default;
    Map<Symbol, Ptr<IdleGroup>> mGroups;
};
