// Chore: finding, adding and removing rows and resources, and the chore's length.
#include "chore/Chore.h"

#include <algorithm>

#include "foundation/Console.h"
#include "object/HandleObjectInfo.h"

// Clears the record that mhMadeFor refers to, so handles sharing it find null and not a destroyed
// chore. The comparison leaves the record alone if it has since been given another object.
// SetOwnHandle decides when mhMadeFor is set.
Chore::~Chore() {
    HandleObjectInfo* const record = mhMadeFor.GetHandleObjectInfo();
    if (record && record->mpObject == this)
        record->SetObject(nullptr);
}

// Out of line: the cache record's counted pointer needs the record's definition.
Chore::Chore() = default;

HandleObjectInfo* Chore::GetHandleObjectInfo() const {
    return mpHandleInfo.get();
}

void Chore::SetHandleObjectInfo(HandleObjectInfo* info) {
    mpHandleInfo = Ptr<HandleObjectInfo>(info);
}

// Keeps the handle in mhOwn in all cases, but in mhMadeFor, which the destructor acts on, just
// when the record already points at this chore.
void Chore::SetOwnHandle(const Handle<Chore>& handle) {
    mhOwn = handle;
    // Only a record outside the cache: the cache's records own their objects and end them themselves.
    const HandleObjectInfo* const record = handle.GetHandleObjectInfo();
    if (record && record->mpObject == this && !record->HasFlags(HandleObjectInfo::eObjInfo_InCache))
        mhMadeFor = handle;
}

// Adding an index twice leaves one entry. The index is not checked against the chore's resources.
void ChoreAgent::AddResource(int32_t index) {
    if (mResources.Find(index) < 0)
        mResources.PushBack(index);
}

// The first row with the name, letter case ignored, or -1.
int32_t Chore::FindAgent(const String& name) const {
    for (int32_t i = 0; i < mAgents.GetSize(); ++i)
        if (mAgents[i]->mAgentName.EqualsIgnoreCase(name))
            return i;
    return -1;
}

// Appends to names without emptying it first.
void Chore::GetAgentNames(DCArray<String>& names) const {
    for (int32_t i = 0; i < mAgents.GetSize(); ++i)
        names.PushBack(mAgents[i]->mAgentName);
}

// Does not look for an existing row of that name; callers that want unique names ask FindAgent
// first, as AddAgentsOf does.
int32_t Chore::AddAgent(const String& name) {
    Ptr<ChoreAgent> agent(new ChoreAgent());
    agent->mAgentName = name;
    mAgents.PushBack(agent);
    return mAgents.GetSize() - 1;
}

// An index out of range is ignored. Indices of later rows held elsewhere go stale after a removal.
void Chore::RemoveAgent(int32_t index) {
    if (index >= 0 && index < mAgents.GetSize())
        mAgents.RemoveElement(index);
}

namespace {
// One map shared by all chores, constructed on first use.
Map<String, String>& AgentRemap() {
    static Map<String, String> remap;
    return remap;
}
} // namespace

void Chore::SetAgentRemap(const Map<String, String>& remap) {
    // GetAgentRemap returns this very map, so a caller may pass it straight back; that is then a
    // no-op.
    if (&remap != &AgentRemap())
        AgentRemap() = remap;
}

const Map<String, String>& Chore::GetAgentRemap() {
    return AgentRemap();
}

// AddResource accepts repeated names, so one name can give several indices.
std::vector<int32_t> Chore::GetResourceIndices(const String& name) const {
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < mResources.GetSize(); ++i)
        if (mResources[i]->mResName.EqualsIgnoreCase(name))
            indices.push_back(i);
    return indices;
}

// Copies the names of agents this chore lacks, not their resources. Another extension, a chore
// that is not found, or this chore itself adds nothing.
void Chore::AddAgentsOf(const String& choreName) {
    if (!choreName.GetExtension().EqualsIgnoreCase(kExtension))
        return;
    const Handle<Chore> other(choreName);
    const Chore* const source = other.GetObject();
    if (!source || source == this)
        return;
    for (int32_t i = 0; i < source->GetNumAgents(); ++i)
        if (FindAgent(source->GetAgent(i)->mAgentName) < 0)
            AddAgent(source->GetAgent(i)->mAgentName);
}

int32_t Chore::AddResource(const String& name, uint32_t flags) {
    if (flags & eAddResourceAddAgents)
        AddAgentsOf(name);
    Ptr<ChoreResource> resource(new ChoreResource());
    resource->mResName = name;
    resource->EnsureControlValues();
    mResources.PushBack(resource);
    return mResources.GetSize() - 1;
}

// A positive length is taken as it is. Otherwise the latest resource end counts: ends at 2.5 and 4
// give 4, and no resources give 0. With kLengthKeepLarger, a current length of 6 stays, while 3
// becomes 4.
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

// Empties the rows and resources; the length and the chore's handles stay as they were.
void Chore::Clear() {
    mAgents.Clear();
    mResources.Clear();
}
