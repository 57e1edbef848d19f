// Branch instances: the enter, choice and exit phases of one entry of a branch, the items they play, and
// the requests the branch hands its dialog.
#include "dialog/DialogBranchInstance.h"

#include <algorithm>
#include <utility>

#include "app/GameEngine.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogResource.h"
#include "foundation/Console.h"
#include "lang/DialogUI.h"
#include "object/PropertySet.h"

namespace {

// The game in which the first exit item is taken untested, as the enter-item behaviour switch does for
// enter items; a preference, so that no game's name is built into the engine.
constexpr const char* kUntestedExitItemGamePref = "Dialog - Untested Exit Item Game";
constexpr const char* kUntestedExitItemGameDefault = "Tarv1";
// A fallback item whose input is 0 asks this of the branch: no choice for a fallback choice, no first
// enter or exit item for fallback enter and exit items.
constexpr int32_t kFallbackNoEnterItem = 1;
constexpr int32_t kFallbackNoChoice = 2;
constexpr int32_t kFallbackNoExitItem = 3;

bool ExitItemsUntested() {
    String game(kUntestedExitItemGameDefault);
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(Symbol(kUntestedExitItemGamePref), game);
    const char* const name = GameEngine::GetGameName();
    return name && game.EqualsIgnoreCase(name);
}

} // namespace

DialogBranchInstance::DialogBranchInstance(const Ptr<DialogBranch>& branch, const String& name,
                                           int32_t dialogInstanceID, int32_t priority)
    : DialogBaseInstance<DialogBranch>(branch, name, dialogInstanceID, priority) {}

DialogBranchInstance::~DialogBranchInstance() {
    StopBackgroundChore();
    ClearChoices();
    mpItemInstance.reset();
    mRetired.Clear();
}

bool DialogBranchInstance::IsInCall() const {
    return DialogBaseInstance<DialogBranch>::IsInCall() || (mpItemInstance && mpItemInstance->IsInCall()) ||
           mRetired.AnyInCall();
}

void DialogBranchInstance::TakeOutOfPlay() {
    mbOutOfPlay = true;
    if (mpItemInstance)
        mpItemInstance->TakeOutOfPlay();
}

void DialogBranchInstance::ClearChoices() {
    mChoices.Clear();
}

Ptr<DialogItem> DialogBranchInstance::Choice(int32_t index) const {
    return index >= 0 && index < mChoices.GetSize() ? mChoices[index] : nullptr;
}

void DialogBranchInstance::NotifyRunOfChoices() {
    if (DialogInstance* const run = DialogManager::Get().GetDialogInstance(mDialogInstanceID))
        run->NotifyNewChoices();
}

void DialogBranchInstance::Continue() {
    // A dialog continued back to while an item of this branch still plays resumes where it stood: the item
    // plays on, and its end goes on with the branch, rather than the item starting again or the choices
    // being offered over it.
    if (mpItemInstance)
        return;
    const CallScope call(*this);
    mTransition = eTransitionNone;
    StartBackgroundChore();
    DialogBranch* const branch = mpElem.get();
    if (!branch) {
        StartExit();
        return;
    }
    if (!mbItemsReset) {
        mbItemsReset = true;
        for (const DArray<int>* list : {&branch->mItems, &branch->mEnterItems, &branch->mExitItems})
            for (const int id : *list) {
                const Ptr<DialogItem> item = branch->mpResource ? branch->mpResource->GetItem(id) : nullptr;
                if (item && item->mbResetCurExchangeOnBranchReEntry)
                    ResetItemState(item);
            }
    }
    if (!mbBegun) {
        mbBegun = true;
        // A stop asked by the branch's own begin callbacks or enter script leaves the branch there: no
        // item of it plays and no choice is offered for a run that is about to go.
        const bool wasStopped = RunStopped();
        DialogUI::NotifyBranchBegin(mDialogInstanceID);
        RunDialogScript(branch->mEnterScript);
        if (mbOutOfPlay || (!wasStopped && RunStopped()))
            return;
    }
    Ptr<DialogItem> enter = GetFirstEnterItem();
    if (!enter)
        enter = FindFallbackEnterItem();
    if (!mbEnterItemsDone && enter) {
        mPhase = ePhaseEnter;
        ExecuteItem(enter);
        return;
    }
    mbEnterItemsDone = true;
    ClearChoices();
    for (int i = 0; i < branch->mItems.GetSize(); ++i) {
        const Ptr<DialogItem> item = branch->GetItem(i);
        if (item && item->IsAvailable() && !item->mbFallbackModeOn)
            mChoices.PushBack(item);
    }
    if (mChoices.GetSize() == 0)
        for (int i = 0; i < branch->mItems.GetSize(); ++i) {
            const Ptr<DialogItem> item = branch->GetItem(i);
            if (item && item->IsAvailable() && item->mbFallbackModeOn &&
                TestFallbackInput(item->mFallbackInput == 0 ? kFallbackNoChoice : item->mFallbackInput))
                mChoices.PushBack(item);
        }
    if (mChoices.GetSize() > 0)
        NotifyRunOfChoices();
    else
        StartExit();
}

void DialogBranchInstance::StartExit() {
    const CallScope call(*this);
    Ptr<DialogItem> exitItem = GetFirstExitItem();
    if (!exitItem)
        exitItem = FindFallbackExitItem();
    if (!mbExitItemsDone && exitItem) {
        mPhase = ePhaseExit;
        ExecuteItem(exitItem);
        return;
    }
    if (!mbExitScriptRun) {
        mbExitScriptRun = true;
        if (mpElem)
            RunDialogScript(mpElem->mExitScript);
    }
    DialogUI::NotifyBranchEnd(mDialogInstanceID);
    StopBackgroundChore();
    mExitRequest = mExitTrigger;
    mTransition = eTransitionEnded;
}

void DialogBranchInstance::Update() {
    const CallScope call(*this);
    mRetired.Purge();
    if (!mpItemInstance) {
        if (!mPendingJump.empty()) {
            mJumpTarget = mPendingJump;
            mPendingJump = String();
            mTransition = eTransitionJump;
            ClearChoices();
        }
        return;
    }
    mpItemInstance->Update();
    // A script the item ran may have set another branch (this one is then done) or put another item in
    // this item's place (that one plays on).
    if (mbOutOfPlay)
        return;
    String link;
    if (!mpItemInstance || !mpItemInstance->IsFinished(&link))
        return;
    if (!mPendingJump.empty()) {
        link = mPendingJump;
        mPendingJump = String();
    }
    const DialogItem* const item = mpItemInstance->GetItem();
    mExitTrigger = std::max(item ? item->mExitTrigger : 0, mpItemInstance->GetExitTrigger());
    mJumpTarget = link;
    mTransition = eTransitionNone;
    mRetired.Retire(std::move(mpItemInstance));
    ClearChoices();
    if (mPhase == ePhaseEnter)
        mbEnterItemsDone = true;
    else if (mPhase == ePhaseExit)
        mbExitItemsDone = true;
    if (mExitTrigger != 0)
        StartExit();
    else if (!link.empty())
        mTransition = eTransitionJump;
    else if (mbExitItemsDone && mTransition != eTransitionEnded)
        StartExit();
    if (mTransition != eTransitionNone || mpItemInstance)
        return;
    // A stop request ends the whole dialog rather than offering the choices again.
    if (RunStopped()) {
        mExitTrigger = kExitDialog;
        StartExit();
    } else {
        Continue();
    }
}

void DialogBranchInstance::PrepareForJump() {
    if (mpElem && !mpElem->mPersistBGChore && mbBGChorePushed) {
        StopBackgroundChore();
        mbBGChoreStarted = false;
    }
}

void DialogBranchInstance::ExecuteItem(const Ptr<DialogItem>& item) {
    const CallScope call(*this);
    if (mpItemInstance)
        mpItemInstance->TakeOutOfPlay();
    mRetired.Retire(std::move(mpItemInstance));
    mpItemInstance = std::make_unique<DialogItemInstance>(item, String(), mDialogInstanceID,
                                                          mPriority + kItemPriorityStep);
    // Held here: a script of the item may select another item in its place while it executes.
    DialogItemInstance* const playing = mpItemInstance.get();
    playing->Execute();
}

void DialogBranchInstance::ExchangeDone() {
    const CallScope call(*this);
    if (mpItemInstance)
        mpItemInstance->SetExchangeDone(true);
}

bool DialogBranchInstance::SelectChoice(int32_t index) {
    const Ptr<DialogItem> item = Choice(index);
    if (!item)
        return false;
    if (mpItemInstance && mpItemInstance->IsInCall()) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "A choice of branch " << (mpElem ? mpElem->mName : String()) << " of instance "
            << mDialogInstanceID << " was selected while its item plays: ignored";
        return false;
    }
    const CallScope call(*this);
    mPhase = ePhaseChoice;
    ExecuteItem(item);
    return true;
}

void DialogBranchInstance::ResetItemState(const Ptr<DialogItem>& item) {
    DialogItemInstance(item, String(), mDialogInstanceID, mPriority + kItemPriorityStep).ResetState();
}

String DialogBranchInstance::GetChoiceDispText(int32_t index) {
    const Ptr<DialogItem> item = Choice(index);
    return item ? DialogItemInstance(item, String(), mDialogInstanceID, mPriority + kItemPriorityStep)
                      .GetDispText()
                : String();
}

String DialogBranchInstance::GetChoiceFirstLine(int32_t index) {
    const Ptr<DialogItem> item = Choice(index);
    return item ? DialogItemInstance(item, String(), mDialogInstanceID, mPriority + kItemPriorityStep)
                      .GetFirstLine()
                : String();
}

String DialogBranchInstance::GetChoiceName(int32_t index) {
    const Ptr<DialogItem> item = Choice(index);
    if (!item)
        return String();
    // Made for its side effect alike: an item without state starts its exchange state now.
    const DialogItemInstance instance(item, String(), mDialogInstanceID, mPriority + kItemPriorityStep);
    return item->mName;
}

Handle<C3Texture> DialogBranchInstance::GetChoiceTexture(int32_t index) {
    const Ptr<DialogItem> item = Choice(index);
    return item ? DialogItemInstance(item, String(), mDialogInstanceID, mPriority + kItemPriorityStep)
                      .GetTexture()
                : Handle<C3Texture>();
}

Symbol DialogBranchInstance::GetChoiceUserdata(int32_t index) {
    const Ptr<DialogItem> item = Choice(index);
    return item ? item->mUserData : Symbol();
}

Ptr<DialogItem> DialogBranchInstance::FirstOf(const DArray<int>& list, bool untested) {
    DialogResource* const resource = mpElem ? mpElem->mpResource : nullptr;
    if (!resource)
        return nullptr;
    if (untested)
        return list.GetSize() > 0 ? resource->GetItem(list[0]) : nullptr;
    for (const int id : list) {
        const Ptr<DialogItem> item = resource->GetItem(id);
        if (item && item->IsAvailable() && !item->mbFallbackModeOn)
            return item;
    }
    return nullptr;
}

Ptr<DialogItem> DialogBranchInstance::GetFirstEnterItem() {
    return mpElem ? FirstOf(mpElem->mEnterItems,
                            DialogManager::Get().HasBehavior(DialogManager::eDialogBehavior_BCEnterItem))
                  : nullptr;
}

Ptr<DialogItem> DialogBranchInstance::GetFirstExitItem() {
    return mpElem ? FirstOf(mpElem->mExitItems, ExitItemsUntested()) : nullptr;
}

Ptr<DialogItem> DialogBranchInstance::FindFallback(const DArray<int>& list, int32_t defaultInput) {
    DialogResource* const resource = mpElem ? mpElem->mpResource : nullptr;
    if (!resource)
        return nullptr;
    for (const int id : list) {
        const Ptr<DialogItem> item = resource->GetItem(id);
        if (item && item->mbFallbackModeOn && item->IsAvailable() &&
            TestFallbackInput(item->mFallbackInput == 0 ? defaultInput : item->mFallbackInput))
            return item;
    }
    return nullptr;
}

Ptr<DialogItem> DialogBranchInstance::FindFallbackEnterItem() {
    return mpElem ? FindFallback(mpElem->mEnterItems, kFallbackNoEnterItem) : nullptr;
}

Ptr<DialogItem> DialogBranchInstance::FindFallbackExitItem() {
    return mpElem ? FindFallback(mpElem->mExitItems, kFallbackNoExitItem) : nullptr;
}

bool DialogBranchInstance::TestFallbackInput(int32_t input) {
    switch (input) {
    case kFallbackNoEnterItem:
        return !GetFirstEnterItem();
    case kFallbackNoChoice:
        if (mpElem)
            for (int i = 0; i < mpElem->mItems.GetSize(); ++i) {
                const Ptr<DialogItem> item = mpElem->GetItem(i);
                if (item && item->IsAvailable() && !item->mbFallbackModeOn)
                    return false;
            }
        return true;
    case kFallbackNoExitItem:
        return !GetFirstExitItem();
    default:
        return false;
    }
}

void DialogBranchInstance::SuspendBackgroundChores() {
    if (mbSuspended)
        return;
    mbSuspended = true;
    StopBackgroundChore();
    mbBGChoreStarted = false;
}

void DialogBranchInstance::ResumeBackgroundChores() {
    if (!mbSuspended)
        return;
    StartBackgroundChore();
    mbSuspended = false;
}
