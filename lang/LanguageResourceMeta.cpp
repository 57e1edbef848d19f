// The type descriptions of the legacy language system: lines, their database and the line proxy.
#include "anim/values/AnimatedValueFamily.h"
#include "lang/DatabaseStream.h"
#include "lang/Font.h"
#include "lang/LangMetaTypes.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageResourceProxy.h"
#include "lang/LinePlayback.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaOpaqueTypes.h"
#include "object/MetaStream.h"
#include "script/LanguageResProxy.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// Linked at the head one after the other, so a walk from the head meets "Is Silent" first.
constexpr MetaValueEntry kLineFlagNames[] = {
    {"Synthesized", LanguageResource::eFlag_Synthesized},
    {"Lipsync ignore text", LanguageResource::eFlag_LipsyncIgnoreText},
    {"Hide Subtitles", LanguageResource::eFlag_HideSubtitles},
    {"Is Voiced", LanguageResource::eFlag_IsVoiced},
    {"Is Silent", LanguageResource::eFlag_IsSilent},
};

// A script object binds the line: counted, so the line's end can end the object too.
int LineScriptLock(void* obj, Desc*, Member*, void*) {
    // The destructor of LanguageResource hands this count to ScriptDeleteObjectOfValue, so it has
    // to cover the script objects that stand for the line.
    ++static_cast<LanguageResource*>(obj)->mScriptLocks.mCount;
    return eMetaOp_Succeed;
}
int LineScriptUnlock(void* obj, Desc*, Member*, void*) {
    // Unlocks must pair with locks: two bound objects make the count 2, and releasing one leaves
    // 1, so the line still counts as bound.
    --static_cast<LanguageResource*>(obj)->mScriptLocks.mCount;
    return eMetaOp_Succeed;
}

// Adapts the proxy's own Serialize to the operation signature: the untyped user data must be a
// MetaStream, and the bool result becomes an operation code.
int ProxySerialize(void* obj, Desc*, Member*, void* ud) {
    // Fails the operation before a null object or stream could be dereferenced.
    if (!obj || !ud)
        return eMetaOp_Fail;
    return static_cast<LanguageResourceProxy*>(obj)->Serialize(*static_cast<MetaStream*>(ud))
               ? eMetaOp_Succeed
               : eMetaOp_Fail;
}

} // namespace

template <> struct MetaTypeTable<LanguageResource> {
    static constexpr const char* kName = "class LanguageResource";
    static constexpr const char* kExtension = "langres";
    // The lock pair keeps mScriptLocks in step with the script objects; LanguageRes has no such
    // count and so lists only the playback operation.
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_PlayOnController, PlayLanguageResourceOnController},
        {eMetaOp_ScriptLock, LineScriptLock},
        {eMetaOp_ScriptUnlock, LineScriptUnlock}};
    // The order here is the serialisation order and matches the class. The script lock count and
    // the changed mark are left out because they belong to the running program. The flag names
    // label single bits, so a word of 20 (0x14) reads as "Hide Subtitles" (4) plus "Is Silent"
    // (16).
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&LanguageResource::mId>("mId"),
        MetaMember<&LanguageResource::mPrefix>("mPrefix"),
        MetaMember<&LanguageResource::mText>("mText"),
        MetaMember<&LanguageResource::mhAnimation>("mhAnimation"),
        MetaMember<&LanguageResource::mhVoiceData>("mhVoiceData"),
        MetaMember<&LanguageResource::mShared>("mShared"),
        MetaMember<&LanguageResource::mAllowSharing>("mAllowSharing"),
        MetaMember<&LanguageResource::mbNoAnim>("mbNoAnim"),
        MetaMember<&LanguageResource::mpLipsyncAnimation, Ptr<PtrBase>>("mpLipsyncAnimation"),
        MetaMember<&LanguageResource::mFlags>("mFlags").FlagValues(kLineFlagNames),
    };
};

template <> struct MetaTypeTable<LanguageDatabase> {
    static constexpr const char* kName = "class LanguageDatabase";
    static constexpr const char* kExtension = "langdb";
    // Same key check as for the newer database, here against the signed mId. No SetObjectInfo
    // operation is needed: legacy databases are reached through a handle, not through a
    // process-wide list that a replaced one would have to leave.
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SerializeLanguageDatabaseOf<LanguageDatabase, &LanguageResource::mId>}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&LanguageDatabase::mLanguageResources>("mLanguageResources")};
};

template <> struct MetaTypeTable<LanguageResourceProxy> {
    static constexpr const char* kName = "class LanguageResourceProxy";
    // Serialising goes through the proxy's own method, although mLangID is described below as a
    // member.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, ProxySerialize}};
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&LanguageResourceProxy::mLangID>("mLangID")};
};

// The getters stand after the tables because a MetaTypeTable specialisation must be declared
// before the first use that would instantiate it.
template <> MetaClassDescription* GetMetaClassDescription<LanguageResource>() {
    return MetaClassDescriptionFromTable<LanguageResource>();
}
template <> MetaClassDescription* GetMetaClassDescription<LanguageDatabase>() {
    return MetaClassDescriptionFromTable<LanguageDatabase>();
}
template <> MetaClassDescription* GetMetaClassDescription<LanguageResourceProxy>() {
    return MetaClassDescriptionFromTable<LanguageResourceProxy>();
}

// The calls are made for their effect, building the descriptions, and the returned pointers are
// dropped. A new resource type of the library needs its call here to be found by its extension
// from start-up.
void RegisterLangMetaClassDescriptions() {
    GetMetaClassDescription<LanguageResource>();
    GetMetaClassDescription<LanguageDatabase>();
    GetMetaClassDescription<LanguageResourceProxy>();
    GetMetaClassDescription<LanguageRes>();
    GetMetaClassDescription<LanguageDB>();
    GetMetaClassDescription<LanguageResProxy>();
    GetMetaClassDescription<Font>();
    // The text render objects' "Text Font" key holds one, and animations may switch it.
    GetMetaClassDescription<Handle<Font>>();
    // The animated forms of a font handle are registered separately from the description of the
    // handle itself.
    RegisterAnimatedValueDescriptions<Handle<Font>>();
}
