// The exchange node: its collections made on demand, its entries and their purge, its stored form with
// the collections after the members, and the exchange chore agent remap.
#include "dialog/DlgNodeExchange.h"

#include "chore/Chore.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgMetaFunctions.h"
#include "foundation/Set.h"
#include "game/logic/Note.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

// Implements a node whose entries refer by id to notes and lines that it owns in two separately
// allocated collections. Each collection is tied to a bit in mFlags: the GetOrCreate methods make
// the collection and set its bit, and the Release methods delete it, purge the entries that named
// it and clear the bit. Storing and reading rely on that pairing, because the bits travel with the
// members and tell which collections follow. A process-wide map for remapping chore agents is kept
// here as well.
constexpr MetaValueEntry kEntryTypes[] = {{"eLine", DlgNodeExchange::Entry::eLine},
                                          {"eNote", DlgNodeExchange::Entry::eNote}};

// Both directions: an empty collection goes first, then the members, then each collection whose bit
// the members carry (reading makes it).
int ExchangeSerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    auto& node = *static_cast<DlgNodeExchange*>(obj);
    MetaStream& s = *static_cast<MetaStream*>(ud);
    // Has to come before the members are written, since they carry both mFlags and the entries.
    // Released any later, the stream would announce a collection that is no longer there.
    node.ReleaseEmptyCollections();
    bool ok = DefaultMetaOperation_Serialize(obj, desc, member, ud) != eMetaOp_Fail && !s.HasError();
    // When storing, this returns the existing collection; when reading, the bit has just arrived
    // with the members and the call makes the collection to fill. With flags 0x2 the notes are
    // skipped and only lines follow. Notes must stay ahead of lines in both directions.
    if (ok && (node.mFlags.mFlags & kDlgExchangeFlag_Notes))
        ok = meta_container::Serialize(node.GetOrCreateNotes(), GetMetaClassDescription<NoteCollection>(), s);
    if (ok && (node.mFlags.mFlags & kDlgExchangeFlag_Lines))
        ok = meta_container::Serialize(node.GetOrCreateLines(), GetMetaClassDescription<DlgLineCollection>(),
                                       s);
    return ok && !s.HasError() ? eMetaOp_Succeed : eMetaOp_Fail;
}

// The default operation covers the members in the table, and the two collections are not among
// them, so they are visited here. The plain getters are used so that collecting never creates a
// collection. A null object counts as success with nothing to collect.
int ExchangeCollectTyped(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj)
        return eMetaOp_Succeed;
    DefaultMetaOperation_CollectTyped(obj, desc, member, ud);
    auto& node = *static_cast<DlgNodeExchange*>(obj);
    if (NoteCollection* const notes = node.GetNotes())
        RunMetaOperation(notes, GetMetaClassDescription<NoteCollection>(), nullptr, eMetaOp_CollectTyped, ud);
    if (DlgLineCollection* const lines = node.GetLines())
        RunMetaOperation(lines, GetMetaClassDescription<DlgLineCollection>(), nullptr, eMetaOp_CollectTyped,
                         ud);
    return eMetaOp_Succeed;
}

} // namespace

// Each collection is cloned because the destructor deletes both pointers; two nodes sharing one
// would delete it twice. An absent collection stays absent in the copy.
DlgNodeExchange::DlgNodeExchange(const DlgNodeExchange& other)
    : DlgNodeKind(other), mPriority(other.mPriority), mhChore(other.mhChore), mEntries(other.mEntries),
      mpNotes(other.mpNotes ? new NoteCollection(*other.mpNotes) : nullptr),
      mpLines(other.mpLines ? new DlgLineCollection(*other.mpLines) : nullptr) {}

DlgNodeExchange::~DlgNodeExchange() {
    delete mpNotes;
    delete mpLines;
}

// Adds to the set without clearing it. The answer counts lines, not new ids: two lines sharing one
// proxy id answer 2 but add a single id.
int DlgNodeExchange::CollectLangResIDs(Set<uint32_t>& ids) {
    if (!mpLines)
        return 0;
    for (const auto& [id, line] : mpLines->mLines)
        ids.insert(line.mLangResProxy.mID);
    return int(mpLines->mLines.size());
}

// Pointer and bit change together here, and only when the collection is absent, so a repeated call
// returns the same object.
NoteCollection* DlgNodeExchange::GetOrCreateNotes() {
    if (!mpNotes) {
        mpNotes = new NoteCollection;
        mFlags.mFlags |= kDlgExchangeFlag_Notes;
    }
    return mpNotes;
}

DlgLineCollection* DlgNodeExchange::GetOrCreateLines() {
    if (!mpLines) {
        mpLines = new DlgLineCollection;
        mFlags.mFlags |= kDlgExchangeFlag_Lines;
    }
    return mpLines;
}

void DlgNodeExchange::ReleaseNotes() {
    delete mpNotes;
    // Must be null before the purge: PurgeEntries then finds every note entry missing and removes
    // it, and it does not look into deleted memory.
    mpNotes = nullptr;
    PurgeEntries();
    mFlags.mFlags &= ~kDlgExchangeFlag_Notes;
}

void DlgNodeExchange::ReleaseLines() {
    delete mpLines;
    mpLines = nullptr;
    // The purge checks both types, so note entries whose note is missing go at this point too.
    PurgeEntries();
    mFlags.mFlags &= ~kDlgExchangeFlag_Lines;
}

void DlgNodeExchange::ReleaseEmptyCollections() {
    if (mpNotes && mpNotes->mNotes.empty())
        ReleaseNotes();
    if (mpLines && mpLines->mLines.empty())
        ReleaseLines();
}

// Appends to whatever the array already holds, while the answer counts only the ids added by this
// call.
int DlgNodeExchange::GetEntryIDsOfType(int32_t type, DCArray<int32_t>& out) const {
    int added = 0;
    for (const Entry& entry : mEntries)
        if (entry.mType == type) {
            out.PushBack(entry.mID);
            ++added;
        }
    return added;
}

// Even a failed lookup can change the node, by leaving it with an empty line collection and bit
// 0x2 set. ReleaseEmptyCollections takes that away again when the node is stored.
DlgLine* DlgNodeExchange::GetLine(int32_t id) {
    return GetOrCreateLines()->FindLine(id);
}

void DlgNodeExchange::PurgeEntries() {
    // The index moves on only when an entry stays, because a removal brings the next entry into
    // the same slot. With a missing note at 0 and a valid line at 1, the line is tested at 0 after
    // the removal.
    for (int i = 0; i < mEntries.GetSize();) {
        const Entry& entry = mEntries[i];
        const bool missing = (entry.mType == Entry::eNote && (!mpNotes || !mpNotes->Find(entry.mID))) ||
                             (entry.mType == Entry::eLine && (!mpLines || !mpLines->FindLine(entry.mID)));
        if (missing)
            mEntries.RemoveElement(i);
        else
            ++i;
    }
}

// The map is made on first use and handed out by reference, so changes made through it are seen by
// every later caller.
Map<String, String>& GetExchangeChoreAgentRemap() {
    static Map<String, String> sRemap;
    return sRemap;
}

void SetExchangeChoreAgentRemap(const Map<String, String>& remap) {
    Map<String, String>& own = GetExchangeChoreAgentRemap();
    if (&remap != &own)
        own = remap;
}

void ClearExchangeChoreAgentRemap() {
    GetExchangeChoreAgentRemap().clear();
}

template <> struct MetaTypeTable<DlgNodeExchange::Entry> {
    static constexpr const char* kName = "class DlgNodeExchange::Entry";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgNodeExchange::Entry::mID>("mID"),
        MetaMember<&DlgNodeExchange::Entry::mType>("mType").EnumValues(kEntryTypes),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeExchange::Entry>() {
    return MetaClassDescriptionFromTable<DlgNodeExchange::Entry>();
}

template <> struct MetaTypeTable<DlgNodeExchange> {
    static constexpr const char* kName = "class DlgNodeExchange";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<DlgNodeExchange, DlgObjIDOwner>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, ExchangeSerialize},
                                                         {eMetaOp_CollectTyped, ExchangeCollectTyped}};
    // The base row stands third, after the priority and the chore; the order of the rows is the
    // stream order. The collections have no row, as ExchangeSerialize handles them.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgNodeExchange::mPriority>("mPriority"),
        MetaMember<&DlgNodeExchange::mhChore>("mhChore"),
        MetaBaseClass<DlgNodeExchange, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeExchange::mEntries>("mEntries").With(eMemberFlag_Tagged),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeExchange>() {
    return MetaClassDescriptionFromTable<DlgNodeExchange>();
}
