// Rules: the ".rules" resource, named rules run together over one target set.
#pragma once
#include <cstdint>

#include "foundation/Map.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "object/MetaCoreTypes.h"

class MetaStream;
class PropertySet;
class Rule;

// Main thread only. The collection owns its rules.
class Rules {
public:
    // mFlags: set when made and by every read or write; SetActive(true) clears it. Nothing tests it.
    static constexpr uint32_t kFlagInactive = 0x1;

    // No rules; the game-logic set as logic properties.
    Rules();
    Rules(const Rules&) = delete;
    Rules& operator=(const Rules&) = delete;
    ~Rules();

    // Stores the set and makes it every rule's target.
    void SetLogicProps(const Handle<PropertySet>& target);
    // Every rule in ascending name order: its actions when its conditions hold, else its else actions.
    void Execute();
    void SetActive(bool active);
    // The rule of that name, null when none.
    Rule* Find(const String& name) const;
    // Takes the rule under the name, deleting a rule the name held.
    void Add(const String& name, Rule* rule);
    // Deletes every rule.
    void DeleteAll();

    // Operation 20, both directions: mFlags and mhLogicProps, then a block with the names and each rule
    // in name order. A read adds the rules only when the whole stream read well (a rule of a name
    // already held replaces it); otherwise nothing changes but the stream's error, reported once.
    bool Serialize(MetaStream& stream);

    Flags mFlags{kFlagInactive};
    Handle<PropertySet> mhLogicProps;
    Map<String, Rule*> mRuleMap;
};

template <> MetaClassDescription* GetMetaClassDescription<Rules>();
template <> MetaClassDescription* GetMetaClassDescription<Rule*>();
