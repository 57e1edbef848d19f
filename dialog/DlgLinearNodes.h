// The Dlg node kinds without children, but the exchange (DlgNodeExchange.h): cancel choices, chore, exit,
// idle, jump, logic, notes, script, start, text, wait and marker, each with its members in stream order
// and the defaults of a new node.
#pragma once
#include <cstdint>

#include "dialog/DlgCondition.h"
#include "dialog/DlgNodeKind.h"
#include "foundation/String.h"
#include "game/logic/Rule.h"
#include "object/Handle.h"
#include "script/LanguageResProxy.h"

class Chore;
class Dlg;

// The value names that the idle node's override options share.
enum DlgOverrideOption : int32_t { eDlgUseDefaults = 1, eDlgOverride = 2 };

// Stream: "Baseclass_DlgNode", "mCancelGroup".
class DlgNodeCancelChoices : public DlgNodeKind<DlgNodeCancelChoices, 15> {
public:
    int32_t mCancelGroup = 1;
};

// Stream: "mChore", "mPriority", "mLooping", then "Baseclass_DlgNode".
class DlgNodeChore : public DlgNodeKind<DlgNodeChore, 3> {
public:
    Handle<Chore> mChore;
    int32_t mPriority = 100;
    bool mLooping = false;
};

// Stream: "Baseclass_DlgNode".
class DlgNodeExit : public DlgNodeKind<DlgNodeExit, 5> {};

// Stream: "Baseclass_DlgNode", "mhIdle", "mOverrideOptionTime", "mOverrideOptionStyle",
// "mTransitionTimeOverride", "mTransitionStyleOverride", "mIdleSlot". The override values count only
// while their option is eDlgOverride.
class DlgNodeIdle : public DlgNodeKind<DlgNodeIdle, 6> {
public:
    Handle<Chore> mhIdle;
    int32_t mOverrideOptionTime = eDlgUseDefaults;
    int32_t mOverrideOptionStyle = eDlgUseDefaults;
    float mTransitionTimeOverride = 0.25f;
    int32_t mTransitionStyleOverride = 4;
    int32_t mIdleSlot = 1;
};

// Stream: "Baseclass_DlgNode", "mJumpToLink", "mJumpToName", "mJumpTargetClass", "mJumpBehavior",
// "mChoiceTransparency", "mVisibilityBehavior", "mhJumpToDlg" (empty: the running dialog's own).
class DlgNodeJump : public DlgNodeKind<DlgNodeJump, 7> {
public:
    enum JumpTargetClass : int32_t { eToName = 1, eToParent = 2 };
    enum JumpBehavior : int32_t { eJumpAndExecute = 1, eJumpExecuteAndReturn = 2, eReturn = 3 };
    enum VisibilityBehavior : int32_t { eIgnoreVisibility = 1, eObeyVisibility = 2, eVisibilityReturn = 3 };

    int32_t GetChoiceTransparency() const override { return mChoiceTransparency; }

    DlgNodeLink mJumpToLink;
    Symbol mJumpToName;
    int32_t mJumpTargetClass = eToName;
    int32_t mJumpBehavior = eJumpAndExecute;
    int32_t mChoiceTransparency = 0;
    int32_t mVisibilityBehavior = eIgnoreVisibility;
    Handle<Dlg> mhJumpToDlg;
};

// Stream: "Baseclass_DlgNode", "mRule".
class DlgNodeLogic : public DlgNodeKind<DlgNodeLogic, 8> {
public:
    Rule mRule;
};

// Stream: "Baseclass_DlgNode", "mNoteText".
class DlgNodeNotes : public DlgNodeKind<DlgNodeNotes, 14> {
public:
    String mNoteText;
};

// Stream: "Baseclass_DlgNode", "mScriptText", "mbBlocking", "mbExecuteOnInstanceRetire".
class DlgNodeScript : public DlgNodeKind<DlgNodeScript, 9> {
public:
    // A new node takes the blocking default of the moment; changing the default later leaves existing
    // nodes, and what a stream holds, alone.
    DlgNodeScript() : mbBlocking(GetBlockingDefault()) {}
    DlgNodeScript(const DlgNodeScript&) = default;

    // Process-wide, false at start (the scripts' "DlgSetScriptNodeBlockingDefault" changes it).
    static void SetBlockingDefault(bool blocking);
    static bool GetBlockingDefault();

    String mScriptText;
    bool mbBlocking;
    bool mbExecuteOnInstanceRetire = false;
};

// Stream: "Baseclass_DlgNode", "m_outputIndex".
class DlgNodeStart : public DlgNodeKind<DlgNodeStart, 11> {
public:
    int32_t m_outputIndex = 10000;
};

// Stream: "Baseclass_DlgNode", "mLangResProxy".
class DlgNodeText : public DlgNodeKind<DlgNodeText, 12> {
public:
    // Adds the proxy's id; answers 1.
    int CollectLangResIDs(Set<uint32_t>& ids) override;

    LanguageResProxy mLangResProxy;
};

// Also the condition set that decides when the wait is over. Stream: "Baseclass_DlgNode",
// "Baseclass_DlgConditionSet".
class DlgNodeWait : public DlgNodeKind<DlgNodeWait, 13>, public DlgConditionSet {
public:
    DlgNodeWait() = default;
    DlgNodeWait(const DlgNodeWait&) = default;

    // One answer for both bases: the whole wait node.
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetObject() override { return this; }
};

// Stream: "Baseclass_DlgNode".
class DlgNodeMarker : public DlgNodeKind<DlgNodeMarker, 17> {};

template <> MetaClassDescription* GetMetaClassDescription<DlgNodeCancelChoices>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeChore>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeExit>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeIdle>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeJump>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeLogic>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeNotes>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeScript>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeStart>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeText>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeWait>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeMarker>();
