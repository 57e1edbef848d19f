// The language lookup map: its lookup rule (ranges of every set first, then single ids; only present Dlgs
// answer), its handle, the language lookup's hook and the descriptions.
#include "dialog/LanguageLookupMap.h"

#include "dialog/Dlg.h"
#include "foundation/Console.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

// Member-wise; a damaged file leaves no sets and says so once, unless the stream said why already.
int LookupMapSerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    MetaStream& s = *static_cast<MetaStream*>(ud);
    // Taken before the members are read, so that errors logged during the read can be told from
    // earlier ones.
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    // Both must hold: an error flagged on the stream fails the operation even if the default one
    // reported success.
    if (DefaultMetaOperation_Serialize(obj, desc, member, ud) != eMetaOp_Fail && !s.HasError())
        return eMetaOp_Succeed;
    // Only a failed read clears the sets, so lookups never use a half-read map; a failed write
    // leaves the map in memory as it was.
    if (s.IsRead()) {
        static_cast<LanguageLookupMap*>(obj)->mIDSets.Clear();
        if (ConsoleBase::Get().CountErrorsSince(mark) == 0)
            ConsoleLine(eConsoleError, kDlgChannel) << s.GetFileName() << " cannot be read: it is damaged";
    }
    return eMetaOp_Fail;
}

} // namespace

// Range ends are inclusive: 100 to 199 covers both 100 and 199. If one set has that range and an
// earlier set lists 150 singly, id 150 still goes to the range, unless its Dlg is not loaded; then
// the single id answers.
Handle<Dlg> LanguageLookupMap::FindDlg(uint32_t id) const {
    for (const DlgIDSet& set : mIDSets)
        if (set.mIDRange.min <= id && id <= set.mIDRange.max && set.mhDlg.IsLoaded())
            return set.mhDlg;
    for (const DlgIDSet& set : mIDSets)
        if (set.mAdditionalIDs.count(ULong32(id)) && set.mhDlg.IsLoaded())
            return set.mhDlg;
    return Handle<Dlg>();
}

Handle<LanguageLookupMap> LanguageLookupMap::GetHandle() {
    return Handle<LanguageLookupMap>(String(kResourceName));
}

// A missing map, or an id with no loaded Dlg, gives null. The result is a bare pointer that does
// not keep the Dlg loaded.
LanguageDB* FindMappedLanguageDatabase(uint32_t id) {
    const LanguageLookupMap* const map = LanguageLookupMap::GetHandle().GetObject();
    Dlg* const dlg = map ? map->FindDlg(id).GetObject() : nullptr;
    return dlg ? dlg->GetLangDB() : nullptr;
}

// Each table must be declared before the GetMetaClassDescription that uses it, since a
// specialization has to precede its first use.
template <> struct MetaTypeTable<LanguageLookupMap::DlgIDSet> {
    static constexpr const char* kName = "class LanguageLookupMap::DlgIDSet";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&LanguageLookupMap::DlgIDSet::mIDRange>("mIDRange"),
        MetaMember<&LanguageLookupMap::DlgIDSet::mAdditionalIDs>("mAdditionalIDs"),
        MetaMember<&LanguageLookupMap::DlgIDSet::mhDlg>("mhDlg"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<LanguageLookupMap::DlgIDSet>() {
    return MetaClassDescriptionFromTable<LanguageLookupMap::DlgIDSet>();
}

template <> struct MetaTypeTable<LanguageLookupMap> {
    static constexpr const char* kName = "class LanguageLookupMap";
    static constexpr const char* kExtension = LanguageLookupMap::kExtension;
    // Replaces serialization for the map only; the handler calls the default operation itself, and
    // DlgIDSet lists no operations of its own.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, LookupMapSerialize}};
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&LanguageLookupMap::mIDSets>("mIDSets")};
};
template <> MetaClassDescription* GetMetaClassDescription<LanguageLookupMap>() {
    return MetaClassDescriptionFromTable<LanguageLookupMap>();
}
