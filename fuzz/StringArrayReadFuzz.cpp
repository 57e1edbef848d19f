// Fuzz target: arrays of Strings read from a stream of any bytes, the texts taken in stretches, must
// give what reading the same bytes one String at a time through String's operation gives: the same
// answer, elements, failure and place in the stream.
#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaContainers.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"

#include <memory>

namespace {

using TextArray = DCArray<String>;

// The array's read as it was before its texts were taken in stretches: the count, then each String
// appended empty and read through its type's operation.
bool ReadTextsOneByOne(MetaStream& s, TextArray& a) {
    uint32_t count = 0;
    if (!meta_container::ReadElementCount(s, count) || count > 0x7FFFFFFFu - uint32_t(a.GetCapacity())) {
        s.SetError();
        return false;
    }
    bool ok = true;
    for (uint32_t i = 0; i < count && !s.HasError(); ++i)
        ok = meta_container::Serialize(&a.PushBackDefault(), GetMetaClassDescription<String>(), s) && ok;
    return ok && !s.HasError();
}

} // namespace

// The whole input is the stream; up to four arrays are read from it in turn, each into an array that
// already holds a text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    MetaStream runs, single;
    const bool opened = FuzzOpenRead(runs, data, size, "fuzz.bin");
    if (opened != FuzzOpenRead(single, data, size, "fuzz.bin"))
        FuzzFail("the same bytes opened once and failed once");
    if (!opened)
        return 0;
    MetaClassDescription* const type = GetMetaClassDescription<TextArray>();
    for (int i = 0; i < 4 && !runs.HasError(); ++i) {
        TextArray a, b;
        a.PushBack("held");
        b.PushBack("held");
        const bool read = type->GetOperation(eMetaOp_Serialize)(&a, type, nullptr, &runs) == eMetaOp_Succeed;
        if (read != ReadTextsOneByOne(single, b))
            FuzzFail("the array's read and the one-by-one read disagree on success");
        if (runs.HasError() != single.HasError() || runs.GetPosition() != single.GetPosition())
            FuzzFail("the array's read and the one-by-one read stopped apart");
        if (a.GetSize() != b.GetSize())
            FuzzFail("the array's read and the one-by-one read gave different counts");
        for (int k = 0; k < a.GetSize(); ++k)
            if (a[k] != b[k])
                FuzzFail("the array's read and the one-by-one read gave different texts");
    }
    runs.Close();
    single.Close();
    return 0;
}

// Arrays of texts of every width around the short read's (0 to 20 bytes, some with a zero byte), in
// each form our writer makes, two arrays a stream.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    TextArray texts;
    for (int length = 0; length <= 20; ++length) {
        String text;
        for (int k = 0; k < length; ++k)
            text.push_back(char('a' + k));
        texts.PushBack(text);
        if (length >= 8 && length % 3 == 0)
            text[size_t(length) / 2] = 0;
        texts.PushBack(text);
    }
    for (int form = 0; form < 4; ++form) {
        std::vector<uint8_t> bytes;
        {
            MetaStream s;
            s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.bin", &bytes),
                            MetaStream::eMetaStream_Write, 0, (form & 1) != 0);
            s.SetWriteEnciphered((form & 2) != 0);
            MetaClassDescription* const type = GetMetaClassDescription<TextArray>();
            for (int copy = 0; copy < 2; ++copy)
                type->GetOperation(eMetaOp_Serialize)(&texts, type, nullptr, &s);
            s.Close();
        }
        out.push_back(std::move(bytes));
    }
}
