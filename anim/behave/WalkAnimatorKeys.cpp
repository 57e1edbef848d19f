// The walk animator's keys: their binding (in the module's order), the module's set-up and the module
// file with every key's default.
#include "anim/behave/WalkAnimator.h"

#include "foundation/Callbacks.h"
#include "foundation/WeakPointer.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

using WA = WalkAnimator;

// The walk-box key's callback. The walk boxes are described by a library above this one: the value is
// taken when its description is the handle of walk boxes, whatever library made it.
class WalkBoxesKeyCallback final : public FunctionBase {
public:
    explicit WalkBoxesKeyCallback(WalkAnimator* animator) : mpAnimator(animator) {}
    bool Equals(const FunctionBase* other) const override {
        const auto* const o = dynamic_cast<const WalkBoxesKeyCallback*>(other);
        return o && o->mpAnimator == mpAnimator;
    }
    const void* GetTargetObject() const override { return mpAnimator; }
    using FunctionBase::Call;
    void Call(const void* value, MetaClassDescription* type) override {
        if (value && type && IsWalkBoxesHandle(type))
            mpAnimator->SetWalkBoxes(*static_cast<const HandleBase*>(value));
    }

private:
    static bool IsWalkBoxesHandle(MetaClassDescription* type) {
        const String name = type->GetTypeName();
        return name.find("Handle<") != String::npos && name.find("WalkBoxes>") != String::npos;
    }
    WalkAnimator* mpAnimator;
};

template <auto Method> FunctionBase* Bind(WalkAnimator* animator) {
    return NewCallback(animator, Method);
}
FunctionBase* BindWalkBoxes(WalkAnimator* animator) {
    return new WalkBoxesKeyCallback(animator);
}

// The 21 keys with a setter, in the order the walk animator binds them.
struct BoundKey {
    const char* mpName;
    FunctionBase* (*mpBind)(WalkAnimator* animator);
};
const BoundKey kBoundKeys[] = {
    {"Walk Animation - Forward", &Bind<&WA::SetForward>},
    {"Idle Scale Range", &Bind<&WA::SetIdleScaleRange>},
    {"Idle Force Start", &Bind<&WA::SetIdleForceStart>},
    {"Eye Look-At Properties", &Bind<&WA::SetEyeLookAtProperties>},
    {"Shadow Properties", &Bind<&WA::SetShadowProperties>},
    {"Walk Animation - Animation Set", &Bind<&WA::SetAnimationSet>},
    {"Walk Animation - Idle", &Bind<&WA::SetIdle>},
    {"Walk Animation - Idle Face", &Bind<&WA::SetFaceIdle>},
    {"Walk Animation - Eyes", &Bind<&WA::SetEyes>},
    {"Talking Idle", &Bind<&WA::SetTalkingIdle>},
    {"Talking", &Bind<&WA::SetTalking>},
    {"Walk Animation - Blend Animations", &Bind<&WA::SetBlendAnimations>},
    {"Walk Animation - Fade In Time", &Bind<&WA::SetFadeInTime>},
    {"Walk Animation - Fade Out Time", &Bind<&WA::SetFadeOutTime>},
    {"Walk Animator - Walk Boxes", &BindWalkBoxes},
    {"Look-at Target Node Position", &Bind<&WA::SetLookAtTargetNodePosition>},
    {"Turn Dampen", &Bind<&WA::SetTurnDampen>},
    {"Use Forward Scale Min Clamp", &Bind<&WA::SetUseForwardScaleMinClamp>},
    {"Forward Scale Min Clamp", &Bind<&WA::SetForwardScaleMinClamp>},
    {"Walk Speed Scale", &Bind<&WA::SetWalkSpeedScale>},
    {"Walk Animator - Enabled", &Bind<&WA::SetEnabled>},
};

} // namespace

void WalkAnimator::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    if (!node || !AgentModules::AgentCarries(agent, module))
        return;
    WalkAnimator* const animator = new WalkAnimator;
    // The node owns the walk animator from here on.
    if (!node->AddObjData<WalkAnimator>(animator, Symbol())) {
        delete animator;
        return;
    }
    animator->BindPropertyCallbacks(&agent);
}

void WalkAnimator::BindPropertyCallbacks(Agent* agent) {
    if (mpAgent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    mpAgent = agent;
    if (!agent)
        return;
    PropertySet* const props = agent->GetAgentProps().GetObject();
    if (props) {
        // A chore named for a cycle or an idle starts at once and may end the agent with this animator.
        const WeakPtr<Agent> alive(agent);
        for (const BoundKey& key : kBoundKeys)
            props->AddKeyCallback(Symbol(key.mpName), key.mpBind(this));
        props->CallAllCallbacks(this);
        if (!alive)
            return;
    }
    if (Node* const node = agent->GetNode()) {
        const Transform& world = node->GetGlobalTransform();
        mPrevPos = world.mTrans;
        mPrevQuat = world.mRot;
    }
}

bool WalkAnimator::CreateModuleProps() {
    PropertySet set;
    const AnimOrChore empty;
    set.SetKeyValue(Symbol("Walk Animation - Forward"), empty);
    set.SetKeyValue(Symbol("Idle Scale Range"), TRange<float>{0.85f, 1.15f});
    set.SetKeyValue(Symbol("Idle Force Start"), -1.0f);
    set.SetKeyValue(Symbol("Eye Look-At Properties"), Handle<PropertySet>());
    set.SetKeyValue(Symbol("Shadow Properties"), Handle<PropertySet>());
    set.SetKeyValue(Symbol("Walk Animation - Animation Set"), Set<String>());
    set.SetKeyValue(Symbol("Walk Animation - Idle"), empty);
    set.SetKeyValue(Symbol("Walk Animation - Idle Face"), empty);
    set.SetKeyValue(Symbol("Walk Animation - Eyes"), empty);
    set.SetKeyValue(Symbol("Talking Idle"), empty);
    set.SetKeyValue(Symbol("Talking"), false);
    set.SetKeyValue(Symbol("Walk Animation - Blend Animations"), true);
    set.SetKeyValue(Symbol("Walk Animation - Fade In Time"), 0.1f);
    set.SetKeyValue(Symbol("Walk Animation - Fade Out Time"), 0.1f);
    // The walk boxes' handle type belongs to the navigation library: the key is left to the files that
    // name walk boxes.
    set.SetKeyValue(Symbol("Look-at Target Node Position"), Vector3(0.0f, 1.5f, 0.0f));
    set.SetKeyValue(Symbol("Turn Dampen"), 12.5f);
    set.SetKeyValue(Symbol("Use Forward Scale Min Clamp"), false);
    set.SetKeyValue(Symbol("Forward Scale Min Clamp"), 1.0f);
    set.SetKeyValue(Symbol("Walk Speed Scale"), 1.0f);
    set.SetKeyValue(Symbol("Walk Animator - Enabled"), true);
    set.SetKeyValue(Symbol("Look-at Target Node Name"), String("LookHere"));
    set.SetKeyValue(Symbol("Look-at Target Node Offset"), Vector3());
    set.SetKeyValue(Symbol("Eye Look-At Position"), Vector3(0.0f, 1.5f, 1.5f));
    return WriteModulePropertyFile(kModulePropsName, set);
}
