// DialogItem: one item of a legacy dialog (a branch's enter item, choice or exit item, or a solo item):
// its ordered exchanges, playback mode, display text and the settings the running dialog acts on.
#pragma once
#include <cstdint>

#include "dialog/DialogBase.h"
#include "foundation/Ptr.h"
#include "foundation/Symbol.h"
#include "lang/LanguageResourceProxy.h"

class C3Texture;
class DialogExchange;

class DialogItem : public DialogBase {
public:
    // Which exchange plays each time the item runs.
    struct EnumPlaybackMode {
        enum : int32_t {
            eSequentialLooping = 0,
            eSequentialRepeatFinal = 1,
            eSequentialDieOff = 2,
            eShuffleRepeatAll = 3,
            eShuffleRepeatFinal = 4,
            eShuffleDieOff = 5,
            eFirstThenShuffleRepeatRemaining = 6,
        };
        int32_t mVal = eSequentialLooping;
    };

    explicit DialogItem(DialogResource* resource = nullptr, const String& name = String());
    ~DialogItem() override;

    // The exchange of the index-th id; null out of range or for an id the resource lacks.
    Ptr<DialogExchange> GetExchange(int index) const;
    bool ContainsExchange(int exchangeID) const;
    // Whether the name is one new items receive: its lower-cased form holds "item " followed by a digit
    // from 1 to 9 at the first occurrence.
    static bool IsDefaultName(const String& name);

    // Editing for the authoring tools: a new exchange of the resource, listed last, knowing this item as
    // its parent (null without a resource); the index-th exchange out of the list and the resource.
    Ptr<DialogExchange> AddNewExchange();
    bool RemoveExchangeAt(int index);
    // The same for the listed exchange; false for one the item does not list.
    bool RemoveExchange(const DialogExchange* exchange);
    // A deep copy of the exchange (of any resource) listed last, knowing this item as its parent; null
    // without a resource.
    Ptr<DialogExchange> PasteExchange(const DialogExchange& source);

    Handle<PropertySet> GetDefaultProps() override;
    // Nothing: an item neither asks the resource nor its exchanges.
    void RefreshStyleGuides(bool) override {}
    void PropagateStyleGuides(const Map<String, StyleGuideRef>& inherited) override;
    void VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText, bool recurse) override;
    // The exchanges leave the resource, last first.
    void RemoveChildren() override;
    // The name unless it is a default name; else the display text, the first exchange's display text or
    // its first line's text (even empty); else the name.
    const String& GetDisplayName(bool refresh) override;
    bool IsAvailable() override;
    bool HasValidIDs() override;
    bool MoveChild(int childID, bool up) override;
    int GetResourceID() override;
    void SetChildParentIDs() override;
    MetaClassDescription* GetMetaClassDescription() override;

    // Its own exchanges go; the source's base state and fields come, each exchange copied deeply into
    // this item's resource under a new id (missing ones skipped).
    void Assign(const DialogItem& source);

    DArray<int> mExchanges;
    String mName;
    String mEnterScript;
    String mExitScript;
    String mBranchLink;
    bool mbSpoken = true;
    bool mbResetCurExchangeOnBranchReEntry = false;
    bool mbFallbackModeOn = false;
    bool mbAllowAutoActing = true;
    bool mbCutscene = false;
    int32_t mFallbackInput = 0;
    Handle<C3Texture> mhTexture;
    Symbol mUserData;
    LanguageResourceProxy mDispTextProxy;
    EnumPlaybackMode mPlaybackMode;
    int32_t mExitTrigger = 0; // as DialogExchange::mExitTrigger

private:
    String mDisplayName;
};

// "class DialogItem": Baseclass_DialogBase, mExchanges, mName, mDispTextProxy, mPlaybackMode,
// mEnterScript, mExitScript, mExitTrigger, mBranchLink, mbSpoken, mbFallbackModeOn, mFallbackInput,
// mbResetCurExchangeOnBranchReEntry, mbAllowAutoActing, mbCutscene, mhTexture, mUserData; operations 4,
// 20 and 28. "class DialogItem::EnumPlaybackMode": mVal (int, the seven value names) and
// Baseclass_EnumBase, stored as its value.
template <> MetaClassDescription* GetMetaClassDescription<DialogItem>();
template <> MetaClassDescription* GetMetaClassDescription<DialogItem::EnumPlaybackMode>();
