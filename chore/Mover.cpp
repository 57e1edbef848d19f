// The agent's mover: its binding to the agent and its flags, the mixer of the agent's own node applied
// once a frame, and its type description (object data is made and deleted through it).
#include "chore/Mover.h"

#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/mixers/ComputedValue.h"
#include "foundation/Symbol.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaOperation.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"

bool (*gMoverWalkAnimatorPresent)(Agent& agent) = nullptr;

namespace {

LinkedList<Mover>& AllMovers() {
    static LinkedList<Mover> sMovers;
    return sMovers;
}

// The mixer's own evaluation weight: each entry carries its controller's contribution.
const float kMoverWholeWeight = 1.0f;

// Movers are made and deleted as object data; never copied.
struct MoverFunctions {
    using Made = MetaClassObjectFunctions<Mover>;
    static constexpr MetaObjectFunctionTable kTable{Made::New, Made::Delete,  Made::Construct,
                                                    nullptr,   Made::Destroy, nullptr};
};

} // namespace

template <> struct MetaTypeTable<Mover> {
    static constexpr const char* kName = "class Mover";
    static constexpr const MetaObjectFunctionTable* kFunctions = &MoverFunctions::kTable;
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&Mover::mFlags>("mFlags")};
};

template <> MetaClassDescription* GetMetaClassDescription<Mover>() {
    return MetaClassDescriptionFromTable<Mover>();
}

Mover::Mover() {
    AllMovers().PushTail(this);
}

Mover::~Mover() {
    AllMovers().Remove(this);
    delete mpMixer;
}

Mover* Mover::Get(Agent& agent, bool create) {
    Node* const node = agent.GetNode();
    Mover* const mover = node ? node->GetObjData<Mover>(Symbol(), create) : nullptr;
    if (mover && create)
        mover->SetAgent(&agent);
    return mover;
}

void Mover::SetAgent(Agent* agent) {
    if (agent == mpAgent)
        return;
    mpAgent = agent;
    Node* const node = agent ? agent->GetNode() : nullptr;
    const bool hasCamera = node && node->GetObjData<Camera>(Symbol(), false);
    mFlags = hasCamera ? (mFlags | eMoverFlag_HasCamera) : (mFlags & ~eMoverFlag_HasCamera);
    if (agent && gMoverWalkAnimatorPresent && gMoverWalkAnimatorPresent(*agent))
        mFlags |= eMoverFlag_WalkAnimatorPresent;
}

void Mover::SetEnabled(bool enabled) {
    mFlags = enabled ? (mFlags & ~eMoverFlag_Disabled) : (mFlags | eMoverFlag_Disabled);
}

bool Mover::AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value) {
    MetaClassDescription* const transform = ::GetMetaClassDescription<Transform>();
    if (!controller || !value || value->GetValueDescription() != transform)
        return false;
    if (!mpMixer) {
        MetaCreateAnimMixer request;
        RunMetaOperation(nullptr, transform, nullptr, eMetaOp_CreateAnimMixer, &request);
        mpMixer = request.mpResult ? request.mpResult->AsMixer() : nullptr;
        if (!mpMixer) {
            delete request.mpResult;
            return false;
        }
        mpMixer->mName = Symbol("absoluteNode");
    }
    return mpMixer->AddEntry(controller, value, &kMoverWholeWeight);
}

void Mover::RemoveController(PlaybackController* controller) {
    if (mpMixer)
        mpMixer->RemoveController(controller);
}

void Mover::Update() {
    if (!mpMixer || !mpAgent || !IsEnabled())
        return;
    Node* const node = mpAgent->GetNode();
    if (!node)
        return;
    ComputedValue<Transform> record;
    mpMixer->ComputeValue(&record, nullptr, 0.0f, &kMoverWholeWeight);
    if (record.mTranslationContribution <= 0.0f && record.mRotationContribution <= 0.0f)
        return;
    Transform local = node->GetLocalTransform();
    ApplyComputedValue(local, record, 1.0f);
    node->SetLocalPosition(local.mTrans);
    node->SetLocalRotation(local.mRot);
}

void Mover::UpdateAll(float) {
    // A mover's update may add or delete movers (an agent set up or torn down by a callback): the next
    // mover is taken before each update.
    for (Mover* mover = AllMovers().GetHead(); mover;) {
        Mover* const next = LinkedList<Mover>::GetNext(mover);
        mover->Update();
        mover = next;
    }
}
