// Fuzz target: reading effect binaries (header, payload blocks, programs, register maps, sampler states).
#include "fuzz/support/FuzzTarget.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/EffectParameterGroups.h"
#include "tests/render/EffectBinaryBytes.h"

// Whatever the bytes, the read ends cleanly; a failed read keeps no payload, and every payload kept for
// this platform (the only ones made into effects) names only parameters, registers and samplers that exist.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    C3EffectBinary binary;
    const bool read = cvtest::ReadEffectBinary(std::vector<uint8_t>(data, data + size), binary);
    if (!read && binary.GetPayloads().GetCount() != 0)
        FuzzFail("a failed read kept payloads");
    uint64_t programBytes = 0;
    for (C3EffectBinaryData* p = binary.GetPayloads().GetHead(); p;
         p = LinkedList<C3EffectBinaryData>::GetNext(p)) {
        const auto* const cg = dynamic_cast<const C3EffectBinaryDataCg*>(p);
        if (cg && p->mPlatform == C3EffectBinary::kPlatform && FindEffectPayloadFault(*cg, p->mPlatform))
            FuzzFail("a payload naming what does not exist was kept");
        programBytes += p->GetProgramByteTotal();
    }
    if (programBytes > size)
        FuzzFail("the programs hold more bytes than the file");
    binary.GetEffect(0);
    return 0;
}

// The sample binary as our writer stores it, and an empty one.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    C3EffectBinary sample;
    cvtest::FillSampleBinary(sample);
    out.push_back(cvtest::WriteEffectBinary(sample));
    C3EffectBinary empty;
    out.push_back(cvtest::WriteEffectBinary(empty));
}
