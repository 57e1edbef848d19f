// The post effects' agent module: per-agent objects bound to the "Selectable" key and the module's
// default property file.
#include "render/frame/AfterEffect.h"

#include "foundation/Callbacks.h"
#include "object/MetaClassDescription.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"

namespace {

// A function-local static is built on first use, so the list is ready whenever the first object is
// pushed.
LinkedList<AfterEffect>& Objects() {
    static LinkedList<AfterEffect> objects;
    return objects;
}

const Symbol& KeySelectable() {
    static const Symbol key(AfterEffect::kKeySelectable);
    return key;
}

} // namespace

// Makes a new object on every call without looking for an existing one, so call it once per agent:
// FindForAgent and ReleaseAgent reach only the first match.
AfterEffect* AfterEffect::SetupAgentModule(Agent* agent, PropertySet* agentProps,
                                           const Handle<PropertySet>& moduleProps) {
    if (!agentProps || moduleProps.IsEmpty() || !agentProps->IsMyParent(moduleProps, true))
        return nullptr;
    AfterEffect* const object = new AfterEffect(agent, agentProps);
    Objects().PushTail(object);
    // Bound before the callbacks run, so that the run can bring the set's present value into
    // mSelectable; the other way round it would stay false until the key next changed.
    agentProps->AddKeyCallback(KeySelectable(), NewCallback(object, &AfterEffect::SetSelectable));
    agentProps->CallAllCallbacks(object);
    return object;
}

// The callback holds a raw pointer to this object, so it must leave the property set before the
// memory goes.
AfterEffect::~AfterEffect() {
    if (mpAgentProps)
        mpAgentProps->RemoveCallbacksOf(this);
    Objects().Remove(this);
    mpAgent = nullptr;
}

bool AfterEffect::CreateModuleProps() {
    PropertySet defaults;
    defaults.SetKeyValue(KeySelectable(), false);
    return WriteModulePropertyFile(kModulePropsName, defaults);
}

AfterEffect* AfterEffect::FindForAgent(const Agent* agent) {
    for (AfterEffect* o = Objects().GetHead(); o; o = LinkedList<AfterEffect>::GetNext(o))
        if (o->mpAgent == agent)
            return o;
    return nullptr;
}

void AfterEffect::ReleaseAgent(const Agent* agent) {
    delete FindForAgent(agent);
}

int32_t AfterEffect::GetCount() {
    return Objects().GetCount();
}
