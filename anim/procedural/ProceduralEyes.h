// ProceduralEyes: an animation of three values that turns a character's eyes toward the bottom scene's
// camera, measured in the frame of one bone and held within fixed limits; each value applies the turn with
// its own weight. Nothing of it is stored: its type description makes it and a chore binds it.
#pragma once

#include "anim/Animation.h"
#include "foundation/Quaternion.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "foundation/WeakPointer.h"
#include "object/MetaClassGetter.h"
#include "anim/values/AnimationValueInterfaceBase.h"

class Agent;
class ProceduralEyes;
struct AnimationPlayRecord;

// One of the eyes' values (a Transform): the eyes' rotation at a contribution that either ramps up with
// the incoming one (ten times it, at most the whole) or is a fixed share of it.
class Procedural_Eyes_Value final : public AnimatedValueInterface<Transform> {
public:
    // The rotation, and as its contributions none for the translation and the weighted incoming one for
    // the rotation; the identity when the eyes find no agent, skeleton or reference bone. The translation
    // is the rest translation of the value's bone (none is written without the bone): the pose applies a
    // bone's translation with the same weight as its rotation.
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    // The look-at value's description: the eyes' values are described as that value is.
    MetaClassDescription* GetMetaClassDescription() const override;

    bool mbRampContribution = true;
    float mFixedWeight = 0.0f;
    ProceduralEyes* mpEyes = nullptr;
};

// Angles in radians. The second value's name names the reference bone, in whose rest frame +Z is straight
// ahead, +X the positive yaw and +Y up.
class ProceduralEyes : public Animation {
public:
    // Turns within 40 degrees either way, 35 up and 20 down; the third value takes a tenth.
    static constexpr float kDefaultValue3Weight = 0.1f;
    static constexpr float kDefaultYawLimit = 0.6981317f;
    static constexpr float kDefaultUpLimit = 0.6108652f;
    static constexpr float kDefaultDownLimit = 0.3490658f;

    // Length 1.0 and three unnamed values of no kind (the third with the fixed weight), nothing bound.
    ProceduralEyes();
    ProceduralEyes(const ProceduralEyes&) = delete;
    ProceduralEyes& operator=(const ProceduralEyes&) = delete;
    ~ProceduralEyes() override;

    // Names the three values after the bones they drive and makes them bone values (kind 3) of the data
    // kind an animation's whole pose mixes (eValueNameNotCollected); the second
    // bone is the reference the turn is measured in. For the code that makes an eyes animation: nothing
    // stored names them.
    void SetValueNames(const Symbol& first, const Symbol& second, const Symbol& third);

    // Operation 3: the record's agent becomes the eyes' agent, the third value takes the fixed weight and
    // the values are routed as an animation's are. False only without a controller.
    bool BindToChoreAgent(const AnimationPlayRecord& record);
    // The turn toward the camera (the world origin without one) within the limits; the identity without
    // a live agent, its skeleton instance or the reference bone.
    Quaternion ComputeEyeRotation();

    Procedural_Eyes_Value* GetValue1() const { return mpValue1; }
    Procedural_Eyes_Value* GetValue2() const { return mpValue2; }
    Procedural_Eyes_Value* GetValue3() const { return mpValue3; }

    WeakPtr<Agent> mpAgent;
    float mValue3Weight = kDefaultValue3Weight;
    float mYawLimit = kDefaultYawLimit;
    float mUpLimit = kDefaultUpLimit;
    float mDownLimit = kDefaultDownLimit;

private:
    // Owned by the animation's value list.
    Procedural_Eyes_Value* mpValue1 = nullptr;
    Procedural_Eyes_Value* mpValue2 = nullptr;
    Procedural_Eyes_Value* mpValue3 = nullptr;
};

// "class ProceduralEyes": the base "Baseclass_Animation" and no other member; operations 20 (stores and
// reads nothing), 11 (the animation's length), 2 and 3.
template <> MetaClassDescription* GetMetaClassDescription<ProceduralEyes>();
