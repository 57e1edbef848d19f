// The live side of Dlg conditions: a rule tested on demand, a timer that counts scene time while it is
// evaluated, an input flag the scripts set by id, and the set of them a choice or wait node waits on.
#pragma once
#include <cstdint>

#include "dialog/DlgCondition.h"
#include "foundation/DCArray.h"
#include "foundation/UID.h"
#include "foundation/WeakPointer.h"

class DlgContext;
class Timer;

class DlgConditionInstance {
public:
    explicit DlgConditionInstance(DlgCondition* condition) : mpCondition(condition) {}
    DlgConditionInstance(const DlgConditionInstance&) = delete;
    DlgConditionInstance& operator=(const DlgConditionInstance&) = delete;
    virtual ~DlgConditionInstance() = default;

    // Whether the condition holds now; the context may be null.
    virtual bool Evaluate(DlgContext* context) = 0;
    virtual void SetActive(bool active) { mbActive = active; }
    virtual void Pause() {}
    virtual void Resume() {}

    DlgCondition* GetCondition() const { return mpCondition.get(); }
    bool IsActive() const { return mbActive; }

protected:
    bool mbActive = true;

private:
    WeakPtr<DlgCondition> mpCondition;
};

// The rule's condition test; its actions are not performed.
class DlgConditionInstanceRule final : public DlgConditionInstance {
public:
    using DlgConditionInstance::DlgConditionInstance;
    bool Evaluate(DlgContext* context) override;
};

// Counts the seconds between evaluations, scaled by the bottom scene's time scale (real time without a
// visible scene); a paused span is not counted. Starts inactive; activating restarts it from 0.
class DlgConditionInstanceTime final : public DlgConditionInstance, public UID::Owner {
public:
    // What an open-ended condition (or one whose data is gone) answers.
    static constexpr float kIndefiniteRemaining = 10000.0f;
    static constexpr float kIndefiniteDuration = -1.0f;

    explicit DlgConditionInstanceTime(DlgCondition* condition);
    bool Evaluate(DlgContext* context) override;
    void SetActive(bool active) override;
    void Pause() override;
    void Resume() override;
    virtual float GetRemaining() const;
    virtual float GetDuration() const;

    float GetElapsed() const { return mElapsed; }
    bool IsPaused() const { return mbPaused; }

private:
    DlgConditionTime* GetTimeCondition() const;

    uint64_t mLastTick = 0;
    float mElapsed = 0.0f;
    bool mbPaused = false;
};

// Holds once the scripts select its id; nothing clears it again.
class DlgConditionInstanceInput final : public DlgConditionInstance, public UID::Owner {
public:
    explicit DlgConditionInstanceInput(DlgCondition* condition);
    ~DlgConditionInstanceInput() override;
    bool Evaluate(DlgContext* context) override;
};

// Sets the selected flag of a live input condition; an id no live input condition has changes nothing.
void SetInputConditionSelected(int32_t inputID, bool selected);

// The stopwatch time conditions read (null: the engine's own). Tests give one with injected counters.
void SetDlgConditionTimer(Timer* timer);

// The instances of one condition set, each activated, in the set's order; owned.
class DlgConditionSetInstance {
public:
    explicit DlgConditionSetInstance(DlgConditionSet* set = nullptr);
    DlgConditionSetInstance(const DlgConditionSetInstance&) = delete;
    DlgConditionSetInstance& operator=(const DlgConditionSetInstance&) = delete;
    virtual ~DlgConditionSetInstance();

    // Every instance holds (asked in order, the first that does not ends the test); empty holds.
    bool Evaluate(DlgContext* context);
    // The id of the set's last input condition; -1 and false when it has none.
    bool GetInputID(int32_t& id) const;
    // The owner id, remaining time and duration of the set's last time condition; false when it has none.
    bool GetTimerInfo(int32_t& id, float& remaining, float& duration) const;
    void PauseAll();
    void ResumeAll();

    const DCArray<DlgConditionInstance*>& GetInstances() const { return mInstances; }

private:
    DCArray<DlgConditionInstance*> mInstances;
};
