// The type descriptions of the chore library's resources: "class Chore" (extension "chore") and
// "class StyleGuide" (extension "style"), which the object cache loads by handle through their own files,
// their handles, StyleGuideRef's and the empty ActingOverridablePropOwner's; and the descriptions of what
// they hold (agent rows, resources and their blocks, palette classes and groups), which reflection reads.
#include "chore/ChoreMeta.h"

#include "anim/values/AnimatedValueFamily.h"
#include "chore/Chore.h"
#include "chore/StyleGuide.h"
#include "foundation/GlobalHeap.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// The operation a style-guide reference answers with success and nothing done.
constexpr int32_t kOperationNothing = 4;

// The stream arrives as the untyped user data. Neither pointer is tested, so a caller must pass
// both a chore and a stream; the bool of Chore::Serialize becomes the operation's result.
int ChoreSerialize(void* object, Desc*, Member*, void* ud) {
    return static_cast<Chore*>(object)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed
                                                                                 : eMetaOp_Fail;
}

int ChoreGetLength(void* object, Desc*, Member*, void* ud) {
    // Success is reported even when a pointer is null and no length was written, so a caller that
    // may pass a null chore must set its float beforehand. For a chore of length 2.5 the float
    // becomes 2.5.
    if (object && ud)
        *static_cast<float*>(ud) = static_cast<const Chore*>(object)->mLength;
    return eMetaOp_Succeed;
}

// The cache hands a loaded chore its record, which a playing instance locks.
int ChoreSetObjectInfo(void* object, Desc*, Member*, void* ud) {
    // Only a null chore is skipped. A null record is handed on as it is, so SetHandleObjectInfo
    // has to accept one.
    if (object)
        static_cast<Chore*>(object)->SetHandleObjectInfo(static_cast<HandleObjectInfo*>(ud));
    return eMetaOp_Succeed;
}

// Same contract as ChoreSerialize: the guide and the stream are both used untested, and a false
// from StyleGuide::Serialize is the only way this fails by itself.
int StyleGuideSerialize(void* object, Desc*, Member*, void* ud) {
    return static_cast<StyleGuide*>(object)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed
                                                                                      : eMetaOp_Fail;
}

// The members, then a reference read with a class index takes that class's id from its guide (loaded
// on demand); the index is cleared either way.
int StyleGuideRefSerialize(void* object, Desc* description, Member* member, void* ud) {
    // This has to come first: the guide handle and the class index used below are members that
    // this pass fills when reading.
    const int result = DefaultMetaOperation_Serialize(object, description, member, ud);
    StyleGuideRef& ref = *static_cast<StyleGuideRef*>(object);
    // A write leaves the index as it stands, and a failed read skips the lookup because the handle
    // and index may be only partly read. With kNoIndex there is nothing to look up, and the class
    // id stays as the stream gave it.
    if (result != eMetaOp_Fail && static_cast<MetaStream*>(ud)->IsRead() &&
        ref.mPaletteClassIndex != StyleGuideRef::kNoIndex) {
        // GetObject may give null when the guide cannot be had. The reference then keeps the class
        // id it was read with.
        if (const StyleGuide* const guide = ref.mhStyleGuide.GetObject())
            ref.FixUpIndex(*guide);
        // From here on the id alone names the class. An index left in place would be looked up
        // again by a later pass and could overwrite an id set in between.
        ref.mPaletteClassIndex = StyleGuideRef::kNoIndex;
    }
    // The result is that of the member pass alone: a guide that could not be found does not make
    // the read fail.
    return result;
}

// Touches none of its arguments, so it can be called with null for all four.
int Nothing(void*, Desc*, Member*, void*) {
    return eMetaOp_Succeed;
}

// A pointer to a row, resource, class or group holds nothing a stream can carry (their owner writes them):
// asked to, it refuses, so an array of them neither writes a bare count as if it held its rows nor reads a
// count as that many empty ones.
int RefuseStoredPointer(void*, Desc*, Member*, void* ud) {
    // The error goes on the stream as well as into the result, so code that checks only the stream
    // sees the refusal too. The user data must therefore be a stream, never null.
    static_cast<MetaStream*>(ud)->SetError();
    return eMetaOp_Fail;
}

// Resources that are made, loaded and deleted but never copied through their descriptions.
template <class T> struct UncopiedFunctions {
    using Made = MetaClassObjectFunctions<T>;
    // The entries are positional. The two null slots are the copying functions these types do not
    // offer; moving an entry would put a function in the wrong slot.
    static constexpr MetaObjectFunctionTable kTable{Made::New, Made::Delete,  Made::Construct,
                                                    nullptr,   Made::Destroy, nullptr};
};

} // namespace

// The tables stand above the GetMetaClassDescription definitions that use them because C++ wants
// an explicit specialization declared before the first use that would instantiate it. A new table
// belongs above its function in the same way.
template <> struct MetaTypeTable<Chore> {
    // A literal, not derived from the C++ type: renaming the class in code leaves this name as it
    // was, and anything that looks the type up by name depends on the string.
    static constexpr const char* kName = "class Chore";
    static constexpr const char* kExtension = Chore::kExtension;
    static constexpr const MetaObjectFunctionTable* kFunctions = &UncopiedFunctions<Chore>::kTable;
    // Each entry pairs an operation with a function of the common four-argument form. What the
    // last argument points to depends on the operation: a stream, a float to fill or the cache
    // record, and each function casts it without a check.
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, ChoreSerialize},
        {eMetaOp_GetLength, ChoreGetLength},
        {eMetaOp_SetObjectInfo, ChoreSetObjectInfo},
    };
    // The file is written by operation 20 (these members, then the rows and resources).
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Chore::mName>("mName"),
        MetaMember<&Chore::mVersion>("mVersion"),
        MetaMember<&Chore::mFlags>("mFlags"),
        MetaMember<&Chore::mLength>("mLength"),
        MetaMember<&Chore::mRenderDelay>("mRenderDelay"),
    };
};

template <> struct MetaTypeTable<StyleGuide> {
    static constexpr const char* kName = "class StyleGuide";
    static constexpr const char* kExtension = StyleGuide::kExtension;
    static constexpr const MetaObjectFunctionTable* kFunctions = &UncopiedFunctions<StyleGuide>::kTable;
    // Unlike a chore, a guide has no entry here for taking its cache record or for telling a
    // length.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, StyleGuideSerialize}};
    // The palette classes are left out of this list; StyleGuide::Serialize has to carry them.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&StyleGuide::mName>("mName"),
        MetaMember<&StyleGuide::mVersion>("mVersion"),
    };
};

template <> struct MetaTypeTable<StyleGuideRef> {
    static constexpr const char* kName = "class StyleGuideRef";
    // The serialize entry cannot be dropped in favour of the plain member pass: a reference stored
    // with a class index would then keep that index and never get the class id from its guide.
    static constexpr MetaOperationEntry kOperations[] = {{kOperationNothing, Nothing},
                                                         {eMetaOp_Serialize, StyleGuideRefSerialize}};
    // mhStyleGuide and mPaletteClassIndex must both stay in the list, since StyleGuideRefSerialize
    // counts on the member pass having read them before it looks up the class.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&StyleGuideRef::mhStyleGuide>("mhStyleGuide"),
        MetaMember<&StyleGuideRef::mPaletteClassUID>("mPaletteClassUID"),
        MetaMember<&StyleGuideRef::mPaletteClassGroupUID>("mPaletteClassGroupUID"),
        MetaMember<&StyleGuideRef::mOverridden>("mOverridden").With(eMemberFlag_Tagged),
        MetaMember<&StyleGuideRef::mPaletteClassIndex>("mPaletteClassIndex").With(eMemberFlag_Tagged),
        MetaMember<&StyleGuideRef::mPalettesUsed>("mPalettesUsed").With(eMemberFlag_Tagged),
    };
};

// Only a name is given: with no member list, a walk over the members finds nothing to visit.
template <> struct MetaTypeTable<ActingOverridablePropOwner> {
    static constexpr const char* kName = "class ActingOverridablePropOwner";
};

// Describes a part of a row, its mAttachment member. It has no extension because it is not a
// resource loaded by name.
template <> struct MetaTypeTable<ChoreAgent::Attachment> {
    static constexpr const char* kName = "struct ChoreAgent::Attachment";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&ChoreAgent::Attachment::mbDoAttach>("mbDoAttach"),
        MetaMember<&ChoreAgent::Attachment::mAttachTo>("mAttachTo"),
        MetaMember<&ChoreAgent::Attachment::mAttachToNode>("mAttachToNode"),
        MetaMember<&ChoreAgent::Attachment::mAttachPos>("mAttachPos"),
        MetaMember<&ChoreAgent::Attachment::mAttachQuat>("mAttachQuat"),
        MetaMember<&ChoreAgent::Attachment::mbAttachPreserveWorldPos>("mbAttachPreserveWorldPos"),
        MetaMember<&ChoreAgent::Attachment::mbLeaveAttachedWhenComplete>("mbLeaveAttachedWhenComplete"),
    };
};

// Rows, resources, classes and groups are written by their chore's or guide's operation 20, never as
// pointers.
template <> struct MetaTypeTable<ChoreAgent> {
    // The refusal to be streamed sits on Ptr<ChoreAgent> below, not here; this table has no
    // serialize entry of its own.
    static constexpr const char* kName = "class ChoreAgent";
    static constexpr const MetaObjectFunctionTable* kFunctions = &UncopiedFunctions<ChoreAgent>::kTable;
    // mResources holds its resources by pointer, and such pointers refuse to be streamed. This
    // list therefore lets reflection see a row, while the chore's own Serialize writes the
    // resources.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&ChoreAgent::mAgentName>("mAgentName"),
        MetaMember<&ChoreAgent::mResources>("mResources"),
        MetaMember<&ChoreAgent::mAttachment>("mAttachment"),
    };
};
template <> struct MetaTypeTable<Ptr<ChoreAgent>> {
    static constexpr const char* kName = "class Ptr<class ChoreAgent>";
    // The flag and the entry below work together: the flag declares the type as not serialized,
    // and the entry fails the stream if it is asked all the same.
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, RefuseStoredPointer}};
};

template <> struct MetaTypeTable<ChoreResource::Block> {
    static constexpr const char* kName = "struct ChoreResource::Block";
    // mEndTime is the value ChoreResource::GetEndTime takes the largest of, so it is an absolute
    // time on the same scale as the control animation's keys, not a duration.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&ChoreResource::Block::mStartTime>("mStartTime"),
        MetaMember<&ChoreResource::Block::mEndTime>("mEndTime"),
        MetaMember<&ChoreResource::Block::mbLoopingBlock>("mbLoopingBlock"),
        MetaMember<&ChoreResource::Block::mScale>("mScale"),
    };
};

template <> struct MetaTypeTable<ChoreResource> {
    static constexpr const char* kName = "class ChoreResource";
    // Copying is left out for a reason: a resource deletes its embedded object in its destructor
    // through a plain pointer, so a memberwise copy would have the same object deleted twice.
    static constexpr const MetaObjectFunctionTable* kFunctions = &UncopiedFunctions<ChoreResource>::kTable;
    // The embedded object and its type are not listed. Its type is chosen at run time, so no fixed
    // member entry could describe it, and a walk over the members does not show it.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&ChoreResource::mResName>("mResName"),
        MetaMember<&ChoreResource::mbEnabled>("mbEnabled"),
        MetaMember<&ChoreResource::mResLength>("mResLength"),
        MetaMember<&ChoreResource::mPriority>("mPriority"),
        MetaMember<&ChoreResource::mFlags>("mFlags"),
        MetaMember<&ChoreResource::mBlocks>("mBlocks"),
        MetaMember<&ChoreResource::mControlAnimation>("mControlAnimation"),
        MetaMember<&ChoreResource::mResourceProperties>("mResourceProperties"),
    };
};
template <> struct MetaTypeTable<Ptr<ChoreResource>> {
    static constexpr const char* kName = "class Ptr<class ChoreResource>";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
    // The function is the same for all four pointer types because it never looks at the object,
    // only at the stream.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, RefuseStoredPointer}};
};

template <> struct MetaTypeTable<ActingPaletteGroup> {
    static constexpr const char* kName = "class ActingPaletteGroup";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &UncopiedFunctions<ActingPaletteGroup>::kTable;
    // The base class has an entry of its own, since the members listed after it are only those the
    // group declares itself. Without it the data of UID::Owner would be invisible to a member
    // walk.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<ActingPaletteGroup, UID::Owner>("Baseclass_UID::Owner"),
        MetaMember<&ActingPaletteGroup::mName>("mName"),
        MetaMember<&ActingPaletteGroup::mIdle>("mIdle"),
        MetaMember<&ActingPaletteGroup::mMumbleMouthAnimation>("mMumbleMouthAnimation"),
    };
};
template <> struct MetaTypeTable<Ptr<ActingPaletteGroup>> {
    static constexpr const char* kName = "class Ptr<class ActingPaletteGroup>";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, RefuseStoredPointer}};
};

template <> struct MetaTypeTable<ActingPaletteClass> {
    static constexpr const char* kName = "class ActingPaletteClass";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &UncopiedFunctions<ActingPaletteClass>::kTable;
    // There are two bases, each a separate part of the object, so each needs its entry. The entry
    // names both the derived and the base type, which is what fixes where that part lies.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<ActingPaletteClass, UID::Owner>("Baseclass_UID::Owner"),
        MetaBaseClass<ActingPaletteClass, UID::Generator>("Baseclass_UID::Generator"),
        MetaMember<&ActingPaletteClass::mName>("mName"),
        MetaMember<&ActingPaletteClass::mAlternateNames>("mAlternateNames"),
        MetaMember<&ActingPaletteClass::mDefaultGroupID>("mDefaultGroupID"),
        MetaMember<&ActingPaletteClass::mGroups>("mGroups"),
    };
};
template <> struct MetaTypeTable<Ptr<ActingPaletteClass>> {
    static constexpr const char* kName = "class Ptr<class ActingPaletteClass>";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, RefuseStoredPointer}};
};

// Kept at namespace scope because the array is passed below as a template argument, which needs an
// object with static storage. A new enumerator needs a row here too; the compiler does not ask for
// it.
constexpr MetaValueEntry kExtentsModes[] = {
    {"eLangRes", Chore::EnumExtentsMode::eLangRes},
    {"eSpillout", Chore::EnumExtentsMode::eSpillout},
};
// The wrapper base builds the table's content from kExtentsModes; only the name is added here.
template <>
struct MetaTypeTable<Chore::EnumExtentsMode> : MetaEnumWrapperTable<Chore::EnumExtentsMode, kExtentsModes> {
    static constexpr const char* kName = "struct Chore::EnumExtentsMode";
};

template <> MetaClassDescription* GetMetaClassDescription<Chore>() {
    return MetaClassDescriptionFromTable<Chore>();
}
// RegisterChoreDescriptions does not name this type, so its description is made when something
// else asks for it.
template <> MetaClassDescription* GetMetaClassDescription<Chore::EnumExtentsMode>() {
    return MetaClassDescriptionFromTable<Chore::EnumExtentsMode>();
}
template <> MetaClassDescription* GetMetaClassDescription<StyleGuide>() {
    return MetaClassDescriptionFromTable<StyleGuide>();
}
template <> MetaClassDescription* GetMetaClassDescription<StyleGuideRef>() {
    return MetaClassDescriptionFromTable<StyleGuideRef>();
}
template <> MetaClassDescription* GetMetaClassDescription<ActingOverridablePropOwner>() {
    return MetaClassDescriptionFromTable<ActingOverridablePropOwner>();
}

template <> MetaClassDescription* GetMetaClassDescription<ChoreAgent>() {
    return MetaClassDescriptionFromTable<ChoreAgent>();
}
template <> MetaClassDescription* GetMetaClassDescription<ChoreAgent::Attachment>() {
    return MetaClassDescriptionFromTable<ChoreAgent::Attachment>();
}
// RegisterChoreDescriptions does not name the pointer types themselves, only arrays of them or the
// classes that hold them.
template <> MetaClassDescription* GetMetaClassDescription<Ptr<ChoreAgent>>() {
    return MetaClassDescriptionFromTable<Ptr<ChoreAgent>>();
}
template <> MetaClassDescription* GetMetaClassDescription<ChoreResource>() {
    return MetaClassDescriptionFromTable<ChoreResource>();
}
template <> MetaClassDescription* GetMetaClassDescription<ChoreResource::Block>() {
    return MetaClassDescriptionFromTable<ChoreResource::Block>();
}
template <> MetaClassDescription* GetMetaClassDescription<Ptr<ChoreResource>>() {
    return MetaClassDescriptionFromTable<Ptr<ChoreResource>>();
}
template <> MetaClassDescription* GetMetaClassDescription<ActingPaletteClass>() {
    return MetaClassDescriptionFromTable<ActingPaletteClass>();
}
template <> MetaClassDescription* GetMetaClassDescription<ActingPaletteGroup>() {
    return MetaClassDescriptionFromTable<ActingPaletteGroup>();
}
template <> MetaClassDescription* GetMetaClassDescription<Ptr<ActingPaletteClass>>() {
    return MetaClassDescriptionFromTable<Ptr<ActingPaletteClass>>();
}
template <> MetaClassDescription* GetMetaClassDescription<Ptr<ActingPaletteGroup>>() {
    return MetaClassDescriptionFromTable<Ptr<ActingPaletteGroup>>();
}

// The returned descriptions are ignored: each call is made for its effect of building one. A type
// added to this file needs a call here if it must be known before other code asks for it.
void RegisterChoreDescriptions() {
    GetMetaClassDescription<Chore>();
    // No table for the handle stands in this file: its description comes from the handle template,
    // as those of the arrays below come from the container template.
    GetMetaClassDescription<Handle<Chore>>();
    // Animations may key which chore plays; no constant of one exists.
    RegisterKeyframedValueDescriptions<Handle<Chore>>();
    GetMetaClassDescription<StyleGuide>();
    GetMetaClassDescription<Handle<StyleGuide>>();
    GetMetaClassDescription<StyleGuideRef>();
    GetMetaClassDescription<ActingOverridablePropOwner>();
    GetMetaClassDescription<ChoreAgent>();
    GetMetaClassDescription<DCArray<Ptr<ChoreAgent>>>();
    GetMetaClassDescription<ChoreResource>();
    GetMetaClassDescription<DCArray<Ptr<ChoreResource>>>();
    GetMetaClassDescription<ActingPaletteClass>();
    GetMetaClassDescription<DCArray<Ptr<ActingPaletteClass>>>();
    GetMetaClassDescription<ActingPaletteGroup>();
}
