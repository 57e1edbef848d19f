// The linear node kinds: the script node's blocking default, the text node's language reference and the
// descriptions of the twelve kinds.
#include "dialog/DlgLinearNodes.h"

#include "chore/Chore.h"
#include "dialog/Dlg.h"
#include "dialog/DlgMetaFunctions.h"
#include "foundation/Set.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

// Constant-initialised, so a script node built during static initialisation of another source file
// already reads false. It is a plain bool without a lock.
bool sScriptBlockingDefault = false;

// Ties the option names to the values 1 and 2. The idle node's time and style options both use
// this one table, so a change here reaches both.
constexpr MetaValueEntry kOverrideOptions[] = {{"eUseDefaults", eDlgUseDefaults},
                                               {"eOverride", eDlgOverride}};
constexpr MetaValueEntry kJumpTargetClasses[] = {{"eToName", DlgNodeJump::eToName},
                                                 {"eToParent", DlgNodeJump::eToParent}};
constexpr MetaValueEntry kJumpBehaviors[] = {{"eJumpAndExecute", DlgNodeJump::eJumpAndExecute},
                                             {"eJumpExecuteAndReturn", DlgNodeJump::eJumpExecuteAndReturn},
                                             {"eReturn", DlgNodeJump::eReturn}};
// The third name is "eReturn" although the enumerator is eVisibilityReturn: both enums are
// unscoped in DlgNodeJump, where JumpBehavior already takes eReturn. The strings need not differ,
// since each member is given its own table.
constexpr MetaValueEntry kVisibilityBehaviors[] = {{"eIgnoreVisibility", DlgNodeJump::eIgnoreVisibility},
                                                   {"eObeyVisibility", DlgNodeJump::eObeyVisibility},
                                                   {"eReturn", DlgNodeJump::eVisibilityReturn}};

// Every kind below takes its function table from this alias, so the second template argument is
// the same for all and is changed in one place.
template <class Kind> using Functions = DlgConcreteFunctions<Kind, DlgObjIDOwner>;

} // namespace

// The value stays until the next call. A caller that wants it for a few nodes only has to read
// GetBlockingDefault() first and set the old value back afterwards.
void DlgNodeScript::SetBlockingDefault(bool blocking) {
    sScriptBlockingDefault = blocking;
}

// Read by the default constructor of DlgNodeScript but not by its copy constructor: a copy keeps
// the mbBlocking of its source, whatever the default is by then.
bool DlgNodeScript::GetBlockingDefault() {
    return sScriptBlockingDefault;
}

int DlgNodeText::CollectLangResIDs(Set<uint32_t>& ids) {
    // The id goes in untested, and the answer counts the reference, not the insertion: two text
    // nodes that both hold id 42 leave one entry in the set but answer 1 each.
    ids.insert(mLangResProxy.mID);
    return 1;
}

// The leading :: is needed, since inside the class the plain name finds this member function and
// hides the global template. The description has to be that of DlgNodeWait because GetObject()
// hands out the whole node; a base's description would not match that pointer.
MetaClassDescription* DlgNodeWait::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeWait>();
}

// The table has to stand before the getter below, which uses it through
// MetaClassDescriptionFromTable: a specialisation may not follow the first use that would
// instantiate it. Each kind in this file keeps that order.
template <> struct MetaTypeTable<DlgNodeCancelChoices> {
    static constexpr const char* kName = "class DlgNodeCancelChoices";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeCancelChoices>::kTable;
    // The order of the entries is the stream order, so moving one changes the data format and not
    // just the look of the table.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeCancelChoices, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeCancelChoices::mCancelGroup>("mCancelGroup"),
    };
};
// The header declares this specialisation, so callers elsewhere link to this definition rather
// than instantiate the general template.
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeCancelChoices>() {
    return MetaClassDescriptionFromTable<DlgNodeCancelChoices>();
}

template <> struct MetaTypeTable<DlgNodeChore> {
    static constexpr const char* kName = "class DlgNodeChore";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeChore>::kTable;
    // The only kind here with an operation of its own: serialising goes through
    // DlgMemberwiseSerialize, while the other kinds name no operation.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, DlgMemberwiseSerialize}};
    // The base comes last here, unlike in the other kinds and unlike its place in the C++ object.
    // Moving it to the front for uniformity would change the stream order.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgNodeChore::mChore>("mChore"),
        MetaMember<&DlgNodeChore::mPriority>("mPriority"),
        MetaMember<&DlgNodeChore::mLooping>("mLooping"),
        MetaBaseClass<DlgNodeChore, DlgNode>("Baseclass_DlgNode"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeChore>() {
    return MetaClassDescriptionFromTable<DlgNodeChore>();
}

template <> struct MetaTypeTable<DlgNodeExit> {
    static constexpr const char* kName = "class DlgNodeExit";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeExit>::kTable;
    // The kind adds no data, but the entry is still needed: without it the DlgNode part would be
    // missing from the description.
    static constexpr MetaMemberEntry kMembers[] = {MetaBaseClass<DlgNodeExit, DlgNode>("Baseclass_DlgNode")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeExit>() {
    return MetaClassDescriptionFromTable<DlgNodeExit>();
}

template <> struct MetaTypeTable<DlgNodeIdle> {
    static constexpr const char* kName = "class DlgNodeIdle";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeIdle>::kTable;
    // The options are plain int32_t fields, so EnumValues is what links them to their names. Both
    // override values are described whatever the options say: a new node has options 1 and 1 and
    // still carries 0.25 and 4. The tagged flag belongs to the single entry and has to move with
    // it.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeIdle, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeIdle::mhIdle>("mhIdle"),
        MetaMember<&DlgNodeIdle::mOverrideOptionTime>("mOverrideOptionTime").EnumValues(kOverrideOptions),
        MetaMember<&DlgNodeIdle::mOverrideOptionStyle>("mOverrideOptionStyle").EnumValues(kOverrideOptions),
        MetaMember<&DlgNodeIdle::mTransitionTimeOverride>("mTransitionTimeOverride"),
        MetaMember<&DlgNodeIdle::mTransitionStyleOverride>("mTransitionStyleOverride")
            .With(eMemberFlag_Tagged),
        MetaMember<&DlgNodeIdle::mIdleSlot>("mIdleSlot").With(eMemberFlag_Tagged),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeIdle>() {
    return MetaClassDescriptionFromTable<DlgNodeIdle>();
}

template <> struct MetaTypeTable<DlgNodeJump> {
    static constexpr const char* kName = "class DlgNodeJump";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeJump>::kTable;
    // Link, name and dialog handle are all described, whichever of them the target class makes use
    // of. Three of the int32_t members are choices with value names, each with its own table;
    // mChoiceTransparency is a bare number, the one GetChoiceTransparency() answers.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeJump, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeJump::mJumpToLink>("mJumpToLink").With(eMemberFlag_Tagged),
        MetaMember<&DlgNodeJump::mJumpToName>("mJumpToName"),
        MetaMember<&DlgNodeJump::mJumpTargetClass>("mJumpTargetClass").EnumValues(kJumpTargetClasses),
        MetaMember<&DlgNodeJump::mJumpBehavior>("mJumpBehavior").EnumValues(kJumpBehaviors),
        MetaMember<&DlgNodeJump::mChoiceTransparency>("mChoiceTransparency"),
        MetaMember<&DlgNodeJump::mVisibilityBehavior>("mVisibilityBehavior").EnumValues(kVisibilityBehaviors),
        MetaMember<&DlgNodeJump::mhJumpToDlg>("mhJumpToDlg"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeJump>() {
    return MetaClassDescriptionFromTable<DlgNodeJump>();
}

template <> struct MetaTypeTable<DlgNodeLogic> {
    static constexpr const char* kName = "class DlgNodeLogic";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeLogic>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeLogic, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeLogic::mRule>("mRule"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeLogic>() {
    return MetaClassDescriptionFromTable<DlgNodeLogic>();
}

template <> struct MetaTypeTable<DlgNodeNotes> {
    static constexpr const char* kName = "class DlgNodeNotes";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeNotes>::kTable;
    // The note is an ordinary described member, so it is part of the node's data like the members
    // of the other kinds.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeNotes, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeNotes::mNoteText>("mNoteText"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeNotes>() {
    return MetaClassDescriptionFromTable<DlgNodeNotes>();
}

template <> struct MetaTypeTable<DlgNodeScript> {
    static constexpr const char* kName = "class DlgNodeScript";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeScript>::kTable;
    // mbBlocking is described per node, while the process-wide default is in no table. A node made
    // while the default was true therefore carries true in its own data, also into a process whose
    // default is false.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeScript, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeScript::mScriptText>("mScriptText"),
        MetaMember<&DlgNodeScript::mbBlocking>("mbBlocking"),
        MetaMember<&DlgNodeScript::mbExecuteOnInstanceRetire>("mbExecuteOnInstanceRetire"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeScript>() {
    return MetaClassDescriptionFromTable<DlgNodeScript>();
}

template <> struct MetaTypeTable<DlgNodeStart> {
    static constexpr const char* kName = "class DlgNodeStart";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeStart>::kTable;
    // The described name keeps the member's own spelling with the underscore, unlike the names in
    // the other tables.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeStart, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeStart::m_outputIndex>("m_outputIndex"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeStart>() {
    return MetaClassDescriptionFromTable<DlgNodeStart>();
}

template <> struct MetaTypeTable<DlgNodeText> {
    static constexpr const char* kName = "class DlgNodeText";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeText>::kTable;
    // The proxy described here is the one CollectLangResIDs() reads, so the id collected is the id
    // the node's data holds.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeText, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeText::mLangResProxy>("mLangResProxy"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeText>() {
    return MetaClassDescriptionFromTable<DlgNodeText>();
}

template <> struct MetaTypeTable<DlgNodeWait> {
    static constexpr const char* kName = "class DlgNodeWait";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeWait>::kTable;
    // Two base entries, since the node is a DlgNode and a condition set at once. The
    // DlgConditionSet part does not start at the node's own address, so a pointer to it has to
    // come from a proper conversion, never from reinterpreting the node pointer.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeWait, DlgNode>("Baseclass_DlgNode"),
        MetaBaseClass<DlgNodeWait, DlgConditionSet>("Baseclass_DlgConditionSet"),
    };
};
// DlgNodeWait::GetMetaClassDescription() ends here too, so asking by type and asking through
// either base give the same description.
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeWait>() {
    return MetaClassDescriptionFromTable<DlgNodeWait>();
}

// The type id, 17, is not in the table but in the class's DlgNodeKind argument. It is the highest
// that GetDlgNodeClassBit() maps, to 1 << 16 = 65536; a kind with id 18 would get 0 until
// kNumNodeKinds grows.
template <> struct MetaTypeTable<DlgNodeMarker> {
    static constexpr const char* kName = "class DlgNodeMarker";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeMarker>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeMarker, DlgNode>("Baseclass_DlgNode")};
};
// A further kind needs the same set: class and getter declaration in the header, then table and
// getter here.
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeMarker>() {
    return MetaClassDescriptionFromTable<DlgNodeMarker>();
}
