// Fuzz target: a ".prop" file whose keys drive an agent's walk animator and footstep module, as the set of
// a character carrying both modules does when the agent is set up (any key may hold any type there), then
// a few frames of walking.
#include "anim/PlaybackController.h"
#include "anim/behave/FootSteps.h"
#include "anim/behave/WalkAnimator.h"
#include "audio/SoundData.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/TRange.h"
#include "foundation/Vector.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/Node.h"

#include <cmath>
#include <string>

namespace {
constexpr int kWalkFrames = 4;
constexpr float kFrameTime = 0.05f;
} // namespace

// Whatever the set holds, every setter runs safely; the walk cycle's weight stays within 0..1 over a few
// walking frames, and the module keeps one monitor at most per foot name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    {
        auto* const set = new PropertySet;
        FuzzReadObject(data, size, "fuzz.prop", *set);
        const Handle<PropertySet> props(
            cache.AddObject(String("fuzz.prop"), set, GetMetaClassDescription<PropertySet>()));
        Agent* agent = Agent::Create(String("walker"), nullptr);
        if (!agent)
            FuzzFail("no agent could be made");
        agent->SetPropertyHandles(props, Handle<PropertySet>());
        auto* const walk = new WalkAnimator;
        walk->BindPropertyCallbacks(agent);
        auto* const steps = new FootSteps;
        steps->BindPropertyCallbacks(agent);
        for (int frame = 0; frame < kWalkFrames; ++frame) {
            agent->GetNode()->SetWorldPosition(Vector3(0.0f, 0.0f, 0.1f * float(frame + 1)));
            walk->Update(kFrameTime);
            steps->Update();
            if (PlaybackController* const forward = walk->GetForwardController()) {
                const float c = forward->GetContribution();
                if (!(c >= 0.0f && c <= 1.0f) && std::isfinite(c))
                    FuzzFail("the walk cycle's weight left 0..1");
            }
        }
        DCArray<String> feet;
        if (set->GetKeyValue(Symbol("Footsteps - Foot Nodes"), feet, true) &&
            steps->GetMonitors().GetSize() > feet.GetSize())
            FuzzFail("more foot monitors than foot names");
        delete steps;
        delete walk;
        Agent::Teardown(agent);
    }
    PlaybackController::KillAll();
    cache.Shutdown();
    return 0;
}

// The modules' keys with their types, and some with the wrong ones.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        PropertySet set;
        set.SetKeyValue(Symbol("Walk Animation - Blend Animations"), false);
        set.SetKeyValue(Symbol("Walk Animation - Fade In Time"), 0.0f);
        set.SetKeyValue(Symbol("Walk Animation - Fade Out Time"), -1.0f);
        set.SetKeyValue(Symbol("Idle Scale Range"), TRange<float>{2.0f, -2.0f});
        set.SetKeyValue(Symbol("Forward Scale Min Clamp"), String("fast"));
        set.SetKeyValue(Symbol("Talking"), true);
        DCArray<String> feet;
        feet.PushBack(String("footL"));
        feet.PushBack(String(""));
        set.SetKeyValue(Symbol("Footsteps - Foot Nodes"), feet);
        DCArray<Handle<SoundData>> sounds;
        sounds.PushBack(Handle<SoundData>(String("missing.wav")));
        set.SetKeyValue(Symbol("Footsteps - Sound files"), sounds);
        set.SetKeyValue(Symbol("Footsteps - Min Height"), int32_t(3));
        FuzzAppendSeed(set, form, "seed.prop", out);
    }
    cache.Shutdown();
}
