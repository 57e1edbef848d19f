// Fuzz target: a ".prop" file loaded into a property set, in any of the stream forms.
#include "foundation/Color.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"

#include <memory>

namespace {
MetaClassDescription* SetType() {
    return GetMetaClassDescription<PropertySet>();
}
} // namespace

// Whatever the bytes, the load ends cleanly; the set it leaves holds no more keys than the file had bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterMetaClassDescriptions();
    MetaStream s;
    if (s.OpenOwnedFile(
            std::make_unique<MetaStreamMemoryFile>("fuzz.prop", std::vector<uint8_t>(data, data + size)),
            MetaStream::eMetaStream_Read)) {
        PropertySet set;
        PerformMetaSerialize(s, &set, SetType());
        if (uint64_t(set.GetNumKeys(false)) > size)
            FuzzFail("the set holds more keys than the file held bytes");
    }
    s.Close();
    return 0;
}

// Sets our own writer makes, in each stream form, holding a value of most kinds preferences hold.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    for (int form = 0; form < 4; ++form) {
        PropertySet set;
        set.SetKeyValue(Symbol("Int"), int32_t(-17));
        set.SetKeyValue(Symbol("Float"), 2.5f);
        set.SetKeyValue(Symbol("Bool"), true);
        set.SetKeyValue(Symbol("Text"), String("a value long enough to leave the small buffer"));
        set.SetKeyValue(Symbol("Symbol"), Symbol("walk"));
        set.SetKeyValue(Symbol("Position"), Vector3(1.0f, -2.0f, 3.5f));
        set.SetKeyValue(Symbol("Tint"), Color(0.1f, 0.2f, 0.3f, 0.4f));
        std::vector<uint8_t> bytes;
        MetaStream s;
        s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.prop", &bytes),
                        MetaStream::eMetaStream_Write, 0, (form & 1) != 0);
        s.SetWriteEnciphered((form & 2) != 0);
        PerformMetaSerialize(s, &set, SetType());
        if (!s.Close())
            FuzzFail("the writer cannot make a seed set");
        out.push_back(std::move(bytes));
    }
}
