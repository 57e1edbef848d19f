// Selectable: the global list, pooled storage, the module's set-up and key bindings, and the module file.
#include "scene/nav/Selectable.h"

#include "foundation/Callbacks.h"
#include "foundation/Color.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/SizeClassPool.h"
#include "foundation/Transform.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/nav/Trigger.h"

namespace {

constexpr const char* kSelectablePoolName = "Selectable";

static_assert(sizeof(Selectable) <= kSelectablePoolElementBytes, "a selectable fits its pool's element");

// With the maximum below this spans one unit on each axis, centred on the node's origin; a
// trigger's module file overrides both corners.
const Vector3 kDefaultExtentsMin{-0.5f, -0.5f, -0.5f};
const Vector3 kDefaultExtentsMax{0.5f, 0.5f, 0.5f};
const Color kDefaultSelectionColor{1.0f, 1.0f, 0.0f, 1.0f};

// The list is built on first use, so a selectable constructed during static initialisation still
// finds it ready.
Selectable::SelectableList& ListRecord() {
    static Selectable::SelectableList list;
    return list;
}

// Where an entry of this flag joins the list, keeping game-selectable entries in front.
void Link(Selectable* selectable, bool gameSelectable) {
    // Adding only at the two ends keeps the flags partitioned without a search. Among
    // game-selectable entries the newest comes first, so it wins an exact tie in a pick.
    if (gameSelectable)
        ListRecord().PushHead(selectable);
    else
        ListRecord().PushTail(selectable);
}

} // namespace

// The pool is looked up once and the result kept, even a null one, so the pool must exist before
// the first allocation. Being noexcept, a null return makes the new expression yield null without
// running the constructor.
void* Selectable::operator new(size_t bytes) noexcept {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kSelectablePoolName);
    return pool ? pool->Alloc(static_cast<int>(bytes), kSelectablePoolName) : nullptr;
}

void Selectable::operator delete(void* p) {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kSelectablePoolName);
    if (p)
        pool->Free(p);
}

Selectable::Selectable() {
    // The flag passed here must match the initial value of mbGameSelectable, because
    // SetGameSelectable moves nothing when the value is unchanged.
    Link(this, true);
}

Selectable::Selectable(const Selectable& other)
    : ListNode<Selectable>(other), mBoundingBox(other.mBoundingBox), mpAgent(other.mpAgent),
      mSelectionOrder(other.mSelectionOrder), mbGameSelectable(other.mbGameSelectable) {
    Link(this, mbGameSelectable);
}

Selectable::~Selectable() {
    // The callbacks hold this object's raw address, so they must leave the property set before the
    // memory goes back to the pool.
    if (mbBound && mpAgent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    // Triggers keep raw pointers in their inside lists and would otherwise read freed memory in a
    // later test.
    Trigger::ForgetSelectable(this);
    ListRecord().Remove(this);
    mpAgent = nullptr;
}

const Selectable::SelectableList& Selectable::GetList() {
    return ListRecord();
}

void Selectable::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    // The last test makes a repeated set-up harmless: an agent keeps the selectable it already
    // has.
    if (!node || !AgentModules::AgentCarries(agent, module) || FindForAgent(agent))
        return;
    Selectable* const selectable = new Selectable;
    if (!selectable)
        return;
    // Binding comes before attaching, so if the node refuses the object, the delete below also
    // unbinds the callbacks.
    selectable->BindPropertyCallbacks(&agent);
    // The node owns the selectable from here on and ends it with its object data.
    if (!node->AddObjData<Selectable>(selectable, Symbol()))
        delete selectable;
}

Selectable* Selectable::FindForAgent(const Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<Selectable>(Symbol(), false) : nullptr;
}

void Selectable::BindPropertyCallbacks(Agent* agent) {
    mpAgent = agent;
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    if (props) {
        mbBound = true;
        props->AddKeyCallback(Symbol(kKeyExtentsMin), NewCallback(this, &Selectable::SetExtentsMin));
        props->AddKeyCallback(Symbol(kKeyExtentsMax), NewCallback(this, &Selectable::SetExtentsMax));
        props->AddKeyCallback(Symbol(kKeyGameSelectable), NewCallback(this, &Selectable::SetGameSelectable));
        // Running the callbacks now fills the box from the agent's current values, which the
        // widening below depends on.
        props->CallAllCallbacks(this);
    }
    // Only here: a box made inverted later through the keys stays as the keys say.
    float* const mins[] = {&mBoundingBox.mMin.x, &mBoundingBox.mMin.y, &mBoundingBox.mMin.z};
    float* const maxs[] = {&mBoundingBox.mMax.x, &mBoundingBox.mMax.y, &mBoundingBox.mMax.z};
    // The minimum stays and only the maximum moves: min 0.5 with max 0.5 gives max 0.501, and min
    // 1 with max -1 gives max 1.001.
    for (int axis = 0; axis < 3; ++axis)
        if (*maxs[axis] - (*mins[axis] + kMinimumExtent) < 0.0f)
            *maxs[axis] = *mins[axis] + kMinimumExtent;
}

void Selectable::SetGameSelectable(bool selectable) {
    // Setting the same value again must not cost the entry its place among its equals.
    if (selectable == mbGameSelectable)
        return;
    mbGameSelectable = selectable;
    ListRecord().Remove(this);
    Link(this, selectable);
}

Transform Selectable::GetWorldTransform() const {
    Node* const node = mpAgent ? mpAgent->GetNode() : nullptr;
    return node ? node->GetGlobalTransform() : Transform();
}

bool Selectable::CreateModuleProps() {
    PropertySet defaults;
    defaults.SetKeyValue(Symbol(kKeyExtentsMin), kDefaultExtentsMin);
    defaults.SetKeyValue(Symbol(kKeyExtentsMax), kDefaultExtentsMax);
    defaults.SetKeyValue(Symbol(kKeySelectionColor), kDefaultSelectionColor);
    defaults.SetKeyValue(Symbol(kKeyGameSelectable), true);
    defaults.SetKeyValue(Symbol(kKeyForceDraw), false);
    return WriteModulePropertyFile(kModulePropsName, defaults);
}
