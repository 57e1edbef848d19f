// The path-to module: its set-up, its key callbacks and its module file.
#include "scene/nav/PathTo.h"

#include <new>

#include "foundation/Callbacks.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {
// Gives an agent's node one object whose fields follow the agent's property keys. Set-up makes the
// object, SetAgent registers a callback per followed key and runs them to load the current values,
// and the destructor takes them off again. mpAgent and mbBound together record whether there is
// anything to take off. The rest writes the module's default property file and describes the type
// to reflection.
constexpr float kDefaultWalkRadius = 0.5f;
const Vector3 kDefaultUseDirection{0.0f, 0.0f, 1.0f};
} // namespace

// mbBound keeps its false initializer, so destroying a copy leaves the shared agent's callbacks
// alone.
PathTo::PathTo(const PathTo& other)
    : mEnablePathing(other.mEnablePathing), mDistanceTraveled(other.mDistanceTraveled),
      mMaxPathLength(other.mMaxPathLength), mRadius(other.mRadius), mUseDir(other.mUseDir),
      mpAgent(other.mpAgent) {}

// The callbacks hold this object's address, so they must leave the set before it dies. mpAgent is
// dereferenced here, so the agent must outlive a bound object.
PathTo::~PathTo() {
    if (mbBound && mpAgent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    mpAgent = nullptr;
}

void PathTo::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    if (!node || !AgentModules::AgentCarries(agent, module) || FindForAgent(agent))
        return;
    PathTo* const pathTo = new PathTo;
    // Bound before it is attached, so the fields are loaded when the node receives it. If
    // attaching fails, the delete below also removes the callbacks.
    pathTo->SetAgent(&agent);
    // The node owns the object from here on and ends it with its object data.
    if (!node->AddObjData<PathTo>(pathTo, Symbol()))
        delete pathTo;
}

PathTo* PathTo::FindForAgent(const Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<PathTo>(Symbol(), false) : nullptr;
}

void PathTo::SetAgent(Agent* agent) {
    // Must run before mpAgent is overwritten, while the old set can still be reached. Passing the
    // same agent twice thus leaves one binding per key.
    if (mbBound && mpAgent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    // Cleared first, so a null agent or one without a property set leaves the object unbound, with
    // its field values unchanged.
    mbBound = false;
    mpAgent = agent;
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    if (!props)
        return;
    mbBound = true;
    props->AddKeyCallback(Symbol(kKeyEnablePathing), NewCallback(this, &PathTo::SetEnablePathing));
    props->AddKeyCallback(Symbol(kKeyDistanceTraveled), NewCallback(this, &PathTo::SetDistanceTraveled));
    props->AddKeyCallback(Symbol(kKeyMaxPathLength), NewCallback(this, &PathTo::SetMaxPathLength));
    props->AddKeyCallback(Symbol(kKeyWalkRadius), NewCallback(this, &PathTo::SetRadius));
    props->AddKeyCallback(Symbol(kKeyUseDirection), NewCallback(this, &PathTo::SetUseDir));
    // Comes after the registrations so that every setter is in place: with a Walk Radius of 0.5,
    // mRadius goes from its initial 0 to 0.5 here.
    props->CallAllCallbacks(this);
}

bool PathTo::CreateModuleProps() {
    PropertySet defaults;
    // SetAgent binds no callback to this key and no field mirrors it; the other five match its
    // bindings.
    defaults.SetKeyValue(Symbol(kKeyEnablePathTo), true);
    defaults.SetKeyValue(Symbol(kKeyEnablePathing), true);
    defaults.SetKeyValue(Symbol(kKeyDistanceTraveled), 0.0f);
    defaults.SetKeyValue(Symbol(kKeyMaxPathLength), kDefaultMaxPathLength);
    defaults.SetKeyValue(Symbol(kKeyWalkRadius), kDefaultWalkRadius);
    defaults.SetKeyValue(Symbol(kKeyUseDirection), kDefaultUseDirection);
    return WriteModulePropertyFile(kModulePropsName, defaults);
}

namespace {
// New and Delete handle heap objects; Construct, CopyConstruct and Destroy work in storage the
// caller owns, so Destroy frees nothing.
struct PathToFunctions {
    static void* New() { return new PathTo; }
    static void Delete(void* p) { delete static_cast<PathTo*>(p); }
    static void Construct(void* p) {
        if (p)
            ::new (p) PathTo();
    }
    static void CopyConstruct(void* p, const void* s) {
        if (p && s)
            ::new (p) PathTo(*static_cast<const PathTo*>(s));
    }
    static void Destroy(void* p) {
        if (p)
            static_cast<PathTo*>(p)->~PathTo();
    }
    static constexpr MetaObjectFunctionTable kTable{New, Delete, Construct, CopyConstruct, Destroy, nullptr};
};
} // namespace

template <> struct MetaTypeTable<PathTo> {
    static constexpr const char* kName = "PathTo";
    static constexpr const MetaObjectFunctionTable* kFunctions = &PathToFunctions::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&PathTo::mEnablePathing>("mEnablePathing"),
        MetaMember<&PathTo::mDistanceTraveled>("mDistanceTraveled"),
        MetaMember<&PathTo::mMaxPathLength>("mMaxPathLength"),
        MetaMember<&PathTo::mRadius>("mRadius"),
        MetaMember<&PathTo::mUseDir>("mUseDir"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<PathTo>() {
    return MetaClassDescriptionFromTable<PathTo>();
}
