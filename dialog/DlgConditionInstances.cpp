// Condition instances and condition sets: the rule test, the time condition's scaled stopwatch, the
// process-wide input flags and the all-must-hold test of a set.
#include "dialog/DlgConditionInstances.h"

#include <map>

#include "foundation/FrameTiming.h"
#include "scene/Scene.h"

namespace {

// Turns a condition set into live instances and answers, whenever it is asked, whether all of them
// hold. Nothing runs between those calls: a time condition adds up the gap since its last reading,
// and an input condition looks up its flag in a map shared by the whole process. Scripts reach
// that flag by the instance's id alone, so the entry lives exactly as long as the instance.
// Instances refer weakly to their condition, and the rule and time kinds stop holding once it is
// gone.
Timer* gConditionTimer = nullptr;

Timer& ConditionTimer() {
    return gConditionTimer ? *gConditionTimer : Timer::Get();
}

// Input conditions take their ids from a generator of their own; the map holds one flag per live one.
UID::Generator& InputIDs() {
    static UID::Generator sGenerator;
    return sGenerator;
}

// Time conditions are told apart by an id of their own (the choices report it with the remaining time).
UID::Generator& TimerIDs() {
    static UID::Generator sGenerator;
    return sGenerator;
}

std::map<int32_t, bool>& InputFlags() {
    static std::map<int32_t, bool> sFlags;
    return sFlags;
}

} // namespace

DlgConditionInstance* DlgConditionRule::CreateInstance() {
    return new DlgConditionInstanceRule(this);
}
DlgConditionInstance* DlgConditionTime::CreateInstance() {
    return new DlgConditionInstanceTime(this);
}
DlgConditionInstance* DlgConditionInput::CreateInstance() {
    return new DlgConditionInstanceInput(this);
}

// The timer is not owned and must outlive its use. Live time conditions keep a tick read from the
// previous timer, so change it before they are created or activate them again afterwards.
void SetDlgConditionTimer(Timer* timer) {
    gConditionTimer = timer;
}

// ---- rule ----

bool DlgConditionInstanceRule::Evaluate(DlgContext*) {
    auto* const rule = dynamic_cast<DlgConditionRule*>(GetCondition());
    return rule && rule->mRule.TestConditions();
}

// ---- time ----

DlgConditionInstanceTime::DlgConditionInstanceTime(DlgCondition* condition)
    : DlgConditionInstance(condition), UID::Owner(TimerIDs()), mLastTick(ConditionTimer().ReadTicks()) {
    // The base class starts active; this kind waits for SetActive(true), so the time between
    // creation and activation does not count.
    mbActive = false;
}

DlgConditionTime* DlgConditionInstanceTime::GetTimeCondition() const {
    return dynamic_cast<DlgConditionTime*>(GetCondition());
}

void DlgConditionInstanceTime::SetActive(bool active) {
    // Deactivating keeps the elapsed time readable, and activating does not lift a pause.
    mbActive = active;
    if (active) {
        mLastTick = ConditionTimer().ReadTicks();
        mElapsed = 0.0f;
    }
}

bool DlgConditionInstanceTime::Evaluate(DlgContext*) {
    DlgConditionTime* const condition = GetTimeCondition();
    if (!mbActive || mbPaused || !condition)
        return false;
    // An indefinite condition does not hold at any time, so a set that contains one cannot hold
    // either.
    if (condition->mDurationClass == DlgConditionTime::eIndefinitely)
        return false;
    // Time moves on only here: the whole gap since the last evaluation (or the restart) counts at once.
    Timer& timer = ConditionTimer();
    const uint64_t now = timer.ReadTicks();
    const uint64_t delta = now - mLastTick;
    mLastTick = now;
    double seconds = static_cast<double>(delta) * timer.GetSecondsPerTick();
    // The scale at this moment applies to the whole gap: 0.5 s at scale 0.5 adds 0.25 s, and scale
    // 0 adds nothing.
    if (const Scene* const scene = Scene::GetBottomScene())
        seconds *= scene->GetTimeScale();
    mElapsed += static_cast<float>(seconds);
    return mElapsed >= condition->mSeconds;
}

void DlgConditionInstanceTime::Pause() {
    // Adds the time since the last evaluation before the pause takes effect. On a condition
    // already paused, Evaluate returns early and nothing is added.
    Evaluate(nullptr);
    mbPaused = true;
}

void DlgConditionInstanceTime::Resume() {
    mbPaused = false;
    // Moves the starting point past the paused span. On a condition that is not paused, this would
    // drop the time since its last evaluation.
    mLastTick = ConditionTimer().ReadTicks();
}

float DlgConditionInstanceTime::GetRemaining() const {
    const DlgConditionTime* const condition = GetTimeCondition();
    if (!condition || condition->mDurationClass == DlgConditionTime::eIndefinitely)
        return kIndefiniteRemaining;
    // Goes below zero once the time is overrun: with 1.0 s set and evaluations at 0.6 and 1.2 s,
    // the second holds and this gives -0.2.
    return condition->mSeconds - mElapsed;
}

float DlgConditionInstanceTime::GetDuration() const {
    const DlgConditionTime* const condition = GetTimeCondition();
    if (!condition || condition->mDurationClass == DlgConditionTime::eIndefinitely)
        return kIndefiniteDuration;
    return condition->mSeconds;
}

// ---- input ----

DlgConditionInstanceInput::DlgConditionInstanceInput(DlgCondition* condition)
    : DlgConditionInstance(condition), UID::Owner(InputIDs()) {
    InputFlags()[miUniqueID] = false;
}

DlgConditionInstanceInput::~DlgConditionInstanceInput() {
    InputFlags().erase(miUniqueID);
}

bool DlgConditionInstanceInput::Evaluate(DlgContext*) {
    if (!mbActive)
        return false;
    const auto& flags = InputFlags();
    const auto found = flags.find(miUniqueID);
    return found != flags.end() && found->second;
}

void SetInputConditionSelected(int32_t inputID, bool selected) {
    auto& flags = InputFlags();
    // Uses find, not the index operator, so that an unknown id does not create an entry no
    // instance would erase.
    if (const auto found = flags.find(inputID); found != flags.end())
        found->second = selected;
}

// ---- sets ----

DlgConditionSetInstance::DlgConditionSetInstance(DlgConditionSet* set) {
    // A null set leaves no instances, so Evaluate holds at once.
    if (!set)
        return;
    for (const Ptr<DlgCondition>& condition : set->mConditions) {
        DlgConditionInstance* const instance = condition ? condition->CreateInstance() : nullptr;
        // A condition without an instance, such as a plain DlgCondition, is skipped and so does
        // not hold the set back.
        if (!instance)
            continue;
        // Without this call time conditions would stay inactive and keep the set from holding.
        instance->SetActive(true);
        mInstances.PushBack(instance);
    }
}

DlgConditionSetInstance::~DlgConditionSetInstance() {
    for (DlgConditionInstance* const instance : mInstances)
        delete instance;
}

bool DlgConditionSetInstance::Evaluate(DlgContext* context) {
    // Instances behind the first failing one are not asked, so a time condition there shows an old
    // remaining time until it is reached; then the whole gap counts at once.
    for (DlgConditionInstance* const instance : mInstances)
        if (!instance->Evaluate(context))
            return false;
    return true;
}

bool DlgConditionSetInstance::GetInputID(int32_t& id) const {
    id = UID::Owner::kNoID;
    bool found = false;
    for (DlgConditionInstance* const instance : mInstances)
        if (const auto* const input = dynamic_cast<const DlgConditionInstanceInput*>(instance)) {
            id = input->miUniqueID;
            found = true;
        }
    return found;
}

// Without a time condition the three outputs stay untouched, whereas GetInputID does reset its id.
bool DlgConditionSetInstance::GetTimerInfo(int32_t& id, float& remaining, float& duration) const {
    bool found = false;
    for (DlgConditionInstance* const instance : mInstances)
        if (const auto* const time = dynamic_cast<const DlgConditionInstanceTime*>(instance)) {
            remaining = time->GetRemaining();
            duration = time->GetDuration();
            id = time->miUniqueID;
            found = true;
        }
    return found;
}

// Rule and input conditions inherit an empty Pause, so just the time conditions react, including
// those Evaluate did not reach.
void DlgConditionSetInstance::PauseAll() {
    for (DlgConditionInstance* const instance : mInstances)
        instance->Pause();
}

void DlgConditionSetInstance::ResumeAll() {
    for (DlgConditionInstance* const instance : mInstances)
        instance->Resume();
}
