// The type descriptions of the newer language system: localisation info, a line's local data, lines
// and their database.
#include "lang/DatabaseStream.h"
#include "lang/LanguageDB.h"
#include "lang/LinePlayback.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"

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
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&LanguageRes::mID, ULong32>("mID"),
        MetaMember<&LanguageRes::mIDAlias, ULong32>("mIDAlias"),
        MetaMember<&LanguageRes::mFlags>("mFlags"),
        MetaMember<&LanguageRes::mhAnimation>("mhAnimation"),
        MetaMember<&LanguageRes::mhVoiceData>("mhVoiceData"),
        MetaMember<&LanguageRes::mLocalData>("mLocalData"),
    };
};

template <> struct MetaTypeTable<LanguageDB> {
    static constexpr const char* kName = "class LanguageDB";
    static constexpr const char* kExtension = "landb";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SerializeLanguageDatabaseOf<LanguageDB, &LanguageRes::mID>}};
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
