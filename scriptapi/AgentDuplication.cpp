// Copies of agents: the class set they are made from, unique names, and copies of attached agents.
#include "scriptapi/AgentDuplication.h"

#include <string>

#include "foundation/DCArray.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "foundation/WeakPointer.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// Sets with this flag are embedded in their agent, never a class set of their own.
constexpr uint32_t kEmbeddedPropsFlag = 0x1;

bool IsEmbedded(const Handle<PropertySet>& set) {
    PropertySet* const object = set.GetObject();
    return object && (object->GetPropertyFlags() & kEmbeddedPropsFlag);
}

// The set a copy is made from: the first parent of the source's scene set; for a referenced agent, the
// first of those parents and their own parents that is not embedded. Empty when none can be loaded.
Handle<PropertySet> ClassSetOf(Agent& source, bool skipEmbedded) {
    PropertySet* const sceneProps = source.GetSceneProps().GetObject();
    if (!sceneProps)
        return {};
    DCArray<Handle<PropertySet>> parents;
    sceneProps->GetParents(parents, false);
    if (parents.GetSize() == 0)
        return {};
    if (!skipEmbedded || !source.IsReferenced())
        return parents[0].GetObject() ? parents[0] : Handle<PropertySet>();
    if (PropertySet* const first = parents[0].GetObject())
        first->GetParents(parents, false);
    for (const Handle<PropertySet>& parent : parents)
        if (parent.GetObject() && !IsEmbedded(parent))
            return parent;
    return {};
}

// A scene answers an agent of a taken name with the agent that has it: a copy under that name would be
// the existing agent itself, so the copy is refused instead.
bool NameIsTaken(const String& name) {
    return Agent::FindAgent(Symbol(name)) != nullptr;
}

} // namespace

Agent* AgentDuplicateAlone(Agent& source, const String& name) {
    const Handle<PropertySet> classSet = ClassSetOf(source, false);
    if (classSet.IsEmpty() || NameIsTaken(name))
        return nullptr;
    const Transform world = source.GetWorldTransform();
    return source.GetScene()->CreateAgent(name, classSet, world.mTrans, world.mRot, true);
}

String AgentMakeUniqueName(const String& name) {
    for (int number = 1;; ++number) {
        const String candidate(name.StdString() + std::to_string(number));
        if (!Agent::FindAgent(Symbol(candidate)))
            return candidate;
    }
}

String AgentDuplicateTree(Agent& source, const String* name, bool withChildren) {
    const String copyName = name ? *name : AgentMakeUniqueName(source.GetName());
    const Handle<PropertySet> classSet = ClassSetOf(source, true);
    if (classSet.IsEmpty() || NameIsTaken(copyName))
        return String();
    const Transform world = source.GetWorldTransform();
    // Making an agent runs the scripts' set-up callbacks, which may delete any agent: the source, the copy
    // or an attached agent. Each is checked again after every creation.
    const WeakPtr<Agent> sourceAlive(&source);
    Agent* const copy = source.GetScene()->CreateAgent(copyName, classSet, world.mTrans, world.mRot, false);
    if (!copy || !sourceAlive)
        return String();
    const WeakPtr<Agent> copyAlive(copy);

    PropertySet* const sourceScene = source.GetSceneProps().GetObject();
    PropertySet* const copyScene = copy->GetSceneProps().GetObject();
    if (sourceScene && copyScene) {
        copyScene->ImportKeys(*sourceScene, false, false, HandleBase());
        DCArray<Handle<PropertySet>> parents;
        sourceScene->GetParents(parents, false);
        for (const Handle<PropertySet>& parent : parents)
            if (parent != classSet && parent.GetObject() && !IsEmbedded(parent) &&
                !copyScene->IsMyParent(parent, true))
                copyScene->AddParent(parent);
    }
    if (Node* const parentNode = source.GetNode()->GetParent())
        copy->GetNode()->AttachTo(parentNode, true);

    if (withChildren) {
        // Listed first: each copy joins the source's node before it moves to the copy's.
        DCArray<WeakPtr<Agent>> attached;
        for (Node* child = source.GetNode()->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->GetAgent() && child->GetAgent() != &source)
                attached.PushBack(WeakPtr<Agent>(child->GetAgent()));
        for (const WeakPtr<Agent>& agent : attached) {
            // An attached agent deleted before its turn is no longer there to copy.
            if (!agent)
                continue;
            const String childCopyName = AgentDuplicateTree(*agent.get(), nullptr, true);
            if (childCopyName.empty() || !copyAlive)
                return String();
            if (Agent* const childCopy = Agent::FindAgent(Symbol(childCopyName)))
                childCopy->GetNode()->AttachTo(copy->GetNode(), true);
        }
    }
    return copyName;
}
