// Serialise plans: per type, the member functions the default serialiser calls, built once and cached.
#pragma once
#include "object/MetaOperation.h"

// One step of a plan; a plan ends with a step whose function is null.
struct MetaSerializeAccel {
    MetaOperationFn mpFunctionMain = nullptr;
    MetaMemberDescription* mpMemberDesc = nullptr;
};

// The plan of a type (built on first use), or null when it has no serialisable member or (with
// *outOfMemory set) when no memory could be had for it.
const MetaSerializeAccel* GetMetaSerializePlan(MetaClassDescription* desc, bool* outOfMemory = nullptr);
// Frees every plan; the registry's shutdown calls it.
void ReleaseMetaSerializePlans();
// Tells the registry how to free version records and plans at shutdown.
void InstallObjectShutdownHooks();
