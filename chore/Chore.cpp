// Chore: finding, adding and removing rows and resources, and the chore's length.
#include "chore/Chore.h"

#include <algorithm>

#include "foundation/Console.h"

void ChoreAgent::AddResource(int32_t index) {
    if (mResources.Find(index) < 0)
        mResources.PushBack(index);
}

ChoreAgent* Chore::FindAgent(const String& name) const {
    for (int32_t i = 0; i < mAgents.GetSize(); ++i)
        if (mAgents[i]->mAgentName.EqualsIgnoreCase(name))
            return mAgents[i].get();
    return nullptr;
}

std::vector<String> Chore::GetAgentNames() const {
    std::vector<String> names;
    for (int32_t i = 0; i < mAgents.GetSize(); ++i)
        names.push_back(mAgents[i]->mAgentName);
    return names;
}

ChoreAgent* Chore::AddAgent(const String& name) {
    if (ChoreAgent* const present = FindAgent(name))
        return present;
    Ptr<ChoreAgent> agent(new ChoreAgent());
    agent->mAgentName = name;
    mAgents.PushBack(agent);
    return agent.get();
}

bool Chore::RemoveAgent(const String& name) {
    for (int32_t i = 0; i < mAgents.GetSize(); ++i)
        if (mAgents[i]->mAgentName.EqualsIgnoreCase(name)) {
            mAgents.RemoveElement(i);
            return true;
        }
    return false;
}

void Chore::SetAgentRemap(const std::vector<String>& from, const std::vector<String>& to) {
    const size_t pairs = std::min(from.size(), to.size());
    for (size_t i = 0; i < pairs; ++i)
        if (ChoreAgent* const agent = FindAgent(from[i]))
            agent->mAgentName = to[i];
}

std::vector<int32_t> Chore::GetResourceIndices(const String& name) const {
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < mResources.GetSize(); ++i)
        if (mResources[i]->mResName.EqualsIgnoreCase(name))
            indices.push_back(i);
    return indices;
}

void Chore::AddAgentsOf(const String& choreName) {
    if (!choreName.GetExtension().EqualsIgnoreCase(kExtension))
        return;
    const Handle<Chore> other(choreName);
    const Chore* const source = other.GetObject();
    if (!source || source == this)
        return;
    for (int32_t i = 0; i < source->GetNumAgents(); ++i)
        AddAgent(source->GetAgent(i)->mAgentName);
}

ChoreResource* Chore::AddResource(const String& name, uint32_t flags) {
    if (flags & eAddResourceAddAgents)
        AddAgentsOf(name);
    const std::vector<int32_t> present = GetResourceIndices(name);
    if (!present.empty())
        return GetResource(present.front());
    Ptr<ChoreResource> resource(new ChoreResource());
    resource->mResName = name;
    resource->EnsureControlValues();
    mResources.PushBack(resource);
    return resource.get();
}

void Chore::SetLength(float length) {
    if (length > 0.0f) {
        mLength = length;
        return;
    }
    float computed = 0.0f;
    for (int32_t i = 0; i < mResources.GetSize(); ++i)
        computed = std::max(computed, mResources[i]->GetEndTime());
    if (length == kLengthKeepLarger && mLength > computed)
        return;
    mLength = computed;
}

void Chore::Clear() {
    mAgents.Clear();
    mResources.Clear();
}
