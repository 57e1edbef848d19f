// The agent map's lookups and edits, its checksum, and the game's map named by the preferences.
#include "scene/AgentMap.h"

#include <algorithm>

#include "app/GameEngine.h"
#include "foundation/CRC32.h"
#include "object/HandleObjectInfo.h"
#include "object/PropertySet.h"

namespace {

// Set by the first call that named the game's map: that call loads it, later ones leave it to the handle.
bool gbGameAgentMapLoaded = false;

bool SameIgnoringCase(const String& a, const String& b) {
    return a.EqualsIgnoreCase(b.View());
}

} // namespace

// The four-iterator form of std::equal also compares lengths, so a model set that is only the
// start of the other one is not equal. Case counts here, unlike in the reverse lookups.
bool AgentMap::AgentMapEntry::operator==(const AgentMapEntry& other) const {
    return mzName == other.mzName && mzActor == other.mzActor &&
           std::equal(mazModels.begin(), mazModels.end(), other.mazModels.begin(), other.mazModels.end());
}

Handle<AgentMap> AgentMap::GetGameAgentMap() {
    Handle<AgentMap> map;
    const Handle<PropertySet>* const prefsHandle = GameEngine::GetPrefsHandle();
    PropertySet* const prefs = prefsHandle ? prefsHandle->GetObject() : nullptr;
    String name;
    // Returning before the flag is touched leaves the immediate load to a later call that does
    // find a name.
    if (!prefs || !prefs->GetKeyValue(Symbol(kPrefsKey), name))
        return map;
    map.SetObjectByName(name, GetMetaClassDescription<AgentMap>());
    if (!gbGameAgentMapLoaded) {
        HandleObjectInfo* const info = map.GetHandleObjectInfo();
        if (info && info->HasFlags(HandleObjectInfo::kLoadOnDemandFlags))
            info->EnsureLoaded(String());
        // Set even when there was nothing to load, so the immediate load is tried once per
        // process.
        gbGameAgentMapLoaded = true;
    }
    return map;
}

String AgentMap::AgentToActor(const String& agent) const {
    const auto found = maAgents.find(agent);
    return found == maAgents.end() ? String() : found->second.mzActor;
}

String AgentMap::ActorToAgent(const String& actor) const {
    // The map is keyed by agent, so finding one by actor takes a walk over the entries.
    for (const auto& [key, entry] : maAgents)
        if (SameIgnoringCase(entry.mzActor, actor))
            return entry.mzName;
    return String();
}

// With Ann {m1}, Bob {m2} and Cy {m1}, asking for m1 gives "Ann"; passing "Ann" back skips Bob and
// gives "Cy"; passing "Cy" gives an empty string.
String AgentMap::ModelToAgents(const String& model, const String* previousAgent) const {
    auto candidate = maAgents.begin();
    if (previousAgent) {
        // Matches mzName rather than the key, because mzName is what the previous call returned.
        candidate = std::find_if(maAgents.begin(), maAgents.end(), [previousAgent](const auto& pair) {
            return SameIgnoringCase(pair.second.mzName, *previousAgent);
        });
        if (candidate == maAgents.end())
            return String();
        // Without this step the search would return the previous agent again and a caller's walk
        // would not end.
        ++candidate;
    }
    for (; candidate != maAgents.end(); ++candidate)
        for (const String& m : candidate->second.mazModels)
            if (SameIgnoringCase(m, model))
                return candidate->second.mzName;
    return String();
}

String AgentMap::AgentToModels(const String& agent, const String* previousModel) const {
    const auto found = maAgents.find(agent);
    if (found == maAgents.end())
        return String();
    const Set<String>& models = found->second.mazModels;
    auto next = models.begin();
    if (previousModel) {
        next = std::find_if(models.begin(), models.end(),
                            [previousModel](const String& m) { return SameIgnoringCase(m, *previousModel); });
        // An unknown previous model ends the walk instead of starting it over.
        if (next == models.end())
            return String();
        ++next;
    }
    return next == models.end() ? String() : *next;
}

// Adds to what the set already holds, so names from several sources can be gathered in one set.
void AgentMap::CollectAgentNames(Set<String>& names) const {
    for (const auto& pair : maAgents)
        names.insert(pair.first);
}

void AgentMap::SetActor(const String& actor, const String& agent) {
    const auto found = maAgents.find(agent);
    if (found != maAgents.end()) {
        found->second.mzActor = actor;
        return;
    }
    AgentMapEntry& entry = maAgents[agent];
    // operator[] fills in only the key; the name must be set too, since the reverse lookups and
    // the text form read mzName.
    entry.mzName = agent;
    entry.mzActor = actor;
}

void AgentMap::AddModel(const String& model, const String& agent) {
    const auto found = maAgents.find(agent);
    if (found != maAgents.end()) {
        // A set insert: adding a model the agent already has changes nothing.
        found->second.mazModels.insert(model);
        return;
    }
    AgentMapEntry& entry = maAgents[agent];
    entry.mzName = agent;
    entry.mazModels.insert(model);
}

uint32_t AgentMap::ComputeCrc() const {
    uint32_t crc = 0;
    for (const auto& [key, entry] : maAgents) {
        // Each call continues from the previous value, and the map and model sets iterate in
        // sorted order, so the order in which entries were added does not affect the result.
        crc = CRC32(crc, entry.mzName.data(), entry.mzName.size());
        crc = CRC32(crc, entry.mzActor.data(), entry.mzActor.size());
        for (const String& model : entry.mazModels)
            crc = CRC32(crc, model.data(), model.size());
    }
    return crc;
}
