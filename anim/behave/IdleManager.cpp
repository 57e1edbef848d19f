// Idle instances, groups and the manager: resolving a slot's settings, playing and stopping idles with
// their fades, and removing groups once idle.
#include "anim/behave/IdleManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "anim/PlaybackController.h"
#include "chore/Chore.h"
#include "foundation/Callbacks.h"

namespace {

// Times this close to 0 or to the unset -1 count as that.
constexpr float kTimeTolerance = 1e-6f;

bool IsAbout(float time, float value) {
    return std::fabs(time - value) <= kTimeTolerance;
}

// Killed or ended: it plays no more, and its fade never completes.
bool IsFinished(const PlaybackController* controller) {
    return controller->HasFlags(PlaybackController::eCtrl_Finished);
}

int32_t CurveOf(int32_t style) {
    return style == eIdleTransition_Linear ? PlaybackController::eFadeCurve_Linear
                                           : PlaybackController::eFadeCurve_Smooth;
}

// A style no change has counts as ease: otherwise the instance would stay active for ever.
int32_t Known(int32_t style) {
    return style >= eIdleTransition_Immediate && style <= eIdleTransition_Ease ? style : eIdleTransition_Ease;
}

// A controller that someone else killed already (loading a save kills them all) is left as it is.
void StopAndKill(PlaybackController* controller) {
    if (!controller || IsFinished(controller))
        return;
    controller->Stop();
    controller->Kill();
}

} // namespace

// ---- resolution ----

namespace {
// The instance's own value when set, else the slot defaults' when there are some and it is set there,
// else the fallback.
template <class V, class Get>
V FirstSet(const IdleSlotDefaults& own, int32_t slot, Get get, V unset, V fallback) {
    if (get(own) != unset)
        return get(own);
    const IdleSlotDefaults* const defaults = GetIdleSlotDefaults(slot);
    if (defaults && get(*defaults) != unset)
        return get(*defaults);
    return fallback;
}
} // namespace

int32_t IdleInstance::ResolveBasePriority() const {
    return FirstSet(
        mSettings, mSlot, [](const IdleSlotDefaults& d) { return d.mBasePriority; },
        IdleSlotDefaults::kNoBasePriority, IdleSlotDefaults::kDefaultBasePriority);
}

float IdleInstance::ResolveTime(IdleTransitionSettings IdleSlotDefaults::*transition) const {
    return FirstSet(
        mSettings, mSlot, [transition](const IdleSlotDefaults& d) { return (d.*transition).mTransitionTime; },
        IdleTransitionSettings::kUnsetTime, IdleTransitionSettings::kDefaultTime);
}

int32_t IdleInstance::ResolveStyle(IdleTransitionSettings IdleSlotDefaults::*transition) const {
    return FirstSet(
        mSettings, mSlot,
        [transition](const IdleSlotDefaults& d) { return (d.*transition).mTransitionStyle; },
        IdleTransitionSettings::kUnsetStyle, IdleTransitionSettings::kDefaultStyle);
}

// ---- the instance ----

IdleInstance::IdleInstance(int32_t slot) : mSlot(slot) {
    mSettings.SetUnset();
    mNextPriority = ResolveBasePriority();
}

IdleInstance::~IdleInstance() {
    // The controllers may outlive the instance: none keeps a callback bound to it.
    const auto end = [this](const Ptr<PlaybackController>& controller) {
        if (!controller)
            return;
        controller->GetFadeEndCallbacks().RemoveByTarget(this);
        StopAndKill(controller.get());
    };
    end(mpCurrent);
    for (const Ptr<PlaybackController>& c : mOutgoing)
        end(c);
    for (const Ptr<PlaybackController>& c : mIncoming)
        end(c);
    mpCurrent = nullptr;
    mOutgoing.Clear();
    mIncoming.Clear();
}

void PtrModifyRefCount(IdleInstance* instance, int delta) {
    if (!instance)
        return;
    instance->mRefCount += delta;
    if (instance->mRefCount == 0)
        delete instance;
}

// A killed idle counts for nothing: its fade can never complete, and it would keep the instance (and its
// group) active for ever.
bool IdleInstance::IsActive() const {
    const auto playing = [](const Ptr<PlaybackController>& c) { return c && !IsFinished(c.get()); };
    return playing(mpCurrent) || std::any_of(mIncoming.begin(), mIncoming.end(), playing) ||
           std::any_of(mOutgoing.begin(), mOutgoing.end(), playing);
}

void IdleInstance::DropFinished() {
    if (mpCurrent && IsFinished(mpCurrent.get()))
        mpCurrent = nullptr;
    for (DCArray<Ptr<PlaybackController>>* list : {&mIncoming, &mOutgoing})
        for (int i = list->GetSize() - 1; i >= 0; --i)
            if (IsFinished((*list)[i].get())) {
                (*list)[i]->GetFadeEndCallbacks().RemoveByTarget(this);
                list->RemoveElement(i);
            }
}

void IdleInstance::StopIncomingCallbacks() {
    for (const Ptr<PlaybackController>& c : mIncoming)
        c->GetFadeEndCallbacks().RemoveByTarget(this);
}

Ptr<PlaybackController> IdleInstance::StartController(Chore& chore) {
    const Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return nullptr;
    chore.CreateInstance(mNextPriority++, nullptr, controller.get());
    return controller;
}

void IdleInstance::Play(const Handle<Chore>& chore, int32_t style, float time) {
    DropFinished();
    Chore* const resource = chore.IsEmpty() ? nullptr : chore.GetObject();
    if (!resource) {
        Stop(style, time);
        return;
    }
    const auto transition =
        IsActive() ? &IdleSlotDefaults::mTransitionDefault : &IdleSlotDefaults::mTransitionInDefault;
    if (style == eIdleTransition_Unset)
        style = ResolveStyle(transition);
    if (IsAbout(time, 0.0f))
        style = eIdleTransition_Immediate;
    else if (IsAbout(time, IdleTransitionSettings::kUnsetTime))
        time = ResolveTime(transition);
    style = Known(style);
    StopIncomingCallbacks();
    const Ptr<PlaybackController> controller = StartController(*resource);
    if (!controller)
        return;
    // A chore that a callback of its own start ended (a script hearing of the camera its camera row
    // shows) stays ended, or it would loop with nothing on it: the change is complete now, as a fade that
    // cannot start completes it.
    if (controller->HasFlags(PlaybackController::eCtrl_Finished)) {
        OnFadeInFinished(controller.get());
        return;
    }
    if (style == eIdleTransition_Immediate) {
        controller->Play();
        controller->SetFlags(PlaybackController::eCtrl_Looping);
        OnFadeInFinished(controller.get());
        return;
    }
    mIncoming.PushBack(controller);
    controller->GetFadeEndCallbacks().Add(NewCallback(this, &IdleInstance::OnFadeInFinished));
    controller->FadeIn(time, CurveOf(style));
    controller->SetFlags(PlaybackController::eCtrl_Looping);
    // A fade that could not start (no time, or no weight to fade to) never calls back: the change is
    // complete now, or the instance would wait for ever.
    if (!controller->HasFlags(PlaybackController::eCtrl_Fading))
        OnFadeInFinished(controller.get());
}

void IdleInstance::OnFadeInFinished(PlaybackController* controller) {
    if (!controller)
        return;
    // Held while the arrays it sits in are emptied.
    const Ptr<PlaybackController> settled(controller);
    controller->GetFadeEndCallbacks().RemoveByTarget(this);
    // Settled before the others end: an ending chore takes the camera layer its row pushed, and a script
    // hearing of the camera change may play or stop this slot again, which must find the change done.
    const Ptr<PlaybackController> previous = mpCurrent.get() != controller ? mpCurrent : nullptr;
    DCArray<Ptr<PlaybackController>> replaced;
    replaced.Swap(mIncoming);
    mpCurrent = settled;
    const int32_t base = ResolveBasePriority();
    controller->SetPriority(base);
    mNextPriority = base + 1;
    StopAndKill(previous.get());
    for (const Ptr<PlaybackController>& c : replaced)
        if (c.get() != controller)
            StopAndKill(c.get());
}

void IdleInstance::Stop(int32_t style, float time) {
    DropFinished();
    if (style == eIdleTransition_Unset)
        style = ResolveStyle(&IdleSlotDefaults::mTransitionOutDefault);
    style = Known(style);
    if (style == eIdleTransition_Immediate)
        time = 0.0f;
    else if (IsAbout(time, IdleTransitionSettings::kUnsetTime))
        time = ResolveTime(&IdleSlotDefaults::mTransitionOutDefault);
    StopIncomingCallbacks();
    if (IsAbout(time, 0.0f) || time < 0.0f) {
        // Emptied before the idles end, for the same reason as a settling idle's change.
        const Ptr<PlaybackController> current = mpCurrent;
        mpCurrent = nullptr;
        DCArray<Ptr<PlaybackController>> incoming;
        incoming.Swap(mIncoming);
        StopAndKill(current.get());
        for (const Ptr<PlaybackController>& c : incoming)
            StopAndKill(c.get());
        return;
    }
    if (mpCurrent) {
        mIncoming.PushBack(mpCurrent);
        mpCurrent = nullptr;
    }
    for (const Ptr<PlaybackController>& c : mIncoming) {
        c->FadeOut(time, CurveOf(style));
        // A fade-out its controller finished at once (no weight left to fade) is complete already.
        if (!c->HasFlags(PlaybackController::eCtrl_Fading))
            continue;
        c->GetFadeEndCallbacks().Add(NewCallback(this, &IdleInstance::OnFadeOutFinished));
        mOutgoing.PushBack(c);
    }
    mIncoming.Clear();
}

void IdleInstance::OnFadeOutFinished(PlaybackController* controller) {
    if (!controller)
        return;
    controller->GetFadeEndCallbacks().RemoveByTarget(this);
    for (int i = 0; i < mOutgoing.GetSize(); ++i)
        if (mOutgoing[i].get() == controller) {
            mOutgoing.RemoveElement(i);
            break;
        }
}

// ---- the group ----

void PtrModifyRefCount(IdleGroup* group, int delta) {
    if (!group)
        return;
    group->mRefCount += delta;
    if (group->mRefCount == 0)
        delete group;
}

IdleInstance* IdleGroup::GetInstance(int32_t slot) {
    Ptr<IdleInstance>& instance = mInstances[slot];
    if (!instance)
        instance = new IdleInstance(slot);
    return instance.get();
}

IdleInstance* IdleGroup::FindInstance(int32_t slot) const {
    const auto it = mInstances.find(slot);
    return it == mInstances.end() ? nullptr : it->second.get();
}

int32_t IdleGroup::CountActive() const {
    int32_t n = 0;
    for (const auto& [slot, instance] : mInstances)
        n += instance && instance->IsActive() ? 1 : 0;
    return n;
}

void IdleGroup::StopAll(int32_t style, float time) {
    for (const auto& [slot, instance] : mInstances)
        if (instance)
            instance->Stop(style, time);
}

// ---- the manager ----

IdleManager& IdleManager::Get() {
    // Never destroyed by the exit: the engine's shutdown removes its groups (DestroyAll) before it kills
    // the controllers.
    static IdleManager* const sManager = new IdleManager();
    return *sManager;
}

IdleGroup* IdleManager::GetGroup(const Symbol& name, bool create) {
    const auto it = mGroups.find(name);
    if (it != mGroups.end())
        return it->second.get();
    if (!create)
        return nullptr;
    Ptr<IdleGroup>& group = mGroups[name];
    group = new IdleGroup();
    return group.get();
}

void IdleManager::Update() {
    std::vector<Symbol> idle;
    for (const auto& [name, group] : mGroups)
        if (!group || group->CountActive() == 0)
            idle.push_back(name);
    for (const Symbol& name : idle)
        mGroups.erase(name);
}

void IdleManager::DestroyAll() {
    while (!mGroups.empty())
        mGroups.erase(mGroups.begin());
}
