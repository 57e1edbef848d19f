// Procedural_LookAt: an animation of one value that turns a character's host bone toward a target (an
// agent, a node of its skeleton, or the scene's camera) within angular limits, configured through the
// property keys of the chore resource that plays it; its value, and the per-controller instance data.
#pragma once
#include <cstdint>

#include "anim/Animation.h"
#include "foundation/DCArray.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "foundation/WeakPointer.h"
#include "object/MetaClassGetter.h"
#include "anim/values/AnimationValueInterfaceBase.h"

class Agent;
class AnimationMixerBase;
class Node;
class PlaybackController;
class PropertySet;
class Procedural_LookAt_Value;
struct AnimationPlayRecord;

// What one playing controller of a look-at remembers: the agent whose bone turns, and whether the value
// was routed to the private node's transform mixer or to the whole pose's mixer. The keys may change the
// value's mode while it plays; the mixer it was routed to still hands it the record of its own kind.
// Object data of the controller under the empty Symbol; it dies with the controller.
class Procedural_LookAt_InstanceData {
public:
    virtual ~Procedural_LookAt_InstanceData() = default;

    WeakPtr<Agent> mpHostAgent;
    bool mbRoutedPrivately = true; // not stored
};

// Angles in degrees; "LeftRight" is the yaw (positive toward +X of the host frame), "Up" the pitch
// (positive above). Bounds that are equal leave that angle out of the constraint.
class Procedural_LookAt : public Animation {
public:
    // A new constraint (also each element an array appends while it is read) holds the module file's
    // default: yaw within 30 degrees either way, pitch from 20 down to 35 up, no offsets.
    struct Constraint {
        float mMaxLeftRight = 30.0f;
        float mMinLeftRight = -30.0f;
        float mMaxUp = 35.0f;
        float mMinUp = -20.0f;
        float mLeftRightFixedOffsset = 0.0f;
        float mUpDownFixedOffsset = 0.0f;
    };

    // The module file of the keys' defaults, in the module folder (object/ModulePropertyFile.h).
    static constexpr const char* kModulePropsName = "module_procedual_look_at.prop";
    // The keys, in the order the look-at binds them.
    static constexpr const char* kKeyUsePrivateNode = "Use Private Node";
    static constexpr const char* kKeyTargetAgent = "Target Agent";
    static constexpr const char* kKeyTargetNode = "Target Agent Node";
    static constexpr const char* kKeyTargetOffset = "Target Agent Node Offset";
    static constexpr const char* kKeyHostNode = "Host Agent Node";
    static constexpr const char* kKeyConstraints = "Constraints";
    // The preference that names the default host bone of the module file.
    static constexpr const char* kPrefDefaultHostNode = "Default LookAt Host Node";
    // A target agent of exactly this name (case as written) is the bottom scene's camera.
    static constexpr const char* kCameraTarget = "cam";
    // The private node of a host bone is named after the bone with this after it.
    static constexpr const char* kPrivateNodeSuffix = ":procedural look";
    // The private node's name for a host bone.
    static Symbol GetPrivateNodeName(const String& host);
    // No constraint forced: every constraint competes.
    static constexpr int32_t kAllConstraints = -1;

    // Length 1.0, one value (its back pointer set), private mode, no constraints, nothing bound.
    Procedural_LookAt();
    Procedural_LookAt(const Procedural_LookAt&) = delete;
    Procedural_LookAt& operator=(const Procedural_LookAt&) = delete;
    // Its key callbacks leave the property set it was bound to.
    ~Procedural_LookAt() override;

    // The key callbacks. The value's mode follows mbUsePrivateNode as it is when the host node is set.
    void SetUsePrivateNode(bool usePrivateNode);
    void SetTargetAgent(const String& name);
    void SetTargetNode(const String& name);
    void SetTargetOffset(const Vector3& offset);
    // Private mode: the value drives the extra node named after the host with kPrivateNodeSuffix (kind 3,
    // its name collected). Direct mode: the value writes the host bone into the agent's pose (named
    // "SkeletonPose", kind 8, its name not collected) and looks the bone up again.
    void SetHostNode(const String& name);
    void SetConstraints(const DCArray<Constraint>& constraints);

    // Operation 3, played by a chore resource: the resource's property set feeds the key callbacks (bound
    // once per set), the controller gets its instance data naming the agent, every key's value reaches
    // its setter, the private node is put in place and the value is routed to the agent by the record's
    // player. True unless the record has no controller.
    bool BindToChoreAgent(const AnimationPlayRecord& record);
    // Puts the private node between the host bone and its parent in the host agent's skeleton instance
    // (once: a node that has a parent stays), taking the bone's resource-group memberships. Nothing
    // without a live host agent, a host name, a skeleton instance or a bone of that name.
    void AttachPrivateNode(Procedural_LookAt_InstanceData* data);
    // The node the look-at turns: the private node (put in place when it has no child yet) or, in direct
    // mode, the host bone. Null without instance data, a live host agent, its skeleton instance or (direct)
    // the bone.
    Node* GetHostNode(Procedural_LookAt_InstanceData* data);
    // The host's rotation toward the target within the constraints, and its rest translation; the
    // identity without a live host agent or a target agent.
    Transform ComputeLookAt(Procedural_LookAt_InstanceData* data);
    // The constraints' choice for a direction at (yaw, pitch): each allowed constraint (all, or the forced
    // one) takes an angle it contains, else the nearest clamp wins; the chosen constraint's offsets are
    // added. With no usable constraint an angle is 0.
    void ConstrainAngles(float yaw, float pitch, float& outYaw, float& outPitch) const;

    // Operation 20: the object is stored exactly as an Animation (the look-at's own members are not). A
    // read that does not leave exactly one look-at value of a node or pose kind is damage: one console
    // error, the stream fails, and the look-at is back to a fresh one value.
    bool Serialize(MetaStream& stream);

    // The look-at's one value; null only while a damaged read is being undone.
    Procedural_LookAt_Value* GetLookAtValue() const;
    bool IsPrivateMode() const;
    // The mode a playing controller's value was routed in (its instance data's); the value's own mode
    // without instance data.
    bool IsPrivateMode(const Procedural_LookAt_InstanceData* data) const;

    // For a playing chore on `agent` (its controller `chore`): every look-at value that the agent's mixer
    // named `valueName` holds for that chore (in its active and inactive entries, played by the chore's
    // controller or one below it) gets the forced constraint index. Answers how many look-ats changed.
    static int32_t ForceConstraintOnAgent(Agent& agent, const Symbol& valueName,
                                          const PlaybackController* chore, int32_t index);

    // The authoring step: the module file with the six keys and their defaults; false when it cannot be
    // written. Nothing during play calls it.
    static bool WriteDefaultModuleProps();

    // The set whose key callbacks feed this look-at. Not counted: it is the property set of the chore
    // resource that embeds this look-at, which ends the look-at before its set.
    PropertySet* mpModuleProps = nullptr;
    String mHostNode;
    String mTargetAgent;
    String mTargetNode;
    bool mbUsePrivateNode = true;
    Vector3 mTargetOffset{0.0f, 0.0f, 0.0f};
    Quaternion mRestRotation;
    int32_t mForcedConstraintIndex = kAllConstraints;
    DCArray<Constraint> mLookAtConstraints;

private:
    void RegisterKeyCallbacks(PropertySet& props);
    // A fresh value as the only one, after a failed read.
    void ResetValue();
};

// The look-at's value: kind 3 (private node, a Transform) or 8 (direct, a SkeletonPose). Stores nothing
// of its own; the look-at sets everything.
class Procedural_LookAt_Value final : public AnimatedValueInterface<Transform> {
public:
    MetaClassDescription* GetValueDescription() const override;
    // Private mode: the rotation at the incoming contribution, the translation at none. Direct mode: the
    // host bone of the pose when its incoming weight counts (the pose is partly covered either way).
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    MetaClassDescription* GetMetaClassDescription() const override;

    Procedural_LookAt* mpLookAt = nullptr;
    Symbol mBoneName; // direct mode only
    // The skeleton mBoneIndex was found in, by its serial number (a freed skeleton's address may come
    // back as another's); 0 for none.
    uint32_t mCachedSkeletonSerial = 0;
    int32_t mBoneIndex = -1;
};

// "class Procedural_LookAt": the base "Baseclass_Animation" and the members mHostNode, mTargetAgent,
// mTargetNode, mTargetOffset, mbUsePrivateNode; operations 20, 11 (the animation's length), 2 and 3. The
// value's description is built with it.
template <> MetaClassDescription* GetMetaClassDescription<Procedural_LookAt>();
// "struct Procedural_LookAt::Constraint": its six floats in order.
template <> MetaClassDescription* GetMetaClassDescription<Procedural_LookAt::Constraint>();
// "class Procedural_LookAt_Value": the base "Baseclass_AnimatedValueInterface<Transform>"; a serialise
// operation that stores nothing.
template <> MetaClassDescription* GetMetaClassDescription<Procedural_LookAt_Value>();
// "class Procedural_LookAt_InstanceData": the member mpHostAgent (never stored).
template <> MetaClassDescription* GetMetaClassDescription<Procedural_LookAt_InstanceData>();
