// Physics movement: the moving-agent list, the start and stop calls, a motion's per-frame step with its
// bounces, and the manager that deletes finished motions and tells the done callbacks.
#include "scene/nav/Physics.h"

#include <algorithm>
#include <cmath>

#include "foundation/CallbackList.h"
#include "foundation/EngineFunctions.h"
#include "foundation/String.h"
#include "object/MetaIntrinsics.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace Physics {
namespace {

// A listed agent with the motion it is listed for: a copy of a motion is never listed, so deleting one
// cannot take the agent of the real motion off the list.
struct MovingEntry {
    Agent* mpAgent;
    State* mpState;
};

std::vector<MovingEntry>& MovingList() {
    static std::vector<MovingEntry> list;
    return list;
}

void Unlist(const State* state) {
    std::vector<MovingEntry>& list = MovingList();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [state](const MovingEntry& e) { return e.mpState == state; }),
               list.end());
}

// The plane the motions bounce on.
constexpr float kGroundHeight = 0.0f;

// Contacts at least 1e-6 s apart within a frame of at most 0.2 s of a fast scene: the bound only keeps a
// damaged motion from holding the frame.
constexpr int kMostBouncesPerFrame = 1000000;

// The oldest updater, so every motion of a frame has been advanced when it runs.
Manager gManager;

// The smallest root above kContactTimeEpsilon of (a/2) t^2 + v t + o = 0; false when there is none or
// there is no vertical acceleration.
bool SolveContactTime(float origin, float velocity, float acceleration, float& out) {
    const float halfA = acceleration * 0.5f;
    if (halfA == 0.0f)
        return false;
    const float discriminant = velocity * velocity - 4.0f * halfA * origin;
    if (discriminant < 0.0f)
        return false;
    const float root = std::sqrt(discriminant);
    const float t1 = (root - velocity) / (2.0f * halfA);
    const float t2 = (-velocity - root) / (2.0f * halfA);
    bool found = false;
    for (const float t : {t1, t2})
        if (t > kContactTimeEpsilon && (!found || t < out)) {
            out = t;
            found = true;
        }
    return found;
}

Vector3 Ballistic(const Vector3& origin, const Vector3& velocity, const Vector3& acceleration, float t) {
    return origin + velocity * t + acceleration * (t * t * 0.5f);
}

bool IsUsableDuration(float seconds) {
    return std::isfinite(seconds) && seconds > 0.0f;
}

// Deletes the entry's motion through its node, which unlists it; an entry whose motion is not the one
// attached (never made by the calls here) only leaves the list.
void DeleteMotion(const MovingEntry entry) {
    Node* const node = entry.mpAgent->GetNode();
    if (node && node->GetObjData<State>(Symbol(), false) == entry.mpState)
        node->DeleteObjData<State>(Symbol());
    else
        Unlist(entry.mpState);
}

const MovingEntry* FindEntry(const Agent& agent) {
    for (const MovingEntry& entry : MovingList())
        if (entry.mpAgent == &agent)
            return &entry;
    return nullptr;
}

// A motion that has ended, as its done callbacks hear of it.
struct EndedMotion {
    String mName;
    const Agent* mpAgent;
    Vector3 mPosition;
};

EndedMotion Ended(const MovingEntry& entry) {
    return EndedMotion{entry.mpAgent->GetName(), entry.mpAgent, entry.mpState->GetPosition()};
}

// The motions whose done callbacks are running, innermost last. A motion is deleted before its
// callbacks run, yet they may still ask where it ended (a motion that leaves its node alone has no other
// record of it).
std::vector<const EndedMotion*>& Ending() {
    static std::vector<const EndedMotion*> ending;
    return ending;
}

void CallDone(const std::vector<EndedMotion>& ended) {
    for (const EndedMotion& motion : ended) {
        Ending().push_back(&motion);
        GetDoneCallbacks().Call(&motion.mName, GetMetaClassDescription<String>());
        Ending().pop_back();
    }
}

} // namespace

// The start calls' shared steps: the previous motion ended quietly, a new one attached and listed.
struct StateStarter {
    static State* Begin(Agent& agent, bool move) {
        StopMovingAgent(agent, false);
        Node* const node = agent.GetNode();
        State* const state = node ? node->GetObjData<State>(Symbol(), true) : nullptr;
        if (!state)
            return nullptr;
        MovingList().push_back({&agent, state});
        state->mpAgent = &agent;
        state->mSegmentOrigin = node->GetLocalTransform().mTrans;
        state->mPosition = state->mSegmentOrigin;
        state->mbMove = move;
        state->mLastUpdateTime = GetTotalTime();
        state->mElapsedTime = 0.0f;
        state->mbDone = false;
        return state;
    }

    // Velocity and acceleration of a throw that passes the target after `time`.
    static void Aim(State& state, const Vector3& target, float time, bool gravity) {
        state.mAcceleration = gravity ? Vector3(0.0f, -kGravity, 0.0f) : Vector3();
        state.mVelocity = (target - state.mPosition) / time;
        if (gravity)
            state.mVelocity.y = (target.y - state.mPosition.y) / time + kGravity * 0.5f * time;
    }

    static void Finish(State& state, int32_t endMode, float endTime, bool bounce, float bounceFactor) {
        state.mEndMode = endMode;
        state.mEndTime = endTime;
        state.mbBouncing = bounce;
        state.mBounceFactor = bounceFactor;
        state.mSegmentTime = 0.0f;
        state.mTimeToContact = -1.0f;
        if (bounce)
            state.SolveFirstContact();
    }

    static bool AtTarget(const Agent& agent, const Vector3& target) {
        const Node* const node = agent.GetNode();
        return node && (node->GetLocalTransform().mTrans - target).LengthSquared() < kAtTargetDistanceSquared;
    }

    static void ThroughByTime(Agent& agent, const Vector3& target, float time, bool move, bool gravity,
                              int32_t endMode, bool bounce, float bounceFactor) {
        if (!IsUsableDuration(time))
            return;
        if (AtTarget(agent, target)) {
            StopMovingAgent(agent, false);
            return;
        }
        State* const state = Begin(agent, move);
        if (!state)
            return;
        Aim(*state, target, time, gravity);
        Finish(*state, endMode, time, bounce, bounceFactor);
    }

    static void Free(Agent& agent, const Vector3& velocity, const Vector3& acceleration, bool move,
                     int32_t endMode, float endTime, bool bounce, float bounceFactor) {
        State* const state = Begin(agent, move);
        if (!state)
            return;
        state->mVelocity = velocity;
        state->mAcceleration = acceleration;
        Finish(*state, endMode, endMode == eEndAtTime ? endTime : 0.0f, bounce, bounceFactor);
    }

    // The time a speed gives over the distance to the target; false when no motion should start.
    static bool TimeForSpeed(const Agent& agent, const Vector3& target, float speed, float& time) {
        const Node* const node = agent.GetNode();
        if (!node || !IsUsableDuration(speed))
            return false;
        const float distance = (target - node->GetLocalTransform().mTrans).Length();
        if (!(distance > 0.0f))
            return false;
        time = distance / speed;
        return true;
    }
};

State::State(const State& other)
    : Periodic(), mpAgent(other.mpAgent), mSegmentOrigin(other.mSegmentOrigin), mPosition(other.mPosition),
      mVelocity(other.mVelocity), mAcceleration(other.mAcceleration), mEndMode(other.mEndMode),
      mBounceFactor(other.mBounceFactor), mEndTime(other.mEndTime), mLastUpdateTime(other.mLastUpdateTime),
      mElapsedTime(other.mElapsedTime), mTimeToContact(other.mTimeToContact),
      mSegmentTime(other.mSegmentTime), mbMove(other.mbMove), mbBouncing(other.mbBouncing),
      mbDone(other.mbDone) {}

State::~State() {
    Unlist(this);
}

void State::SolveFirstContact() {
    float contact = 0.0f;
    if (!SolveContactTime(mSegmentOrigin.y, mVelocity.y, mAcceleration.y, contact)) {
        mbBouncing = false;
        mTimeToContact = -1.0f;
        // A bouncing motion from the ground with no upward speed has no contact ahead (the start is its
        // only root): it would fall through the floor for ever, where a bounce from above would have held
        // it. One that starts below the ground falls on.
        if (mSegmentOrigin.y >= kGroundHeight)
            HoldOnGround();
        return;
    }
    mTimeToContact = contact;
    if (contact < kElasticContactTime)
        mBounceFactor = 1.0f;
}

void State::Bounce() {
    const float overshoot = mTimeToContact; // 0 or negative: how far this frame went past the contact
    const float c = mSegmentTime + overshoot;
    mSegmentOrigin = Ballistic(mSegmentOrigin, mVelocity, mAcceleration, c);
    mPosition = mSegmentOrigin;
    mVelocity.x += mAcceleration.x * c;
    mVelocity.z += mAcceleration.z * c;
    mVelocity.y = -(mBounceFactor * (mVelocity.y + mAcceleration.y * c));
    mSegmentTime = -overshoot;
    float next = 0.0f;
    if (!SolveContactTime(mSegmentOrigin.y, mVelocity.y, mAcceleration.y, next)) {
        mbBouncing = false;
        // Pulled down with no contact ahead, the bounce kept no upward speed (a restitution of 0, or one
        // that small): the flight would go on from the contact point down through the ground for ever. The
        // ground holds the agent instead, which rests there or slides on at its horizontal speed.
        HoldOnGround();
        return;
    }
    mTimeToContact = next + overshoot;
    if (next < kElasticContactTime)
        mBounceFactor = 1.0f;
}

void State::HoldOnGround() {
    if (!(mAcceleration.y < 0.0f))
        return;
    mSegmentOrigin.y = kGroundHeight;
    mPosition.y = kGroundHeight;
    mVelocity.y = 0.0f;
    mAcceleration.y = 0.0f;
}

void State::Update() {
    const float now = GetTotalTime();
    const Scene* const scene = mpAgent ? mpAgent->GetScene() : nullptr;
    float dt = (now - mLastUpdateTime) * (scene ? scene->GetTimeScale() : 1.0f);
    mLastUpdateTime = now;
    if (mbDone || !mpAgent)
        return;
    bool finished = false;
    if (mEndMode == eEndAtTime && mElapsedTime + dt >= mEndTime) {
        // The last step stops on the end time, so a motion towards a target ends exactly on it.
        dt = std::max(0.0f, mEndTime - mElapsedTime);
        finished = true;
    }
    mSegmentTime += dt;
    mElapsedTime += dt;
    mTimeToContact -= dt;
    // Taken before a bounce moves the position to the contact point: standing still is measured over the
    // whole frame.
    const Vector3 before = mPosition;
    // A frame longer than the time between two contacts holds several bounces. Taking only the first left
    // the flight past the next contact, and the lag grew every frame: the ball sank through the ground.
    for (int bounces = 0; mbBouncing && mTimeToContact <= 0.0f && bounces < kMostBouncesPerFrame; ++bounces)
        Bounce();
    mPosition = Ballistic(mSegmentOrigin, mVelocity, mAcceleration, mSegmentTime);
    if (mbMove)
        if (Node* const node = mpAgent->GetNode())
            node->SetLocalPosition(mPosition); // marks the node's world transform stale
    // A frame that did not advance the clock (a frozen scene, the frame a motion began in) proves nothing
    // about standing still.
    if (mEndMode != eEndAtTime && dt > 0.0f && (mPosition - before).Length() <= kStoppedDistance)
        finished = true;
    mbDone = finished;
}

void Manager::Update() {
    std::vector<EndedMotion> ended;
    std::vector<MovingEntry>& list = MovingList();
    for (size_t i = list.size(); i-- > 0;) {
        if (i >= list.size() || !list[i].mpState->IsDone())
            continue;
        ended.push_back(Ended(list[i]));
        DeleteMotion(list[i]);
    }
    std::reverse(ended.begin(), ended.end());
    CallDone(ended);
}

void MoveAgentToByTime(Agent& agent, const Vector3& target, float time, bool move, bool gravity) {
    StateStarter::ThroughByTime(agent, target, time, move, gravity, eEndAtTime, false, 0.0f);
}

void MoveAgentToBySpeed(Agent& agent, const Vector3& target, float speed, bool move, bool gravity) {
    float time = 0.0f;
    if (StateStarter::TimeForSpeed(agent, target, speed, time))
        MoveAgentToByTime(agent, target, time, move, gravity);
}

void MoveAgentThroughByTime(Agent& agent, const Vector3& target, float time, bool move, bool gravity,
                            int32_t endMode, bool bounce, float bounceFactor) {
    StateStarter::ThroughByTime(agent, target, time, move, gravity, endMode, bounce, bounceFactor);
}

void MoveAgentThroughBySpeed(Agent& agent, const Vector3& target, float speed, bool move, bool gravity,
                             int32_t endMode, bool bounce, float bounceFactor) {
    float time = 0.0f;
    if (StateStarter::TimeForSpeed(agent, target, speed, time))
        MoveAgentThroughByTime(agent, target, time, move, gravity, endMode, bounce, bounceFactor);
}

void MoveAgent(Agent& agent, const Vector3& velocity, const Vector3& acceleration, bool move, int32_t endMode,
               float endTime, bool bounce, float bounceFactor) {
    StateStarter::Free(agent, velocity, acceleration, move, endMode, endTime, bounce, bounceFactor);
}

void StopMovingAgent(Agent& agent, bool callDone) {
    const MovingEntry* const entry = FindEntry(agent);
    if (!entry || !FindState(agent))
        return;
    const std::vector<EndedMotion> ended{Ended(*entry)};
    DeleteMotion(*entry);
    if (callDone)
        CallDone(ended);
}

void StopAllMovingAgents(bool callDone) {
    std::vector<EndedMotion> ended;
    std::vector<MovingEntry>& list = MovingList();
    for (const MovingEntry& entry : list)
        ended.push_back(Ended(entry));
    while (!list.empty())
        DeleteMotion(list.back());
    if (callDone)
        CallDone(ended);
}

State* FindState(const Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<State>(Symbol(), false) : nullptr;
}

const Vector3& GetMovingAgentPos(const Agent& agent) {
    static const Vector3 kNone;
    if (const State* const state = FindState(agent))
        return state->GetPosition();
    // Asked from the done callbacks of the agent's motion: where it ended.
    const std::vector<const EndedMotion*>& ending = Ending();
    for (auto it = ending.rbegin(); it != ending.rend(); ++it)
        if ((*it)->mpAgent == &agent)
            return (*it)->mPosition;
    return kNone;
}

std::vector<Agent*> GetMovingAgents() {
    std::vector<Agent*> agents;
    for (const MovingEntry& entry : MovingList())
        agents.push_back(entry.mpAgent);
    return agents;
}

// Never destroyed: script callbacks must not be torn down after the script host at exit.
CallbackList& GetDoneCallbacks() {
    static CallbackList* const callbacks = new CallbackList;
    return *callbacks;
}

} // namespace Physics
