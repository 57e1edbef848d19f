// The light module's type descriptions: built at start-up so that property files holding light keys
// find their types by name and the keys' callbacks know their argument types.
#pragma once

void RegisterLightMetaClassDescriptions();
