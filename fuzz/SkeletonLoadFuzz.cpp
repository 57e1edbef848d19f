// Fuzz target: a ".skl" file read into a skeleton, in any of the stream forms.
#include "anim/Skeleton.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/SkeletonBytes.h"

#include <memory>

// Whatever the bytes, the read ends cleanly; a skeleton read keeps only entries whose parents come before
// them, no more than the most bones allowed, and a failed read leaves the skeleton as it was; a read one
// written again reads back and is written alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    MetaStream s;
    if (s.OpenOwnedFile(
            std::make_unique<MetaStreamMemoryFile>("fuzz.skl", std::vector<uint8_t>(data, data + size)),
            MetaStream::eMetaStream_Read)) {
        Skeleton skeleton = cvtest::MakeChainSkeleton(1);
        const bool read = PerformMetaReadWhole(s, &skeleton, GetMetaClassDescription<Skeleton>());
        if (!read && skeleton.GetEntryCount() != 1)
            FuzzFail("a failed read changed the skeleton");
        if (skeleton.GetEntryCount() > Skeleton::kMaxBones)
            FuzzFail("the skeleton holds more bones than allowed");
        for (int i = 0; i < skeleton.GetEntryCount(); ++i) {
            const int32_t parent = skeleton.GetEntry(i).mParentIndex;
            if (parent < -1 || parent >= i)
                FuzzFail("a bone's parent does not come before it");
            if (skeleton.GetEntry(i).mBoneLength != 1.0f)
                FuzzFail("a bone length was read from the file");
        }
        if (read)
            FuzzCheckRewrite(skeleton, "fuzz.skl");
    }
    s.Close();
    return 0;
}

// Skeletons our own writer makes, in each stream form: empty, one bone, a chain of six.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    for (int form = 0; form < 4; ++form) {
        for (const int bones : {0, 1, 6}) {
            Skeleton skeleton = cvtest::MakeChainSkeleton(bones);
            std::vector<uint8_t> bytes;
            MetaStream s;
            s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.skl", &bytes),
                            MetaStream::eMetaStream_Write, 0, (form & 1) != 0);
            s.SetWriteEnciphered((form & 2) != 0);
            PerformMetaSerialize(s, &skeleton, GetMetaClassDescription<Skeleton>());
            if (!s.Close())
                FuzzFail("the writer cannot make a seed skeleton");
            out.push_back(std::move(bytes));
        }
    }
}
