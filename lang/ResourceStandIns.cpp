// Stand-in descriptions of the animation and sound resource types: name and extension only.
#include "lang/ResourceStandIns.h"

#include "object/MetaClassTable.h"

namespace {

// The types are not defined here, so their size is unknown: 0, and no object functions.
MetaClassDescription* StandIn(MetaClassDescription& description, const char* name, const char* extension) {
    if (!description.IsInitialized())
        meta_table::Fill(description, meta_table::Header{name, 0, 0, extension, nullptr}, nullptr, 0, nullptr,
                         0, meta_table::Records{});
    return &description;
}

} // namespace

template <> MetaClassDescription* GetMetaClassDescription<Animation>() {
    static MetaClassDescription sDescription;
    return StandIn(sDescription, "class Animation", "anm");
}

template <> MetaClassDescription* GetMetaClassDescription<SoundData>() {
    static MetaClassDescription sDescription;
    return StandIn(sDescription, "class SoundData", nullptr);
}
