// Fuzz target: a resource manifest read back and its resources looked up and loaded, in any of the
// stream forms.
#include "foundation/Set.h"
#include "foundation/String.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaContainers.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scriptapi/ResourceManifest.h"

// Whatever the bytes, the read ends cleanly and names no more resources than the file had bytes; a failed
// read names none; loading the names (of resources that do not exist) changes nothing but the cache's
// records.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    {
        Set<String> names;
        const bool read = ReadResourceManifest(
            std::make_unique<MetaStreamMemoryFile>("fuzz.manifest", std::vector<uint8_t>(data, data + size)),
            names);
        if (names.size() > size)
            FuzzFail("the manifest names more resources than the file held bytes");
        if (!read && !names.empty())
            FuzzFail("a failed read left names behind");
        LoadManifestResources(names);
    }
    cache.Shutdown();
    return 0;
}

// Manifests our own writer makes: resources of several types, a name of no known type and a name with a
// folder part, in each stream form.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        Set<String> names;
        for (const char* name :
             {"demo.scene", "hero.d3dmesh", "prefs.prop", "notes.unknown", "sub\\wave.anm"})
            names.insert(String(name));
        FuzzAppendSeed(names, form, "seed.manifest", out);
    }
}
