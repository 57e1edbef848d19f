// The type description of the actor-to-agent mapper: its name alone (see ActorAgentMapper.h).
#include "chore/ActorAgentMapper.h"

#include "object/MetaClassTable.h"

template <> struct MetaTypeTable<ActorAgentMapper> {
    static constexpr const char* kName = "class ActorAgentMapper";
};

template <> MetaClassDescription* GetMetaClassDescription<ActorAgentMapper>() {
    return MetaClassDescriptionFromTable<ActorAgentMapper>();
}
