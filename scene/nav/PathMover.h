// PathMover: walks an agent along a path over the walk boxes. It is an animation whose one value,
// "absoluteNode", the agent's animation manager mixes into the agent's node under the mover's own looping
// controller, and a per-frame updater that advances along the path each frame at the pace of the agent's
// walk cycle and writes the point reached, turned smoothly toward the path's direction, into that value.
#pragma once
#include <cstdint>

#include "anim/Animation.h"
#include "foundation/Periodic.h"
#include "foundation/Ptr.h"
#include "foundation/Quaternion.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class AnimationValueInterfaceBase;
class ObjOwner;
class PathList;
class PathTo;
class PlaybackController;
class WalkAnimator;
class WalkBoxes;
template <class T> class SingleValue;

// Object data of the agent's node (empty name), made on demand by the path-agent script functions and
// bound to the agent before each use. Main thread only.
class PathMover final : public Animation, public Periodic {
public:
    // The turn rate and the pace of a mover whose agent has no walk animator.
    static constexpr float kDefaultTurnRate = 12.5f;
    static constexpr float kPaceWithoutRelativeNode = 1.0f;
    static constexpr float kDefaultMaxDistance = 100000.0f;
    // How far ahead of the point reached the facing direction is sampled.
    static constexpr float kFacingLookAhead = 0.01f;

    // Linked at the head of the per-frame list, with its "absoluteNode" value at the identity.
    PathMover();
    PathMover(const PathMover&) = delete;
    PathMover& operator=(const PathMover&) = delete;
    // Unhooks itself from the walk animator and stops the path (its controller is killed).
    ~PathMover() override;

    // The mover of the node's object data under `name`, made and added when `create` is set; else null.
    static PathMover* GetOrCreate(ObjOwner& owner, const Symbol& name, bool create);
    // The agent's mover (its node's, empty name), made when missing; null without a node.
    static PathMover* GetOrCreate(Agent& agent);
    // The walk boxes a path of the agent runs over: those its key "Walk Animator - Walk Boxes" names when
    // they can be loaded, else its scene's; empty when neither can be had.
    static Handle<WalkBoxes> FindWalkBoxes(Agent& agent);

    // The first binding to an agent finds its walk animator (following its walk cycle from then on) and
    // its path-to module; binding the same agent again does nothing.
    void SetAgent(Agent* agent);
    // A path from where the agent stands to the destination: its controller, or null when no path could
    // be started (the previous path is stopped either way). A walk that replaces one under way takes the
    // frame's step at once, as the walk it replaces would have; `replacing` says there was one when the
    // caller, which may have ended it first, was asked for the new walk.
    Ptr<PlaybackController> StartPath(const Vector3& destination);
    Ptr<PlaybackController> StartPath(const Vector3& destination, bool replacing);
    // Ends the current path (the distance walked goes to "Distance Traveled") and installs `next`, which
    // the mover then owns; null stops the mover and kills its controller.
    void StopPathing(PathList* next);
    bool IsPathing() const;
    // The per-frame step.
    void Update() override;
    // Places the value at the distance reached, turned toward the path's direction.
    void UpdateTransform();
    // The walk cycle the speed is taken from ("relativeNode"); null for none.
    void SetForwardAnimation(Animation* animation);
    // The walk animator went away first: the mover forgets it.
    void ForgetWalkAnimator();

    PathList* GetPath() const { return mpPath; }
    // The walk's controller; null once its end has been told (a wait on it would never end).
    Ptr<PlaybackController> GetController() const { return mbWalkEnded ? nullptr : mpController; }
    PlaybackController* GetForwardController() const { return mpForwardController.get(); }
    // The path's length less the distance walked; 0 without a path.
    float GetDistanceRemaining() const;
    Agent* GetAgent() const { return mpAgent; }
    WalkAnimator* GetWalkAnimator() const { return mpWalkAnimator; }
    const Transform& GetAbsoluteNodeValue() const;
    float GetScale() const { return mScale; }
    // A scale of 0, or one that is not a finite number, is ignored.
    void SetScale(float scale);

    bool mbRun = false;
    float mScale = 1.0f;
    float mSpeed = 5.0f;
    float mDistanceAlongPath = 0.0f;
    float mMaxDistanceToTravel = kDefaultMaxDistance;
    Quaternion mTargetRot;

private:
    class ForwardCallback;

    PathTo* FindPathTo() const;
    float FrameDelta() const;
    void ReleaseForwardController();
    // The walk's controller ran its end callbacks.
    void OnWalkEnded(PlaybackController* controller);

    Agent* mpAgent = nullptr; // not counted: the mover lives on the agent's own node
    PathList* mpPath = nullptr;
    WalkAnimator* mpWalkAnimator = nullptr;
    // The callback on the walk animator's list: while it lives, mpWalkAnimator does.
    ForwardCallback* mpForwardCallback = nullptr;
    Animation* mpForwardAnimation = nullptr;
    Ptr<PlaybackController> mpController;
    // mpController's end callbacks have run: the walk is over and its end told.
    bool mbWalkEnded = false;
    bool mbBoundOnce = false;
    SingleValue<Transform>* mpAbsoluteNodeValue = nullptr;
    Ptr<PlaybackController> mpForwardController;
    AnimationValueInterfaceBase* mpRelativeNodeValue = nullptr;
};

// The value of an animated transform at the controller's time, blended onto `base` by the controller's
// contribution; `base` itself while the controller is not active.
Transform EvaluateTransformValue(AnimationValueInterfaceBase* value, const Transform& base,
                                 PlaybackController* controller);

// "PathMover": the Animation base, then mbRun, mScale, mSpeed, mDistanceAlongPath and
// mMaxDistanceToTravel (the agent, path and controller are never stored); reflection can make, construct,
// destroy and delete one.
template <> MetaClassDescription* GetMetaClassDescription<PathMover>();
