// Fuzz target: a ".prop" file loaded into a property set, in any of the stream forms, with every type the
// engine's start-up registers known, as a key's value may be of any of them.
#include "foundation/Color.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/typereg/ReadableEngineTypes.h"

// Whatever the bytes, the load ends cleanly; the set it leaves holds no more keys than the file had bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    static const bool sRegistered = (cvtest::RegisterEveryEngineType(), true);
    static_cast<void>(sRegistered);
    PropertySet set;
    FuzzReadObject(data, size, "fuzz.prop", set);
    if (uint64_t(set.GetNumKeys(false)) > size)
        FuzzFail("the set holds more keys than the file held bytes");
    return 0;
}

// Sets our own writer makes, in each stream form, holding a value of most kinds preferences hold.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        PropertySet set;
        set.SetKeyValue(Symbol("Int"), int32_t(-17));
        set.SetKeyValue(Symbol("Float"), 2.5f);
        set.SetKeyValue(Symbol("Bool"), true);
        set.SetKeyValue(Symbol("Text"), String("a value long enough to leave the small buffer"));
        set.SetKeyValue(Symbol("Symbol"), Symbol("walk"));
        set.SetKeyValue(Symbol("Position"), Vector3(1.0f, -2.0f, 3.5f));
        set.SetKeyValue(Symbol("Tint"), Color(0.1f, 0.2f, 0.3f, 0.4f));
        FuzzAppendSeed(set, form, "seed.prop", out);
    }
}
