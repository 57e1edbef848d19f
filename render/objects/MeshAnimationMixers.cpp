// The mixers of a mesh's animated textures and vertices.
#include "render/objects/MeshAnimationMixers.h"

#include "anim/mixers/AnimationMixer.h"
#include "object/MetaOperation.h"

AnimationMixerBase* NewMixerForValueType(MetaClassDescription* type) {
    MetaCreateAnimMixer request;
    RunMetaOperation(nullptr, type, nullptr, eMetaOp_CreateAnimMixer, &request);
    // The request may return an object that is not a mixer; it is deleted here, so a null result
    // leaves the caller nothing to free.
    AnimationMixerBase* const mixer = request.mpResult ? request.mpResult->AsMixer() : nullptr;
    if (!mixer)
        delete request.mpResult;
    return mixer;
}
