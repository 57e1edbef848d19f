// The movie player's type description: its agent, and the plain made, copied and ended object.
#include "foundation/Ptr.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOpaqueTypes.h"
#include "render/objects/MoviePlayer.h"

// The agent pointer is listed but never stored: its type is the pointer that streams leave out.
template <> struct MetaTypeTable<MoviePlayer> {
    static constexpr const char* kName = "MoviePlayer";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&MoviePlayer::mpAgent, Ptr<PtrBase>>("mpAgent"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<MoviePlayer>() {
    return MetaClassDescriptionFromTable<MoviePlayer>();
}
