// Trigger: the global list, the module's set-up and keys, the per-frame test and its script calls, and
// the quiet clean-ups when scenes close or agents go.
#include "scene/nav/Trigger.h"

#include <algorithm>
#include <cmath>

#include "foundation/Callbacks.h"
#include "foundation/Color.h"
#include "foundation/Transform.h"
#include "foundation/VolumeTests.h"
#include "foundation/WeakPointer.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/nav/Selectable.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

namespace {

const Color kTriggerSelectionColor{1.0f, 0.25f, 0.25f, 1.0f};
const Vector3 kTriggerExtentsMax{0.5f, 0.25f, 0.5f};
const Vector3 kTriggerExtentsMin{-0.5f, 0.0f, -0.5f};
constexpr const char* kEnteredWord = "Entered";
constexpr const char* kExitedWord = "Exited";

Trigger::TriggerList& TriggerListRecord() {
    static Trigger::TriggerList list;
    return list;
}

// The radius of a sphere about the node's origin that holds the whole box: the length of the farthest
// corner, which takes the larger magnitude on every axis.
float BoxReach(const BoundingBox& box) {
    const Vector3 far(std::max(std::fabs(box.mMin.x), std::fabs(box.mMax.x)),
                      std::max(std::fabs(box.mMin.y), std::fabs(box.mMax.y)),
                      std::max(std::fabs(box.mMin.z), std::fabs(box.mMax.z)));
    return std::sqrt(far.x * far.x + far.y * far.y + far.z * far.z);
}

bool SelectablesOverlap(const Selectable& a, const Selectable& b) {
    const Transform ta = a.GetWorldTransform();
    const Transform tb = b.GetWorldTransform();
    const Vector3 apart = ta.mTrans - tb.mTrans;
    const float reach = BoxReach(a.GetBoundingBox()) + BoxReach(b.GetBoundingBox());
    // Cheap rejection of pairs too far apart to touch.
    if (apart.x * apart.x + apart.y * apart.y + apart.z * apart.z > reach * reach)
        return false;
    return BoxesIntersect(a.GetBoundingBox(), ta, b.GetBoundingBox(), tb);
}

// Uncounted, and the count taken for it already gone when this returns: a call's argument must not
// be released after the call.
ScriptObject* ScriptObjectOf(Agent* agent) {
    return agent ? agent->GetScriptObject().get() : nullptr;
}

} // namespace

// A call found during the walk, made once the walk is over. Its agents are held weakly and their
// script objects fetched only right before the call, uncounted: an earlier call may delete an agent,
// and the agent's teardown deletes its script object whatever counts it. A call whose agent is gone is
// not made, as its arguments could no longer keep their places.
struct Trigger::PendingCall {
    String mName;
    int32_t mAgentCount = 0;
    WeakPtr<Agent> mFirst;
    WeakPtr<Agent> mSecond;

    void Make() const {
        if (!ScriptManager::HasGlobalFunction(mName))
            return;
        Agent* const first = mFirst.get();
        Agent* const second = mSecond.get();
        if ((mAgentCount > 0 && !first) || (mAgentCount > 1 && !second))
            return;
        ScriptObject* const firstObject = ScriptObjectOf(first);
        ScriptObject* const secondObject = ScriptObjectOf(second);
        ScriptManager::CallGlobalWithObjects(mName, firstObject, secondObject);
    }
};

Trigger::Trigger() {
    TriggerListRecord().PushTail(this);
}

Trigger::Trigger(const Trigger& other)
    : ListNode<Trigger>(other), mpAgent(other.mpAgent), mInside(other.mInside),
      mEnteredCallback(other.mEnteredCallback), mExitedCallback(other.mExitedCallback),
      mTargetName(other.mTargetName), mbEnabled(other.mbEnabled) {
    TriggerListRecord().PushTail(this);
}

Trigger::~Trigger() {
    if (mbBound && mpAgent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    TriggerListRecord().Remove(this);
    mInside.clear();
    mpAgent = nullptr;
}

const Trigger::TriggerList& Trigger::GetList() {
    return TriggerListRecord();
}

void Trigger::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    if (!node || !AgentModules::AgentCarries(agent, module) || FindForAgent(agent))
        return;
    Trigger* const trigger = new Trigger;
    trigger->SetAgent(&agent);
    // The node owns the trigger from here on and ends it with its object data.
    if (!node->AddObjData<Trigger>(trigger, Symbol()))
        delete trigger;
}

Trigger* Trigger::FindForAgent(const Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<Trigger>(Symbol(), false) : nullptr;
}

void Trigger::SetAgent(Agent* agent) {
    mpAgent = agent;
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    if (!props)
        return;
    mbBound = true;
    props->AddKeyCallback(Symbol(kKeyEnteredCallback), NewCallback(this, &Trigger::SetEnteredCallback));
    props->AddKeyCallback(Symbol(kKeyExitedCallback), NewCallback(this, &Trigger::SetExitedCallback));
    props->AddKeyCallback(Symbol(kKeyTargetName), NewCallback(this, &Trigger::SetTargetName));
    props->AddKeyCallback(Symbol(kKeyEnabled), NewCallback(this, &Trigger::SetEnabled));
    props->CallAllCallbacks(this);
}

bool Trigger::CreateModuleProps() {
    PropertySet defaults;
    defaults.AddParent(Handle<PropertySet>(String(Selectable::kModulePropsName)));
    defaults.SetKeyValue(Symbol(Selectable::kKeyGameSelectable), false);
    defaults.SetKeyValue(Symbol(Selectable::kKeySelectionColor), kTriggerSelectionColor);
    defaults.SetKeyValue(Symbol(Selectable::kKeyExtentsMax), kTriggerExtentsMax);
    defaults.SetKeyValue(Symbol(Selectable::kKeyExtentsMin), kTriggerExtentsMin);
    defaults.SetKeyValue(Symbol(kKeyEnteredCallback), String());
    defaults.SetKeyValue(Symbol(kKeyExitedCallback), String());
    defaults.SetKeyValue(Symbol(kKeyTargetName), String());
    defaults.SetKeyValue(Symbol(kKeyEnabled), true);
    return WriteModulePropertyFile(kModulePropsName, defaults);
}

void Trigger::UpdateAll() {
    std::vector<PendingCall> calls;
    for (Trigger* trigger = TriggerListRecord().GetHead(); trigger; trigger = TriggerList::GetNext(trigger)) {
        Agent* const agent = trigger->mpAgent;
        if (!trigger->mbEnabled || !agent)
            continue;
        Selectable* const own = Selectable::FindForAgent(*agent);
        Scene* const scene = agent->GetScene();
        if (!own || !scene)
            continue;
        if (!trigger->mTargetName.empty()) {
            const Scene::AgentInfo* const info = scene->FindAgentInfo(Symbol(trigger->mTargetName));
            Selectable* const target =
                info && info->mpAgent ? Selectable::FindForAgent(*info->mpAgent) : nullptr;
            if (target && target != own)
                trigger->TestSelectable(*own, *target, calls);
            continue;
        }
        for (Selectable* other = Selectable::GetList().GetHead(); other;
             other = Selectable::SelectableList::GetNext(other))
            if (other != own && other->GetAgent() && other->GetAgent()->GetScene() == scene)
                trigger->TestSelectable(*own, *other, calls);
    }
    // The walk is over and every inside list settled: the calls may now change anything.
    for (const PendingCall& call : calls)
        call.Make();
}

void Trigger::TestSelectable(Selectable& own, Selectable& other, std::vector<PendingCall>& calls) {
    const bool inside = IsInside(&other);
    if (other.GetAgent()->IsHidden()) {
        if (inside) {
            RemoveInside(&other);
            FireCallback(other, false, calls);
        }
        return;
    }
    const bool overlap = SelectablesOverlap(own, other);
    if (overlap && !inside) {
        mInside.push_back(&other);
        FireCallback(other, true, calls);
    } else if (!overlap && inside) {
        RemoveInside(&other);
        FireCallback(other, false, calls);
    }
}

void Trigger::FireCallback(Selectable& other, bool entered, std::vector<PendingCall>& calls) {
    const String& name = entered ? mEnteredCallback : mExitedCallback;
    Agent* const otherAgent = other.GetAgent();
    if (!name.empty()) {
        if (!mTargetName.empty())
            calls.push_back(PendingCall{name, 1, mpAgent, nullptr});
        else
            calls.push_back(PendingCall{name, 2, otherAgent, mpAgent});
        return;
    }
    if (!otherAgent || !mpAgent)
        return;
    calls.push_back(
        PendingCall{otherAgent->GetName() + (entered ? kEnteredWord : kExitedWord) + mpAgent->GetName(), 0,
                    nullptr, nullptr});
}

bool Trigger::IsInside(const Selectable* selectable) const {
    return std::find(mInside.begin(), mInside.end(), selectable) != mInside.end();
}

void Trigger::RemoveInside(const Selectable* selectable) {
    mInside.erase(std::remove(mInside.begin(), mInside.end(), selectable), mInside.end());
}

void Trigger::ClearAllInside() {
    for (Trigger* trigger = TriggerListRecord().GetHead(); trigger; trigger = TriggerList::GetNext(trigger))
        trigger->mInside.clear();
}

void Trigger::ForgetAgent(Agent& agent) {
    const Selectable* const selectable = Selectable::FindForAgent(agent);
    if (!selectable)
        return;
    for (Trigger* trigger = TriggerListRecord().GetHead(); trigger; trigger = TriggerList::GetNext(trigger))
        if (trigger->mpAgent != &agent)
            trigger->RemoveInside(selectable);
}

void Trigger::ForgetSelectable(const Selectable* selectable) {
    for (Trigger* trigger = TriggerListRecord().GetHead(); trigger; trigger = TriggerList::GetNext(trigger))
        trigger->RemoveInside(selectable);
}
