// Rollover: the module's set-up, its one key binding and the module file.
#include "scene/nav/Rollover.h"

#include "foundation/Callbacks.h"
#include "foundation/Color.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {
const Color kDefaultRolloverTextColor{0.0f, 0.0f, 0.0f, 1.0f};
} // namespace

Rollover::~Rollover() {
    if (mbBound && mpAgent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    mpAgent = nullptr;
}

void Rollover::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    if (!node || !AgentModules::AgentCarries(agent, module) || FindForAgent(agent))
        return;
    Rollover* const rollover = new Rollover;
    rollover->SetAgent(&agent);
    // The node owns the rollover from here on and ends it with its object data.
    if (!node->AddObjData<Rollover>(rollover, Symbol()))
        delete rollover;
}

Rollover* Rollover::FindForAgent(const Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<Rollover>(Symbol(), false) : nullptr;
}

void Rollover::SetAgent(Agent* agent) {
    mpAgent = agent;
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    if (!props)
        return;
    mbBound = true;
    props->AddKeyCallback(Symbol(kKeyCursorProps), NewCallback(this, &Rollover::SetCursorProps));
    props->CallAllCallbacks(this);
    // The inherited look is taken at once, so it is ready when the cursor first comes over the agent.
    if (HandleObjectInfo* const info = mhCursorProps.GetHandleObjectInfo())
        info->EnsureLoaded(String());
}

bool Rollover::CreateModuleProps() {
    PropertySet defaults;
    defaults.SetKeyValue(Symbol(kKeyCursorProps), Handle<PropertySet>());
    defaults.SetKeyValue(Symbol(kKeyMesh), Handle<D3DMesh>());
    defaults.SetKeyValue(Symbol(kKeyText), String());
    defaults.SetKeyValue(Symbol(kKeyTextColor), kDefaultRolloverTextColor);
    defaults.SetKeyValue(Symbol(kKeyTextBackgroundColor), kDefaultRolloverTextColor);
    return WriteModulePropertyFile(kModulePropsName, defaults);
}
