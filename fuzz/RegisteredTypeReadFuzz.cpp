// Fuzz target: a value of any type the engine registers at start-up read from a stream of any bytes, as a
// property file, a save or a resource holding a value of that type reads it: types a file names by their
// hash, many of which no other target reads on their own (idle defaults, filters, reverb presets, movie
// capture settings, procedural values, enumerations).
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "tests/typereg/ReadableEngineTypes.h"

#include <memory>
#include <vector>

namespace {

// The input's first two bytes choose the type (little-endian, modulo the number of types).
constexpr size_t kTypeChoiceBytes = 2;

// Made once: the list is sorted by name, so an input chooses the same type in every run.
const std::vector<MetaClassDescription*>& EngineTypesByName() {
    static const std::vector<MetaClassDescription*> types = cvtest::ReadableEngineTypes();
    return types;
}

MetaClassDescription* ChosenEngineType(const uint8_t* data) {
    const std::vector<MetaClassDescription*>& types = EngineTypesByName();
    return types[(size_t(data[0]) | size_t(data[1]) << 8) % types.size()];
}

// The object as our writer stores it; empty when the writer refuses it.
std::vector<uint8_t> WrittenTypedBytes(void* object, MetaClassDescription* type, bool compressed) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    if (!s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("typed.bin", &bytes),
                         MetaStream::eMetaStream_Write, 0, compressed))
        return {};
    const bool written = PerformMetaSerialize(s, object, type);
    return s.Close() && written ? bytes : std::vector<uint8_t>();
}

} // namespace

// Whatever the bytes, a read into a new object ends cleanly, and the object it leaves (read whole, in
// part or not at all) can be written again and ended; a whole read that fails leaves the object as it
// was, so that it writes the same bytes as before.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    if (size < kTypeChoiceBytes)
        return 0;
    MetaClassDescription* const type = ChosenEngineType(data);
    ObjCacheManager cache;
    const uint8_t* const body = data + kTypeChoiceBytes;
    const size_t bodySize = size - kTypeChoiceBytes;
    if (void* const object = type->New()) {
        MetaStream s;
        if (FuzzOpenRead(s, body, bodySize, "typed.bin"))
            PerformMetaSerialize(s, object, type);
        s.Close();
        WrittenTypedBytes(object, type, false);
        type->Delete(object);
    }
    if (void* const object = type->New()) {
        const std::vector<uint8_t> before = WrittenTypedBytes(object, type, false);
        MetaStream s;
        const bool read =
            FuzzOpenRead(s, body, bodySize, "typed.bin") && PerformMetaReadWhole(s, object, type);
        s.Close();
        if (!read && WrittenTypedBytes(object, type, false) != before)
            FuzzFail("a failed whole read changed the object");
        type->Delete(object);
    }
    cache.Shutdown();
    return 0;
}

// A new object of every type, as our writer stores it, plain and compressed, after the two bytes that
// choose its type.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    ObjCacheManager cache;
    const std::vector<MetaClassDescription*>& types = EngineTypesByName();
    for (size_t i = 0; i < types.size(); ++i)
        for (const bool compressed : {false, true}) {
            void* const object = types[i]->New();
            if (!object)
                continue;
            std::vector<uint8_t> bytes = WrittenTypedBytes(object, types[i], compressed);
            types[i]->Delete(object);
            if (bytes.empty())
                continue;
            bytes.insert(bytes.begin(), {uint8_t(i), uint8_t(i >> 8)});
            out.push_back(std::move(bytes));
        }
    cache.Shutdown();
}
