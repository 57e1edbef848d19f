// ActorAgentMapper: the acting system's resource that maps actors to agents. Nothing defines its contents
// yet, so it is the least a resource handle needs: a described type with its name and no members, so that
// Handle<ActorAgentMapper> is described, mixed and computed like every other resource handle. Actor
// lookups go through the agent map (scene/AgentMap.h) meanwhile.
#pragma once
#include "object/MetaClassGetter.h"

class ActorAgentMapper {};

// "class ActorAgentMapper": no members, no operations of its own.
template <> MetaClassDescription* GetMetaClassDescription<ActorAgentMapper>();
