// The type descriptions of the ".amap" resource: "AgentMap", its entry "AgentMap::AgentMapEntry" and the
// map of entries keyed by agent name, with the map's serialise, state check and equivalence.
#include "foundation/Console.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "scene/AgentMap.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;
using Entry = AgentMap::AgentMapEntry;
using EntryMap = AgentMap::EntryMap;

constexpr const char* kChannel = "AgentMap";
// The least one stored agent takes without block words: the key's length, the name's, the actor's and
// the model count, four bytes each.
constexpr uint64_t kMinStoredAgentBytes = 16;

// One console error for a damaged file (none when a deeper reader, the class-table check say, already
// reported since `mark`), and the stream marked failed so that the load fails.
int Refuse(MetaStream& s, uint64_t mark, const char* what) {
    if (ConsoleBase::Get().CountErrorsSince(mark) == 0)
        ConsoleLine(eConsoleError, kChannel) << "agent map " << s.GetFileName() << ": " << what;
    s.SetError();
    return eMetaOp_Fail;
}

// What a stored agent read under a key does to the entry already there: the name and actor are
// replaced, the models join its own.
void MergeInto(EntryMap& target, EntryMap& read) {
    if (target.empty()) {
        target.swap(read);
        return;
    }
    for (auto& [key, entry] : read) {
        const auto found = target.find(key);
        if (found == target.end()) {
            target.emplace(key, std::move(entry));
            continue;
        }
        found->second.mzName = std::move(entry.mzName);
        found->second.mzActor = std::move(entry.mzActor);
        found->second.mazModels.merge(entry.mazModels);
    }
}

// The count as a signed 32-bit word, then each key and entry in key order. A read adds to what the map
// holds (see MergeInto), and only when every agent read well: a damaged stream leaves the map as it was.
// A count of 0 or below reads as no agents.
int EntryMapSerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    MetaStream& s = *static_cast<MetaStream*>(ud);
    EntryMap& map = *static_cast<EntryMap*>(obj);
    Desc* const keyType = GetMetaClassDescription<String>();
    Desc* const entryType = GetMetaClassDescription<Entry>();
    if (s.IsWrite()) {
        int32_t count = int32_t(map.size());
        s.Serialize(count);
        bool ok = true;
        for (auto& [key, entry] : map) {
            String written = key;
            ok = meta_container::Serialize(&written, keyType, s) && ok;
            ok = meta_container::Serialize(&entry, entryType, s) && ok;
        }
        return ok && !s.HasError() ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    int32_t count = 0;
    s.Serialize(count);
    if (s.HasError())
        return Refuse(s, mark, "it ends before its agent count");
    if (count <= 0)
        return eMetaOp_Succeed;
    if (uint64_t(count) * kMinStoredAgentBytes > s.GetRemaining())
        return Refuse(s, mark, "it counts more agents than its bytes hold");
    EntryMap read;
    try {
        for (int32_t i = 0; i < count; ++i) {
            String key;
            if (!meta_container::Serialize(&key, keyType, s) || s.HasError() ||
                !meta_container::Serialize(&read[key], entryType, s) || s.HasError())
                return Refuse(s, mark, "an agent ends early or is damaged");
        }
        MergeInto(map, read);
    } catch (const std::exception&) {
        return Refuse(s, mark, "no memory for its agents");
    }
    return eMetaOp_Succeed;
}

// Written member-wise by the default serialiser. A read goes into a fresh map first and joins the
// object's only when the whole object read well, the block around its agents included: a damaged file
// leaves the map as it was, with one console error.
int AgentMapSerialize(void* obj, Desc* desc, Member* member, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    MetaStream& s = *static_cast<MetaStream*>(ud);
    if (s.IsWrite())
        return DefaultMetaOperation_Serialize(obj, desc, member, ud);
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    try {
        AgentMap read;
        if (DefaultMetaOperation_Serialize(&read, desc, member, ud) == eMetaOp_Fail || s.HasError())
            return Refuse(s, mark, "it ends early or is damaged");
        MergeInto(static_cast<AgentMap*>(obj)->maAgents, read.maAgents);
    } catch (const std::exception&) {
        return Refuse(s, mark, "no memory for its agents");
    }
    return eMetaOp_Succeed;
}

// Entries compare field by field: each holds a model set of its own, so comparing their bytes would
// make two equal entries differ.
int EntryEquivalence(void* obj, Desc*, Member*, void* ud) {
    auto* const e = static_cast<MetaEquivalence*>(ud);
    if (!e)
        return eMetaOp_Fail;
    e->mbEqual =
        obj && e->mpOther && *static_cast<const Entry*>(obj) == *static_cast<const Entry*>(e->mpOther);
    return eMetaOp_Succeed;
}

// Two agent maps are equivalent when their maps are.
int AgentMapEquivalence(void* obj, Desc*, Member*, void* ud) {
    auto* const e = static_cast<MetaEquivalence*>(ud);
    if (!e)
        return eMetaOp_Fail;
    e->mbEqual = false;
    if (!obj || !e->mpOther)
        return eMetaOp_Succeed;
    MetaEquivalence maps{false, &static_cast<const AgentMap*>(e->mpOther)->maAgents};
    meta_container::EquivalenceMap<EntryMap>(&static_cast<AgentMap*>(obj)->maAgents, nullptr, nullptr, &maps);
    e->mbEqual = maps.mbEqual;
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<Entry> {
    static constexpr const char* kName = "class AgentMap::AgentMapEntry";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Equivalence, EntryEquivalence}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Entry::mzName>("mzName"),
        MetaMember<&Entry::mzActor>("mzActor"),
        MetaMember<&Entry::mazModels>("mazModels"),
    };
};

template <> struct MetaTypeTable<EntryMap> {
    // Given whole: building the map's description does not build the entry's.
    static constexpr const char* kName =
        "class Map<class String,class AgentMap::AgentMapEntry,struct std::less<class String> >";
    static constexpr uint32_t kFlags = eMetaFlag_Container;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, EntryMapSerialize},
        {eMetaOp_CheckState, meta_container::CheckStateMap<EntryMap>},
        {eMetaOp_Equivalence, meta_container::EquivalenceMap<EntryMap>},
    };
    static constexpr MetaMemberEntry kMembers[] = {meta_container::ContainerBase<EntryMap>()};
};

template <> struct MetaTypeTable<AgentMap> {
    static constexpr const char* kName = "class AgentMap";
    static constexpr const char* kExtension = AgentMap::kExtension;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, AgentMapSerialize},
        {eMetaOp_Equivalence, AgentMapEquivalence},
    };
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&AgentMap::maAgents>("maAgents")};
};

template <> MetaClassDescription* GetMetaClassDescription<AgentMap>() {
    return MetaClassDescriptionFromTable<AgentMap>();
}
template <> MetaClassDescription* GetMetaClassDescription<Entry>() {
    return MetaClassDescriptionFromTable<Entry>();
}
template <> MetaClassDescription* GetMetaClassDescription<EntryMap>() {
    return MetaClassDescriptionFromTable<EntryMap>();
}
