// Fuzz target: a ".chore" file read into a chore; a failed read leaves it empty, a read one holds only
// row indices that name its resources, and what the writer makes of it reads back and writes again alike.
#include "anim/ik/InverseKinematics.h"
#include "anim/procedural/ProceduralEyes.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "chore/Chore.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"

#include <memory>

namespace {

// The descriptions a chore file names, and the procedural objects its resources may embed.
void RegisterChoreTypes() {
    // This runs again for each input in the same process, so every registration here has to
    // tolerate being repeated. It must come before a chore is read or written.
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<Procedural_LookAt>());
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<ProceduralEyes>());
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<InverseKinematics>());
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<InverseKinematicsAttach>());
}

// The memory file writes into the local vector through a pointer, so the vector is declared before
// the stream and outlives it. The stream is closed by hand because Close reports failure, and
// because a destructor would run only after the return value had been set up.
std::vector<uint8_t> WrittenChore(Chore& chore) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.chore", &bytes),
                    MetaStream::eMetaStream_Write);
    s.SetWriteEnciphered(false);
    chore.Serialize(s);
    if (!s.Close())
        FuzzFail("the writer cannot make a seed chore");
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterChoreTypes();
    // The input is copied, so the file does not depend on the fuzzer's buffer, and the stream then
    // takes ownership of the file.
    auto file = std::make_unique<MetaStreamMemoryFile>("fuzz.chore", std::vector<uint8_t>(data, data + size));
    MetaStream s;
    // Bytes that do not open as a stream are an ordinary outcome and not a failure, so the input
    // simply ends here.
    if (!s.OpenOwnedFile(std::move(file), MetaStream::eMetaStream_Read))
        return 0;
    Chore chore;
    if (!chore.Serialize(s)) {
        if (chore.GetNumAgents() != 0 || chore.GetNumResources() != 0)
            FuzzFail("a failed read kept rows or resources");
        return 0;
    }
    for (int32_t a = 0; a < chore.GetNumAgents(); ++a)
        for (int32_t r = 0; r < chore.GetAgent(a)->GetNumResources(); ++r) {
            // A row stores positions in the chore's resource list. With two resources, 0 and 1
            // pass while -1 and 2 fail; with none, any entry at all fails.
            const int32_t index = chore.GetAgent(a)->GetResource(r);
            if (index < 0 || index >= chore.GetNumResources())
                FuzzFail("a read row names a resource the chore lacks");
        }
    // This comes after the index check, so the writer is given a chore whose rows all resolve.
    FuzzCheckRewrite(chore, "fuzz.chore");
    return 0;
}

// Chores our own writer makes: two rows sharing a resource, blocks, control values, a resource property;
// resources embedding a look-at, eyes and both inverse-kinematics objects.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterChoreTypes();
    Chore chore;
    chore.mName = "greet.chore";
    // AddResource answers an index, which GetResource turns into a pointer. The pointer is last
    // used before the next resource is added, so nothing here relies on it staying valid while the
    // list grows.
    ChoreResource* const wave = chore.GetResource(chore.AddResource("wave.anm"));
    wave->mResLength = 2.0f;
    ChoreResource::Block block;
    // The block ends where the resource does, at 2.0.
    block.mEndTime = 2.0f;
    wave->mBlocks.PushBack(block);
    wave->mResourceProperties.SetKeyValue<String>(Symbol("Target Agent"), String("Guard"));
    chore.AddResource("hello.wav");
    // The literal indices follow the order of the AddResource calls: 0 is wave.anm and 1 is
    // hello.wav. Hero names both and Camera names 0 again, which makes wave.anm the shared one.
    chore.GetAgent(chore.AddAgent("Hero"))->AddResource(0);
    chore.GetAgent(0)->AddResource(1);
    chore.GetAgent(chore.AddAgent("Camera"))->AddResource(0);
    chore.SetLength(0.0f);
    out.push_back(WrittenChore(chore));

    Chore procedural;
    procedural.mName = "look.chore";
    ChoreResource* const look = procedural.GetResource(procedural.AddResource("look"));
    look->mResourceProperties.SetKeyValue<String>(Symbol("Target Agent"), String("cam"));
    look->SetEmbeddedObject(GetMetaClassDescription<Procedural_LookAt>());
    procedural.GetResource(procedural.AddResource("eyes"))
        ->SetEmbeddedObject(GetMetaClassDescription<ProceduralEyes>());
    ChoreResource* const reach = procedural.GetResource(procedural.AddResource("reach"));
    reach->mResourceProperties.SetKeyValue(Symbol("Chain Length"), 2);
    reach->SetEmbeddedObject(GetMetaClassDescription<InverseKinematics>());
    procedural.GetResource(procedural.AddResource("hold"))
        ->SetEmbeddedObject(GetMetaClassDescription<InverseKinematicsAttach>());
    ChoreAgent* const hero = procedural.GetAgent(procedural.AddAgent("Hero"));
    // One row names all four resources, 0 to 3, so each embedded object is also reached from an
    // agent.
    for (int32_t r = 0; r < procedural.GetNumResources(); ++r)
        hero->AddResource(r);
    procedural.SetLength(0.0f);
    out.push_back(WrittenChore(procedural));
}
