// The type description of the actor-to-agent mapper: its name alone (see ActorAgentMapper.h); the actor's
// agent name through the game's agent map.
#include "chore/ActorAgentMapper.h"

#include "foundation/String.h"
#include "object/MetaClassTable.h"
#include "scene/AgentMap.h"

template <> struct MetaTypeTable<ActorAgentMapper> {
    static constexpr const char* kName = "class ActorAgentMapper";
};

template <> MetaClassDescription* GetMetaClassDescription<ActorAgentMapper>() {
    return MetaClassDescriptionFromTable<ActorAgentMapper>();
}

String ActorToAgentName(const String& actor) {
    const AgentMap* const map = AgentMap::GetGameAgentMap().GetObject();
    return map ? map->ActorToAgent(actor) : String();
}
