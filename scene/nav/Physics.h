// Physics movement: agents thrown along ballistic curves (position = origin + velocity t + acceleration
// t^2 / 2) in their parent's space, optionally bouncing on the ground plane y = 0, one motion per agent,
// and the named script functions told when a motion ends.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/Periodic.h"
#include "foundation/Vector.h"
#include "object/MetaClassGetter.h"

class Agent;
class CallbackList;
class String;
template <class T> struct MetaTypeTable;

namespace Physics {

// How a motion ends.
enum EndMode : int32_t {
    eEndAtTime = 0,  // when its clock reaches the end time
    eEndStopped = 1, // when a frame moves the agent by at most kStoppedDistance
};

inline constexpr float kGravity = 9.8f;
// A frame that moves the agent by no more than this ends a motion of end mode 1.
inline constexpr float kStoppedDistance = 0.01f;
// Contacts closer together than this make the bounce fully elastic, so small bounces go on steadily.
inline constexpr float kElasticContactTime = 0.1f;
// A squared distance below this counts as standing at the target.
inline constexpr float kAtTargetDistanceSquared = 1e-8f;
// Ground contacts nearer than this in time are the one just handled.
inline constexpr float kContactTimeEpsilon = 1e-6f;

// One agent's motion: object data of the agent's node under the empty Symbol, advanced every frame.
class State final : public Periodic {
public:
    State() = default;
    // Every field copied; the copy is a separate updater and is not in the moving-agent list.
    State(const State& other);
    State& operator=(const State&) = delete;
    // Leaves the moving-agent list (quietly) when it is the motion listed there.
    ~State() override;

    void Update() override;

    Agent* GetAgent() const { return mpAgent; }
    const Vector3& GetPosition() const { return mPosition; }
    const Vector3& GetVelocity() const { return mVelocity; }
    const Vector3& GetAcceleration() const { return mAcceleration; }
    int32_t GetEndMode() const { return mEndMode; }
    float GetBounceFactor() const { return mBounceFactor; }
    float GetEndTime() const { return mEndTime; }
    float GetElapsedTime() const { return mElapsedTime; }
    float GetTimeToContact() const { return mTimeToContact; }
    bool IsBouncing() const { return mbBouncing; }
    bool IsDone() const { return mbDone; }

private:
    template <class> friend struct ::MetaTypeTable;
    friend struct StateStarter;

    // Advances the segment to the contact point and turns the vertical velocity.
    void Bounce();
    // Sets the time to contact from the segment origin; bouncing goes off when no contact comes.
    void SolveFirstContact();
    // Pulled down with no ground contact ahead from the ground: the ground holds the agent.
    void HoldOnGround();

    Agent* mpAgent = nullptr;
    Vector3 mSegmentOrigin;
    Vector3 mPosition;
    Vector3 mVelocity;
    Vector3 mAcceleration;
    int32_t mEndMode = eEndAtTime;
    float mBounceFactor = 0.0f;
    float mEndTime = 0.0f;
    float mLastUpdateTime = 0.0f;
    float mElapsedTime = 0.0f;
    float mTimeToContact = -1.0f;
    float mSegmentTime = 0.0f;
    bool mbMove = false;
    bool mbBouncing = false;
    bool mbDone = false;
};

// The one updater that deletes finished motions and then tells the done callbacks, after every other
// motion of the frame has been advanced (it is the oldest updater).
class Manager final : public Periodic {
public:
    void Update() override;
};

// ---- starting: every start first ends the agent's motion without callbacks ----
// A time or speed that is not a positive finite number starts nothing and leaves a running motion alone.
void MoveAgentToByTime(Agent& agent, const Vector3& target, float time, bool move, bool gravity);
void MoveAgentToBySpeed(Agent& agent, const Vector3& target, float speed, bool move, bool gravity);
void MoveAgentThroughByTime(Agent& agent, const Vector3& target, float time, bool move, bool gravity,
                            int32_t endMode, bool bounce, float bounceFactor);
void MoveAgentThroughBySpeed(Agent& agent, const Vector3& target, float speed, bool move, bool gravity,
                             int32_t endMode, bool bounce, float bounceFactor);
void MoveAgent(Agent& agent, const Vector3& velocity, const Vector3& acceleration, bool move, int32_t endMode,
               float endTime, bool bounce, float bounceFactor);

// ---- ending ----
// The motion is deleted first and the callbacks (when asked) hear the agent's name afterwards, so a
// callback may start a new motion for the agent or stop motions itself.
void StopMovingAgent(Agent& agent, bool callDone);
// Every motion is deleted, then the callbacks (when asked) hear each agent's name in list order.
void StopAllMovingAgents(bool callDone);

// The position of the agent's motion (while its done callbacks run, where it ended); the zero vector
// without one.
const Vector3& GetMovingAgentPos(const Agent& agent);
// The agent's motion; null without one.
State* FindState(const Agent& agent);
// The agents that have a motion, in the order their motions began.
std::vector<Agent*> GetMovingAgents();
// Called with the agent's name (a String) when a motion ends or is stopped with callbacks.
CallbackList& GetDoneCallbacks();

} // namespace Physics

template <> MetaClassDescription* GetMetaClassDescription<Physics::State>();
