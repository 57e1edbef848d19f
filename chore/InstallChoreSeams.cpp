// Installation of the chore library: its resource types described, so that chores and style guides load
// by name through the object cache, and the access a sound played as a chore resource has to it.
#include "chore/InstallChoreSeams.h"

#include "audio/SoundResourceSeams.h"
#include "chore/ChoreMeta.h"
#include "chore/ChoreResource.h"

namespace {

Animation* ResourceControlAnimation(ChoreResource* resource) {
    return resource ? &resource->mControlAnimation : nullptr;
}
PtrCountedOwning* ResourceAsCounted(ChoreResource* resource) {
    return resource;
}

} // namespace

void InstallChoreSeams() {
    RegisterChoreDescriptions();
    gSoundResourceSeams.GetControlAnimation = &ResourceControlAnimation;
    gSoundResourceSeams.AsCounted = &ResourceAsCounted;
}
