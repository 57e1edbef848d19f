// DialogBase: what every element of a legacy dialog resource has (kind, ids, owning resource, rule,
// style guide references, background chore) and the virtual interface through which the resource and the
// running dialogs walk the elements.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/DArray.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"
#include "object/MetaCoreTypes.h"

class Chore;
class DialogResource;
class MetaStream;
class PropertySet;
class Rule;
class StyleGuideRef;

// The elements never point at each other: the resource owns each one in the map of its kind under a
// resource id, a container lists its children's resource ids and resolves them through the resource on
// every access, and a child knows its parent only by the parent's mUID.
//
// Pointers to elements count nothing: a Ptr or plain pointer taken from the resource dangles once the
// resource removes that element. No code of this library keeps one across an edit of the resource.
// Main thread only.
class DialogBase {
public:
    // mDialogElemType
    enum ElemType : int32_t {
        eElemLine = 0,
        eElemExchange = 1,
        eElemItem = 2,
        eElemBranch = 3,
        eElemDialog = 4,
        eElemText = 5,
    };
    // mFlags: the element carries a rule.
    static constexpr uint32_t kFlagHasRule = 0x1;
    // Set in a rule's own flags when an element makes it.
    static constexpr uint32_t kRuleFlagOfElement = 0x4;

    explicit DialogBase(DialogResource* resource = nullptr);
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;
    virtual ~DialogBase();

    // ---- the virtual interface ----
    // The kind's default property set in the object cache; empty when it is not registered.
    virtual Handle<PropertySet> GetDefaultProps() = 0;
    // Containers take each child id out, last first, and have the resource remove that child (which
    // removes the child's own children the same way). Leaves have none.
    virtual void RemoveChildren() {}
    // Calls `visit` with the id of each language proxy of the element that names a line of the current
    // database (display texts only without skipDisplayText), then, with recurse, of its children's.
    using LangResVisitor = void (*)(int32_t id, void* context);
    virtual void VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText, bool recurse);
    // Appends those ids; counts them (a new id enters with 1).
    void CollectLangResIDs(DArray<int>& ids, bool skipDisplayText, bool recurse);
    void CountLangResIDs(Map<int, int>& counts, bool skipDisplayText, bool recurse);
    // With propagate, the resource hands its style guides down again from every dialog and solo item;
    // dialogs and branches then ask their children without propagating.
    virtual void RefreshStyleGuides(bool propagate);
    // Containers pass down the inherited references, or their own merged with them (MergeStyleGuides);
    // an exchange keeps what reaches it.
    virtual void PropagateStyleGuides(const Map<String, StyleGuideRef>& /*inherited*/) {}
    // The element's own references keyed by their guide's lower-cased name without extension, completed
    // by the inherited keys not yet present; the inherited ones alone without references of its own.
    Map<String, StyleGuideRef> MergeStyleGuides(const Map<String, StyleGuideRef>& inherited) const;
    // The element's display name; refresh reads language texts again first. The empty string here.
    virtual const String& GetDisplayName(bool refresh);
    virtual bool IsAvailable() { return false; }
    // mUID is not 0; containers ask it of every child too.
    virtual bool HasValidIDs() { return mUID != 0; }
    // Containers move the child of that resource id one place towards the start (up) or the end of their
    // list when both places exist, and answer whether it is their child; others answer true.
    virtual bool MoveChild(int childID, bool up);
    // The key under which the resource's map of this kind holds this very element; 0 when none.
    virtual int GetResourceID() = 0;
    // Containers give each child their mUID as its parent uid and recurse.
    virtual void SetChildParentIDs() {}
    virtual MetaClassDescription* GetMetaClassDescription() = 0;
    // The most-derived object, for reflection.
    void* GetMetaObject() { return GetObjectPointer(); }
    virtual void* GetObjectPointer() { return this; }

    // ---- shared behaviour ----
    // Takes the source's resource only when this element has none; the kind, the rule (assigned into
    // this element's own), the background chore and the dependent branch. Not mUID, the parent uid, the
    // descriptive name, the task id, the other flag bits or the style guide references.
    void CopyFrom(const DialogBase& source);
    // The element's rule, made on demand: flags 4 added, the game-logic set as target, mFlags bit 0 set.
    Rule* GetRule();
    bool HasRule() const { return (mFlags.mFlags & kFlagHasRule) != 0 && mpRule != nullptr; }
    // The element's own chore when it loads; else, with inherit, the parent's own (never a grandparent's).
    Handle<Chore> GetBackgroundChore(bool inherit);
    // True without a dependent branch; else whether the resource's first branch of that name (case
    // ignored) has an available item that is not a fallback item. Fails closed, also for a branch met
    // again through its own items' dependencies; each branch is worked out once per test.
    bool TestDependentVisBranch();
    // One place towards the start (up) or the end of the parent's child list, or of the resource's
    // top-level list without a parent.
    bool Move(bool up);
    // The owning resource's handle, by the resource's name.
    Handle<DialogResource> GetResourceHandle() const;
    // An empty rule loses its name; another is named "<resource name>:<display name>".
    void UpdateRuleName();
    // Operation 20 of the description: an empty rule is dropped first, then the described members, then
    // the rule (bit 0) and the style guide references (mbHasStyleGuides). False when a part failed or
    // the stream's error flag is set.
    bool Serialize(MetaStream& stream);

    const DCArray<StyleGuideRef>* GetStyleGuideRefs() const { return mpStyleGuideRefs.get(); }
    // Takes ownership; null drops the references.
    void SetStyleGuideRefs(DCArray<StyleGuideRef>* refs);

    int32_t mDialogElemType = eElemLine;
    std::unique_ptr<Rule> mpRule;
    String mDependentVisBranch;
    std::unique_ptr<DCArray<StyleGuideRef>> mpStyleGuideRefs;
    bool mbHasStyleGuides = false;
    uint32_t mUID = 0;
    int32_t mParentUID = 0;
    DialogResource* mpResource = nullptr; // uncounted
    String mDescriptiveName;
    Flags mFlags;
    uint32_t mTaskID = 0;
    Handle<Chore> mhBackgroundChore;
};

// "class DialogBase": mDialogElemType (int, enumeration member), mUID ("unsigned long"),
// mhBackgroundChore, mbHasStyleGuides, mDependentVisBranch, mDescriptiveName, mFlags, mTaskID
// ("unsigned long"); operation 20 (DialogBase::Serialize). Made only by the resource.
template <> MetaClassDescription* GetMetaClassDescription<DialogBase>();
