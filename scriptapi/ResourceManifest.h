// Resource manifests: a meta stream holding one Set<String> of resource names, read back and loaded.
#pragma once
#include <memory>

#include "foundation/ContainersFwd.h"

class MetaStreamFile;
class String;

// Reads the names from the file (which the stream takes over); false, `names` empty and one console
// error, when the manifest does not read whole.
bool ReadResourceManifest(std::unique_ptr<MetaStreamFile> file, Set<String>& names);
// Loads every named resource that has a type (the one of its extension) with the resources it refers to;
// names of no known type are passed over.
void LoadManifestResources(const Set<String>& names);
