// The type description of the reverb preset record: one int "mPreset", a 4-byte value that starts at 0.
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "scene/SoundReverbPreset.h"

template <> struct MetaTypeTable<SoundReverbPreset> {
    static constexpr const char* kName = "struct SoundReverbPreset";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kMetaZeroWordFunctions;
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&SoundReverbPreset::mPreset>("mPreset")};
};

template <> MetaClassDescription* GetMetaClassDescription<SoundReverbPreset>() {
    return MetaClassDescriptionFromTable<SoundReverbPreset>();
}
