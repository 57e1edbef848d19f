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

// One resource type whose handles the animation mixers blend: its registration builds the type and its
// Handle<T> and gives the handle its mixer (operation 7), and answers the handle's description (null for
// a type whose owner is not built yet).
struct MixerHandleStep {
    const char* mpName;
    MetaClassDescription* (*mpRegister)();
};

// The eager description steps, in order.
std::span<const TypeRegistrationStep> GetTypeRegistrationSteps();
// The resource types of the step after them, in order.
std::span<const MixerHandleStep> GetMixerHandleSteps();

// Runs at the "type descriptions" step, right after the object layer's list: operation 14 of the three
// number types, the animation mixers and the computed values of the basic values, every description step
// in order, the resource types the mixers blend with their handles and the handles' mixers, then the
// animated values. Each step
// goes through its type's getter, which builds a description only while its initialised flag is clear,
// so a second run (or a type reached earlier through a member) adds no second description, member or
// operation. After the descriptions were cleared at shutdown, the next run builds them again.
void RegisterTypeRegDescriptions();

// The descriptions the last run's steps answered, one per step in order (null for a stand-in).
std::span<MetaClassDescription* const> GetTypeRegistrationRecord();
// The handle descriptions the last run's resource-type step answered, one per type in order.
std::span<MetaClassDescription* const> GetMixerHandleRecord();
