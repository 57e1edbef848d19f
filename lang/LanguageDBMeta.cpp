// The type descriptions of the newer language system: localisation info, a line's local data, lines
// and their database.
#include "lang/DatabaseStream.h"
#include "lang/LanguageDB.h"
#include "lang/LinePlayback.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"

// Describes the newer language system's types to the object system through constant tables: a type
// name, the described members and, where a type has them, a file extension and operations. The
// getters at the end turn these tables into the descriptions other code asks for. The types nest:
// a database maps ids to lines, a line holds an array of local texts, and a local text carries its
// language flags. The database adds operations for serialising and for keeping the lookup list
// right after a reload.
template <> struct MetaTypeTable<LocalizeInfo> {
    static constexpr const char* kName = "struct LocalizeInfo";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&LocalizeInfo::mFlags>("mFlags")};
};

template <> struct MetaTypeTable<LanguageResLocal> {
    static constexpr const char* kName = "struct LanguageResLocal";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&LanguageResLocal::mPrefix>("mPrefix"),
        MetaMember<&LanguageResLocal::mText>("mText"),
        MetaMember<&LanguageResLocal::mLocalInfo>("mLocalInfo"),
    };
};

template <> struct MetaTypeTable<LanguageRes> {
    static constexpr const char* kName = "class LanguageRes";
    static constexpr const char* kExtension = "lang";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_PlayOnController, PlayLanguageResOnController}};
    // The ids are uint32_t in the class; the explicit ULong32 has them described as unsigned long
    // instead of by the field's own type.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&LanguageRes::mID, ULong32>("mID"),
        MetaMember<&LanguageRes::mIDAlias, ULong32>("mIDAlias"),
        MetaMember<&LanguageRes::mFlags>("mFlags"),
        MetaMember<&LanguageRes::mhAnimation>("mhAnimation"),
        MetaMember<&LanguageRes::mhVoiceData>("mhVoiceData"),
        MetaMember<&LanguageRes::mLocalData>("mLocalData"),
    };
};

namespace {
// A database read again into a record that stays locked takes over from the one the lookups found: that
// one, kept alive for whoever holds its lines by address, leaves the lookup list.
int LanguageDBSetObjectInfo(void*, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    // Lookups search the list oldest first, so a retired database left in it would answer before
    // its replacement. Unlinking one that has already left does nothing, so meeting the same
    // retired object again is harmless.
    if (const auto* const record = static_cast<const HandleObjectInfo*>(ud))
        for (int i = 0; i < record->GetRetiredCount(); ++i)
            static_cast<LanguageDB*>(record->GetRetiredObject(i))->Unlink();
    return eMetaOp_Succeed;
}
} // namespace

template <> struct MetaTypeTable<LanguageDB> {
    static constexpr const char* kName = "class LanguageDB";
    static constexpr const char* kExtension = "landb";
    // The serialiser gets LanguageRes::mID to compare with the map key: a line stored under 7
    // whose mID is 8 is refused.
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SerializeLanguageDatabaseOf<LanguageDB, &LanguageRes::mID>},
        {eMetaOp_SetObjectInfo, LanguageDBSetObjectInfo}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&LanguageDB::mFlags>("mFlags"),
        MetaMember<&LanguageDB::mLanguageResources>("mLanguageResources"),
        MetaMember<&LanguageDB::mIDRanges>("mIDRanges"),
        MetaMember<&LanguageDB::mRegistry>("mRegistry"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<LocalizeInfo>() {
    return MetaClassDescriptionFromTable<LocalizeInfo>();
}
template <> MetaClassDescription* GetMetaClassDescription<LanguageResLocal>() {
    return MetaClassDescriptionFromTable<LanguageResLocal>();
}
template <> MetaClassDescription* GetMetaClassDescription<LanguageRes>() {
    return MetaClassDescriptionFromTable<LanguageRes>();
}
template <> MetaClassDescription* GetMetaClassDescription<LanguageDB>() {
    return MetaClassDescriptionFromTable<LanguageDB>();
}
