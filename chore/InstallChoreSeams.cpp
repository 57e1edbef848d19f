// Installation of the chore library: its resource types described, so that chores and style guides load
// by name through the object cache.
#include "chore/InstallChoreSeams.h"

#include "chore/ChoreMeta.h"

void InstallChoreSeams() {
    RegisterChoreDescriptions();
}
