// Fuzz target: loading objects from a stream of any magic, plain, compressed or enciphered.
#include "foundation/String.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaContainers.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/DescribedTypes.h"

#include <memory>

namespace {

using Strings = DCArray<String>;

MetaClassDescription* StringsDescription() {
    return GetMetaClassDescription<Strings>();
}

// Whatever the bytes, a read ends cleanly and what it gives back fits in the bytes the stream holds.
void ReadObjects(MetaStream& s) {
    const uint64_t held = s.GetPosition() + s.GetRemaining();
    for (int i = 0; i < 4 && !s.HasError(); ++i) {
        cvtest::Outer outer;
        if (PerformMetaSerialize(s, &outer, GetMetaClassDescription<cvtest::Outer>()) &&
            outer.mName.size() + outer.mInner.mLabel.size() > held)
            FuzzFail("an object holds more text than the stream held bytes");
        // A whole read keeps the object it was given unless it read all of it.
        const cvtest::Outer kept = cvtest::SampleOuter(7);
        cvtest::Outer whole = kept;
        if (!PerformMetaReadWhole(s, &whole, GetMetaClassDescription<cvtest::Outer>()) && !(whole == kept))
            FuzzFail("a failed whole read changed the object");
        Strings strings;
        if (PerformMetaSerialize(s, &strings, StringsDescription()) && uint64_t(strings.GetSize()) * 4 > held)
            FuzzFail("an array holds more elements than the stream could");
        if (s.GetPosition() > held)
            FuzzFail("the stream read past its bytes");
    }
}

} // namespace

// The first byte chooses how the file declares itself (member blocks, debug strings); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    if (size == 0)
        return 0;
    auto file =
        std::make_unique<MetaStreamMemoryFile>("fuzz.bin", std::vector<uint8_t>(data + 1, data + size));
    file->SetMemberBlocks((data[0] & 1) == 0);
    file->SetDebugStrings((data[0] & 2) == 0);
    MetaStream s;
    if (s.OpenOwnedFile(std::move(file), MetaStream::eMetaStream_Read))
        ReadObjects(s);
    s.Close();
    return 0;
}

// Streams our own writer makes in each form it can write: what one round of the reads above takes, twice.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    for (int form = 0; form < 4; ++form) {
        std::vector<uint8_t> bytes;
        {
            MetaStream s;
            s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.bin", &bytes),
                            MetaStream::eMetaStream_Write, 0, (form & 1) != 0);
            s.SetWriteEnciphered((form & 2) == 0);
            for (int i = 1; i <= 2; ++i) {
                cvtest::Outer outer = cvtest::SampleOuter(i);
                PerformMetaSerialize(s, &outer, GetMetaClassDescription<cvtest::Outer>());
                cvtest::Outer whole = cvtest::SampleOuter(i + 2);
                PerformMetaSerialize(s, &whole, GetMetaClassDescription<cvtest::Outer>());
                Strings strings;
                strings.PushBack(String("first"));
                strings.PushBack(String(i));
                PerformMetaSerialize(s, &strings, StringsDescription());
            }
            s.Close();
        }
        bytes.insert(bytes.begin(), uint8_t(0)); // the declaration byte: blocks and debug strings
        out.push_back(std::move(bytes));
    }
}
