// Resource manifests read back and their resources loaded.
#include "scriptapi/ResourceManifest.h"

#include "foundation/Console.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "scriptapi/ResourceArgs.h"

// Deserialises a set of resource names from a meta stream, then resolves each name to a cache
// entry by its extension and pulls in its dependents. The two steps share only the name set, which
// a failed read leaves empty, so loading it then does nothing.
bool ReadResourceManifest(std::unique_ptr<MetaStreamFile> file, Set<String>& names) {
    // Taken before the move below, which leaves the pointer null; the error message still needs
    // the name.
    const std::string fileName = file ? file->GetName() : std::string();
    MetaStream stream;
    // A failed open short-circuits, so nothing is deserialised from an unopened stream.
    const bool read = stream.OpenOwnedFile(std::move(file), MetaStream::eMetaStream_Read) &&
                      PerformMetaSerialize(stream, &names, GetMetaClassDescription<Set<String>>());
    stream.Close();
    if (!read) {
        // Deserialising may fail partway, so names already inserted are dropped too.
        names.clear();
        ConsoleLine(eConsoleError, "FileSystem") << "The resource manifest " << fileName << " is damaged";
    }
    return read;
}

void LoadManifestResources(const Set<String>& names) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!cache)
        return;
    for (const String& name : names) {
        HandleObjectInfo* const entry =
            cache->FindOrCreate(name, MetaClassDescription::FindByExtension(name.GetExtension()));
        const HandleBase handle(entry);
        // The null-object test comes first, so GetObject is not called for that entry.
        if (entry != cache->GetNullObject() && handle.GetObject())
            ScriptLoadDependentResources(handle);
    }
}
