// Rule: authored game logic: conditions tested against a target property set (the game-logic
// state unless told otherwise), then its actions or its else actions; once-only rules record that they
// ran in a runtime state set that save games keep.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "game/logic/LogicGroup.h"
#include "object/Handle.h"
#include "object/MetaCoreTypes.h"

class MetaStream;

// Main thread only.
class Rule {
public:
    // mFlags: a new rule carries kDefaultFlags; kFlagRunOnce makes it go inactive once a branch ran.
    static constexpr uint32_t kDefaultFlags = 0x3;
    static constexpr uint32_t kFlagRunOnce = 0x20;
    // The bool key of the state set that marks a spent once-only rule.
    static constexpr const char* kInactiveKey = "Inactive";
    // Between the source's base name and the rule's name in the name of its state set.
    static constexpr const char* kStateNameSeparator = ":  ";

    // Empty groups (conditions of type 1, actions and else of type 2); the game-logic set as target.
    Rule();
    Rule(const Rule& other);
    Rule& operator=(const Rule& other) {
        Assign(other);
        return *this;
    }
    // Ends the rule's script objects: a script that kept one reaches no rule through it.
    ~Rule();

    // The target, mFlags, mName and the three groups; not the category, the state set or the locks.
    void Assign(const Rule& other);
    // The set "Game Logic" items use; handed to the conditions and the actions (not the else group,
    // whose items still use it when performed).
    void SetTargetProps(const Handle<PropertySet>& target);
    const Handle<PropertySet>& GetTargetProps() const { return mhTarget; }
    bool IsEmpty() const { return mActions.IsEmpty() && mConditions.IsEmpty(); }
    void Clear();

    // The state set: the runtime set named `sourceName` (a file name; its folder and extension are
    // dropped), kStateNameSeparator and mName without '.', '\' and '/'. It gets "Inactive" = false unless it
    // (or a parent) holds the key already.
    void BindState(const String& sourceName);
    const Handle<PropertySet>& GetStateProps() const { return mhState; }
    // False only when the state set holds "Inactive" = true.
    bool IsActive();
    void SetInactive();

    // False when inactive, else the conditions against the target.
    bool TestConditions();
    // True without doing anything when inactive; else the group performed on the target, and when that
    // succeeded the rule is reported (and a once-only rule becomes inactive). Answers the group's result.
    bool PerformActions();
    bool PerformElse();

    // Operation 20, both directions: the "Game Logic" items leave their target first (it is never
    // stored), then the members; mixed groups in conditions and actions lose their nested groups; a read
    // binds the state set after the stream's file (or leaves it to a RuleStatesAfterRead that serves the
    // stream); both point the rule at the game-logic set.
    bool Serialize(MetaStream& stream);
    // Serialize without binding the state set: a collection binds its rules only once the whole file
    // read well, so that a damaged file makes no state sets (save games would keep them).
    bool SerializeUnbound(MetaStream& stream);

    String mName;
    Flags mFlags{kDefaultFlags};
    LogicGroup mConditions{LogicGroup::kOperatorAll, LogicGroup::kTypeConditions};
    LogicGroup mActions{LogicGroup::kOperatorAll, LogicGroup::kTypeActions};
    LogicGroup mElse{LogicGroup::kOperatorAll, LogicGroup::kTypeActions};
    String mAgentCategory;
    int32_t mScriptLockCount = 0;

private:
    bool Perform(LogicGroup& group);

    Handle<PropertySet> mhTarget;
    Handle<PropertySet> mhState;
};

// While one lives, the rules read from its stream wait for their state sets: a resource that embeds
// rules (a dialog file) binds them once the whole file read well, so that a damaged file it refuses makes
// no state sets (save games would keep them). The one made last serves; the one before it comes back
// when it ends. Main thread only; the rules must outlive Bind, which the resource that holds them ensures.
class RuleStatesAfterRead {
public:
    explicit RuleStatesAfterRead(const MetaStream& stream);
    RuleStatesAfterRead(const RuleStatesAfterRead&) = delete;
    RuleStatesAfterRead& operator=(const RuleStatesAfterRead&) = delete;
    // Ending without Bind binds nothing: the rules it kept are dropped with the refused resource.
    ~RuleStatesAfterRead();

    // The waiting rule of `stream`, or false when no deferral serves that stream.
    static bool Defer(const MetaStream& stream, Rule& rule);
    // Every waiting rule binds its state set after `sourceName`, in the order the rules were read.
    void Bind(const String& sourceName);

private:
    const MetaStream* mpStream;
    RuleStatesAfterRead* mpOuter;
    DCArray<Rule*> mRules;
};

template <> MetaClassDescription* GetMetaClassDescription<Rule>();
