// Fuzz target: the bytes read as a dialog's state property set (a save game carries it), then a sequence
// node of three elements visited against it: loading, checking and rebuilding its saved order, peeking
// and using elements up.
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgSequenceInstance.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/DlgFuzzTypes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"

namespace {

using Element = DlgNodeSequence::Element;

// A sequence "seq" with the elements "e1" (once), "e2" (twice) and "e3" (pinned last).
struct SequenceFixture {
    SequenceFixture() {
        mNode.mDlgObjID = DlgObjID("seq");
        mNode.mLifetimeMode = DlgNodeSequence::eLooping;
        const char* const ids[] = {"e1", "e2", "e3"};
        const int32_t repeats[] = {Element::eOne, Element::eTwo, Element::eOne};
        for (int i = 0; i < 3; ++i) {
            auto* const element = new Element;
            element->mDlgObjID = DlgObjID(ids[i]);
            element->mRepeat = repeats[i];
            element->mPlayPosition = i == 2 ? Element::eLast : Element::eUnspecified;
            mNode.mElements.AddChild(element);
        }
    }
    DlgNodeSequence mNode;
};

// Visits the sequence: a new instance on the state set, a look-ahead, one played update.
void Visit(DlgNodeSequence& node, PropertySet& state) {
    const Ptr<DlgContext> run(new DlgContext(Handle<Dlg>(), eDlgMode_Run, nullptr, &state));
    Ptr<DlgNodeInstance> instance;
    DlgMakeNodeInstance<DlgNodeInstanceSequence>(instance, run, Handle<Dlg>(), &node);
    auto* const sequence = static_cast<DlgNodeInstanceSequence*>(instance.get());
    DlgObjID next;
    sequence->GetNextChildForEvaluation(next);
    DlgObjID start;
    DlgObjID element;
    sequence->GetNextChildID(start, eDlgMode_Run, element, false, true, nullptr);
    const int index = sequence->GetCurElemIndex();
    const int count = sequence->GetElemInstances().GetSize();
    if (count > node.mElements.GetNumChildren())
        FuzzFail("the order holds more elements than the node");
    if (!sequence->IsFinished() && count > 0 && (index < 0 || index >= count))
        FuzzFail("the position lies outside the order after a visit");
}

} // namespace

// Whatever the saved state, visits end cleanly with an order that fits the node.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterDlgFuzzTypes();
    PropertySet state;
    FuzzReadObject(data, size, "fuzz.prop", state);
    SequenceFixture fixture;
    for (int visit = 0; visit < 4; ++visit)
        Visit(fixture.mNode, state);
    return 0;
}

// The state a sequence leaves after one and after three visits, in each stream form.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterDlgFuzzTypes();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        for (const int visits : {1, 3}) {
            SequenceFixture fixture;
            PropertySet state;
            for (int i = 0; i < visits; ++i)
                Visit(fixture.mNode, state);
            FuzzAppendSeed(state, form, "seed.prop", out);
        }
    }
}
