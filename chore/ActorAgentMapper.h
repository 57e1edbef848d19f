// ActorAgentMapper: the acting system's resource that maps actors to agents. Nothing defines its contents
// yet, so it is the least a resource handle needs: a described type with its name and no members, so that
// Handle<ActorAgentMapper> is described, mixed and computed like every other resource handle. Actor
// lookups go through the agent map (scene/AgentMap.h) meanwhile.
#pragma once
#include "object/MetaClassGetter.h"

class String;

class ActorAgentMapper {};

// The agent the actor plays, as the game's agent map (scene/AgentMap.h) knows it, letter case ignored;
// empty without a map or when the map does not know the actor. (A mapper has no contents to ask first.)
String ActorToAgentName(const String& actor);

// "class ActorAgentMapper": no members, no operations of its own.
template <> MetaClassDescription* GetMetaClassDescription<ActorAgentMapper>();
