// NavCam: the navigation camera module. A camera agent carrying "module_nav_cam.prop" follows a target
// agent within screen margins, orbits it, takes a scene or conversation position, or plays along an
// authored camera track in step with the target. It is an animation of two values ("absoluteNode" and
// "Field of View") that the agent's own animation mixing applies under the module's controller at
// priority -1000, so every other camera animation overrides it.
#pragma once
#include <cstdint>

#include "anim/AnimOrChore.h"
#include "anim/Animation.h"
#include "foundation/DCArray.h"
#include "foundation/LinkedList.h"
#include "foundation/Polar.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "foundation/WeakPointer.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"
#include "scene/ObjOwner.h"

class Agent;
class AnimationValueInterfaceBase;
class Camera;
class PlaybackController;
class PropertySet;
template <class T> class SingleValue;
template <class T> class SingleContributionValue;

// Main thread only. Object data of the camera agent's node under the empty Symbol; the node's teardown
// deletes it. Every NavCam is in one global list in creation order, which UpdateAll walks.
class NavCam : public Animation, public ListNode<NavCam, 0>, public ObjOwner {
public:
    using NavCamList = LinkedList<NavCam, 0>;

    struct EnumMode {
        enum : int32_t {
            eNone = 1,
            eLookAt = 2,
            eOrbit = 3,
            eAnimation_Track = 4,
            eAnimation_Time = 5,
            eAnimation_Pos_ProceduralLookAt = 6,
            eScenePosition = 7,
            eDynamicConversationCamera = 8,
        };
        int32_t mVal = eLookAt;
        bool operator==(const EnumMode&) const = default;
    };

    // Which orbit settings have arrived: the offset is clamped only once both limits are known.
    enum OrbitFlag : uint32_t { eOrbitMinSet = 0x1, eOrbitMaxSet = 0x2, eOrbitPosSet = 0x4 };

    static constexpr const char* kModulePropsName = "module_nav_cam.prop";
    static constexpr const char* kKeyMode = "NavCam - Mode";
    static constexpr const char* kKeyHomePosition = "NavCam - Home Position";
    static constexpr const char* kKeyTriggerHorizontal = "NavCam - Trigger Horizontal Percentage";
    static constexpr const char* kKeyTriggerVertical = "NavCam - Trigger Vertical Percentage";
    static constexpr const char* kKeyTargetAgent = "NavCam - Target Agent";
    static constexpr const char* kKeyTargetAgentNode = "NavCam - Target Agent Node";
    static constexpr const char* kKeyTargetOffset = "NavCam - Target Offset";
    static constexpr const char* kKeyOrbitOffset = "NavCam - Orbit Offset";
    static constexpr const char* kKeyOrbitMin = "NavCam - Orbit Min";
    static constexpr const char* kKeyOrbitMax = "NavCam - Orbit Max";
    static constexpr const char* kKeyAnimation = "NavCam - Animation";
    static constexpr const char* kKeyAnimationTime = "NavCam - Animation Time";
    static constexpr const char* kKeyAnimationMinTime = "NavCam - Animation Min Time";
    static constexpr const char* kKeyAnimationMaxTime = "NavCam - Animation Max Time";
    static constexpr const char* kKeyDampen = "NavCam - Dampen";
    static constexpr const char* kKeyLocked = "NavCam - Locked";
    static constexpr const char* kKeyInterestingAgents = "NavCam - Interesting Agents";
    static constexpr const char* kKeyResetOnActivate = "NavCam - Reset on Activate";
    static constexpr const char* kKeyOrbitRelative = "NavCam - Orbit Relative";
    static constexpr const char* kKeyConversationReference = "NavCam - Dynamic Conversation Reference Agent";
    static constexpr const char* kKeyConversationDistance = "NavCam - Dynamic Conversation Distance";
    static constexpr const char* kKeyAlwaysActive = "NavCam - Always Active";
    // The internal controller's name: the agent's name followed by this.
    static constexpr const char* kControllerSuffix = " - Internal NavCam controller";
    static constexpr int32_t kControllerPriority = -1000;

    // Unbound, in the list's tail, with its two values (transform first).
    NavCam();
    // Every field; the copy has values of its own and joins the list. Not used by the engine itself.
    NavCam(const NavCam& other);
    NavCam& operator=(const NavCam&) = delete;
    // Drops the target and the animation, kills the controller, leaves the agent's keys and the list.
    ~NavCam() override;

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* p);

    static const NavCamList& GetList();
    // The module's set-up: an agent carrying both this module and "module_camera.prop" (at any depth)
    // gets its mover, animation manager and a bound NavCam on its node.
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // The authoring step: the module file with the 22 keys at their defaults; false when not written.
    static bool CreateModuleProps();
    // The 22 keys at their defaults, into `defaults`.
    static void FillModuleDefaults(PropertySet& defaults);
    // The NavCam of the agent's node; null when it has none.
    static NavCam* FindForAgent(const Agent* agent);

    // Leaves the agent bound before (its controller killed, its keys' callbacks removed), then binds the
    // new one (null: stays unbound): a new stopped controller, the 22 key callbacks run once, and this
    // animation applied to the agent under the controller.
    void BindPropertyCallbacks(Agent* agent);

    // ---- key setters ----
    void SetNavMode(EnumMode mode) { mMode = mode; }
    void SetHomePosition(const Vector3& position) { mHomePos = position; }
    void SetHorizontalTriggerPercentage(float value) { mHorizontalTriggerPercentage = value; }
    void SetVerticalTriggerPercentage(float value) { mVerticalTriggerPercentage = value; }
    void SetTargetAgent(const String& name);
    void SetTargetAgentNode(const String& name);
    void SetTargetOffset(const Vector3& offset) { mTargetOffset = offset; }
    // Clamped into the limits once both arrived; before that it waits as the pending offset.
    void SetOrbitOffset(const Polar& offset);
    void SetOrbitMin(const Polar& limit);
    void SetOrbitMax(const Polar& limit);
    // The animation or chore the track modes play; the old one is dropped at once and the camera moves
    // at the next update.
    void SetAnimation(const AnimOrChore& animation);
    // Not a number or below 0 gives 0; at or past the controller's length gives the length.
    void SetAnimationTime(float time);
    void SetAnimationMinTime(float time) { mAnimationMinTime = time; }
    void SetAnimationMaxTime(float time) { mAnimationMaxTime = time; }
    void SetDampen(float value) { mDampenValue = value; }
    void SetLocked(bool locked) { mbLocked = locked; }
    void SetInterestingAgents(const DCArray<String>& names) { mInterestingAgents = names; }
    // The flag, and the pending reset with it.
    void SetResetOnActivate(bool reset);
    void SetOrbitRelative(bool relative) { mbOrbitRelative = relative; }
    void SetDynamicConversationReferenceAgent(const String& name) { mConversationReference = name; }
    void SetDynamicConversationDistance(float distance) { mConversationDistance = distance; }
    void SetAlwaysActive(bool always) { mbAlwaysActive = always; }

    // ---- the per-frame update (NavCamUpdate.cpp) ----
    // Every NavCam in list order: skipped without a camera; an inactive one stops its controller (and
    // asks for a reset when it resets on activation); the others take a pending orbit offset and update,
    // and their pending reset ends.
    static void UpdateAll();
    // One camera's step: decides whether to move, computes the goal, damps it and writes both values.
    void Update();
    // The camera of the agent's node; else the active camera of the target's scene; else null.
    Camera* GetCamera() const;
    // The animation time at which the camera track frames the target point best.
    float ComputeTrackTime(const Vector3& target);
    // Sets the pending reset; true also updates at once.
    void Settle(bool settle);
    // Every NavCam resets at its next update, and the coming frame is not drawn.
    static void ResetAll();

    // ---- what the module holds (read by tests and the script functions) ----
    Agent* GetAgent() const { return mpAgent; }
    Agent* GetTarget() const;
    PlaybackController* GetController() const { return mpController.get(); }
    SingleValue<Transform>* GetTransformValue() const { return mpTransformValue; }
    SingleContributionValue<float>* GetFieldOfViewValue() const { return mpFieldOfViewValue; }
    Animation* GetAnimationInUse() const { return mpAnimationInUse.get(); }
    // The chore row the animation came from (its name), empty when no chore drives the camera.
    const String& GetChoreAgentName() const { return mChoreAgentName; }
    bool IsMoving() const { return mbMoving; }
    bool IsResetPending() const { return mbResetPending; }
    bool IsTargetResolved() const { return mbTargetResolved; }
    uint32_t GetOrbitFlags() const { return mOrbitFlags; }

    Agent* mpAgent = nullptr; // not counted: the NavCam lives on the agent's node
    EnumMode mMode;
    Vector3 mHomePos{0.0f, 0.0f, 0.0f};
    WeakPtr<Agent> mpTarget;
    Vector3 mTargetOffset{0.0f, 0.0f, 0.0f};
    bool mbMoving = false;
    AnimOrChore mhNavCamAnim;
    float mAnimationTime = 0.0f;
    float mAnimationMinTime = 0.0f;
    float mAnimationMaxTime = 1000.0f;
    float mHorizontalTriggerPercentage = 0.25f;
    float mVerticalTriggerPercentage = 0.25f;
    float mDampenValue = 5.0f;
    float mMinMoveAmount = 0.1f;
    float mMinRotateAmount = 1.5f; // degrees
    Polar mOrbitPos{1.0f, 0.0f, 0.0f};
    Polar mOrbitMax{1.0f, 0.0f, 0.0f};
    Polar mOrbitMin{1.0f, 0.0f, 0.0f};
    bool mbOrbitRelative = false;

private:
    template <class> friend struct MetaTypeTable;

    void AddValues();
    // The offset held within [mOrbitMin, mOrbitMax] per component; the maximum wins when they cross.
    Polar ClampOrbit(const Polar& offset) const;
    // U14's orbit goal around the target's node; false without a valid target.
    bool OrbitPosition(Agent& target, Vector3& out) const;
    // The camera track at the controller's time (no controller weighting), its additive part composed.
    bool SampleCameraTrack(Transform& out) const;
    // The camera's field of view times its scale; 0 without a camera.
    static float ScaledFieldOfView(const Camera* camera);
    void RemoveChoreAgentInstance();

    String mTargetAgentName;
    String mTargetNodeName;
    bool mbTargetResolved = false;
    Camera* mpCamera = nullptr; // the agent node's camera, found when binding
    Ptr<PlaybackController> mpController;
    SingleValue<Transform>* mpTransformValue = nullptr;           // owned by the animation
    SingleContributionValue<float>* mpFieldOfViewValue = nullptr; // owned by the animation
    DCArray<String> mInterestingAgents;
    bool mbAlwaysActive = false;
    bool mbResetOnActivate = true;
    bool mbResetPending = true;
    bool mbLocked = false;
    Ptr<Animation> mpAnimationInUse;
    String mChoreAgentName;
    AnimationValueInterfaceBase* mpCameraTrack = nullptr;
    AnimationValueInterfaceBase* mpFieldOfViewTrack = nullptr;
    String mConversationReference;
    // The module default: the key's callback gives the real value at binding.
    float mConversationDistance = 2.0f;
    uint32_t mOrbitFlags = 0;
    Polar mPendingOrbitOffset{1.0f, 0.0f, 0.0f};
};

// "NavCam::EnumMode": the enumeration wrapper of the eight modes.
template <> MetaClassDescription* GetMetaClassDescription<NavCam::EnumMode>();
// "NavCam": the base animation and the stored members in their order; made from the "NavCam" pool.
template <> MetaClassDescription* GetMetaClassDescription<NavCam>();
