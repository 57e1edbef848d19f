// The start-up table of type descriptions: the eager steps in their fixed order, each the getter of its
// type, and what the last run of the table did.
#pragma once
#include <cstddef>
#include <span>

class MetaClassDescription;

// One eager step: the type's name as the table lists it and its getter. A type whose owner is not built
// yet keeps its place with a null getter (a stand-in): the step is logged and builds nothing, so that a
// stream naming the type never meets an empty description.
struct TypeRegistrationStep {
    const char* mpName;
    MetaClassDescription* (*mpGetter)();
};

// The eager description steps, in order.
std::span<const TypeRegistrationStep> GetTypeRegistrationSteps();

// Runs at the "type descriptions" step, right after the object layer's list: the computed-value
// operations of the basic values, every description step in order, then the registration lists of the
// animation mixers and of the animated values. Each step goes through its type's getter, which builds a
// description only while its initialised flag is clear, so a second run (or a type reached earlier
// through a member) adds no second description, member or operation. After the descriptions were
// cleared at shutdown, the next run builds them again.
void RegisterTypeRegDescriptions();

// The descriptions the last run's steps answered, one per step in order (null for a stand-in).
std::span<MetaClassDescription* const> GetTypeRegistrationRecord();
