// The type descriptions of the ".ptable" resource: the table with its serialise, set-name and
// dependent-resource operations, and its entry.
#include <utility>

#include "anim/behave/PhonemeTable.h"
#include "foundation/Console.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;
using Entry = PhonemeTable::PhonemeEntry;

constexpr const char* kChannel = "LipSync";

// Reading goes into a table of its own with no entries, which replaces the object only once the whole
// body is read: the loaded table holds exactly the file's phonemes, and a damaged file changes nothing.
int ReadPhonemeTable(PhonemeTable& table, Desc* desc, Member* member, MetaStream& stream) {
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    PhonemeTable read;
    read.mAnimations.clear();
    const int result = DefaultMetaOperation_Serialize(&read, desc, member, &stream);
    if (result == eMetaOp_Fail || stream.HasError()) {
        stream.SetError();
        if (ConsoleBase::Get().CountErrorsSince(mark) == 0)
            ConsoleLine(eConsoleError, kChannel) << "could not read the phoneme table "
                                                 << stream.GetFileName() << ": it ends early or is damaged";
        return eMetaOp_Fail;
    }
    table = std::move(read);
    return eMetaOp_Succeed;
}

int PhonemeTableSerialize(void* obj, Desc* desc, Member* member, void* userData) {
    if (!obj || !userData)
        return eMetaOp_Fail;
    PhonemeTable& table = *static_cast<PhonemeTable*>(obj);
    MetaStream& stream = *static_cast<MetaStream*>(userData);
    if (stream.IsRead())
        return ReadPhonemeTable(table, desc, member, stream);
    return DefaultMetaOperation_Serialize(&table, desc, member, &stream) == eMetaOp_Fail ? eMetaOp_Fail
                                                                                         : eMetaOp_Succeed;
}

int PhonemeTableSetObjectName(void* obj, Desc*, Member*, void* userData) {
    if (obj && userData)
        static_cast<PhonemeTable*>(obj)->mName = *static_cast<const String*>(userData);
    return eMetaOp_Succeed;
}

// Loading the dependents and visiting the handles: what loads is loaded, and the answer is success
// whatever an entry met, so a table with a missing animation still serves the others.
int PhonemeTableLoadEntryAnimations(void* obj, Desc*, Member*, void*) {
    if (obj)
        static_cast<const PhonemeTable*>(obj)->LoadEntryAnimations();
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<Entry> {
    static constexpr const char* kName = "struct PhonemeTable::PhonemeEntry";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Entry::mAnimation>("mAnimation"),
        MetaMember<&Entry::mRelativePriority>("mRelativePriority"),
    };
};

template <> struct MetaTypeTable<PhonemeTable> {
    static constexpr const char* kName = "class PhonemeTable";
    static constexpr const char* kExtension = PhonemeTable::kExtension;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, PhonemeTableSerialize},
        {eMetaOp_SetObjectName, PhonemeTableSetObjectName},
        {eMetaOp_LoadDependentResources, PhonemeTableLoadEntryAnimations},
        {eMetaOp_VisitHandles, PhonemeTableLoadEntryAnimations},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&PhonemeTable::mName>("mName").With(eMemberFlag_Tagged),
        MetaMember<&PhonemeTable::mAnimations>("mAnimations"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<Entry>() {
    return MetaClassDescriptionFromTable<Entry>();
}
template <> MetaClassDescription* GetMetaClassDescription<PhonemeTable>() {
    return MetaClassDescriptionFromTable<PhonemeTable>();
}
