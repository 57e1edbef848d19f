// Fuzz target: the bytes read as the saved element state of sequence and parallel node instances (their
// arrays, as a dialog state property set stores them) and as a property set holding such an array.
#include "dialog/DlgElemInstanceData.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/DlgFuzzTypes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"

namespace {

const Symbol& ElemDataKey() {
    static const Symbol key("elem data");
    return key;
}

} // namespace

// Whatever the bytes, the reads end cleanly and hold no more elements or keys than the file had bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterDlgFuzzTypes();
    DCArray<DlgSequenceElemInstanceData> sequence;
    FuzzReadObject(data, size, "fuzz.elemdata", sequence);
    if (size_t(sequence.GetSize()) > size)
        FuzzFail("more sequence elements than the file held bytes");
    DCArray<DlgParallelElemInstanceData> parallel;
    FuzzReadObject(data, size, "fuzz.elemdata", parallel);
    if (size_t(parallel.GetSize()) > size)
        FuzzFail("more parallel elements than the file held bytes");
    PropertySet state;
    FuzzReadObject(data, size, "fuzz.prop", state);
    if (uint64_t(state.GetNumKeys(false)) > size)
        FuzzFail("the set holds more keys than the file held bytes");
    if (const auto* held = state.GetKeyValuePtr<DCArray<DlgSequenceElemInstanceData>>(ElemDataKey(), false))
        if (size_t(held->GetSize()) > size)
            FuzzFail("more held elements than the file held bytes");
    return 0;
}

// Two-element arrays of each kind and a state set holding the sequence array, in each stream form.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterDlgFuzzTypes();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        DCArray<DlgSequenceElemInstanceData> sequence;
        sequence.PushBack({DlgObjID("e1"), 2});
        sequence.PushBack({DlgObjID(), -1});
        FuzzAppendSeed(sequence, form, "seed.elemdata", out);
        DCArray<DlgParallelElemInstanceData> parallel;
        parallel.PushBack({DlgObjID("p1")});
        parallel.PushBack({DlgObjID()});
        FuzzAppendSeed(parallel, form, "seed.elemdata", out);
        PropertySet state;
        state.SetKeyValue(ElemDataKey(), sequence);
        FuzzAppendSeed(state, form, "seed.prop", out);
    }
}
