// Item instances at play: executing the current exchange (its chore, or timed text), its end, the
// end-of-item work, and the texts an item offers as a choice.
#include "dialog/DialogItemInstance.h"

#include "anim/PlaybackController.h"
#include "chore/Chore.h"
#include "dialog/DialogDefaults.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogResource.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/Symbol.h"
#include "game/logic/Rule.h"
#include "lang/DialogUI.h"
#include "lang/Subtitle.h"
#include "object/MetaContainers.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"

namespace {

using ChoreEndCallback = MethodOptimizedImpl<DialogItemInstance, void(PlaybackController*)>;

} // namespace

DialogItemInstance::DialogItemInstance(const Ptr<DialogItem>& item, const String& name,
                                       int32_t dialogInstanceID, int32_t priority)
    : DialogBaseInstance<DialogItem>(item, name, dialogInstanceID, priority) {
    if (mpElem && !HasRuntimeProps()) {
        StartShuffleRound(-1);
        SetVisible(true);
    }
}

DialogItemInstance::~DialogItemInstance() {
    ReleaseExchangeController(true);
}

void DialogItemInstance::ReleaseExchangeController(bool killPlaying) {
    if (!mpExchangePBC)
        return;
    const Ptr<PlaybackController> controller = mpExchangePBC;
    mpExchangePBC = nullptr;
    const ChoreEndCallback like(this, &DialogItemInstance::OnChoreEnd);
    controller->GetEndCallbacks().Remove(&like);
    if (killPlaying && controller->IsActive())
        controller->Kill();
}

Ptr<PlaybackController> DialogItemInstance::GetPlaybackController() const {
    return mpExchangePBC;
}

bool DialogItemInstance::IsFinished(String* nextBranch) const {
    if (mbFinished && nextBranch)
        *nextBranch = mNextBranch;
    return mbFinished;
}

void DialogItemInstance::Execute() {
    const CallScope call(*this);
    DialogManager& manager = DialogManager::Get();
    mbExecuted = manager.HasBehavior(DialogManager::eDialogBehavior_BCItemExecute);
    mbExchangeBegun = false;
    if (!mpElem || !IsAvailable()) {
        SetExchangeDone(true);
        return;
    }
    mbExecuted = true;
    // A run stopped already (a stop request that ends its dialog through the exit item) plays the item as
    // usual; one stopped by this item's own callbacks or scripts plays no more of it.
    mbRunPlayingAtExecute = !RunStopped();
    DialogUI::NotifyItemBegin(mDialogInstanceID);
    if (LeftPlay())
        return;
    if (DialogInstance* const run = manager.GetDialogInstance(mDialogInstanceID))
        run->SetNotifyEnd(mpElem->mbSpoken);
    StartBackgroundChore();
    RunDialogScript(mpElem->mEnterScript);
    if (LeftPlay())
        return;
    const int32_t index = GetCurrentExchangeIndex();
    const Ptr<DialogExchange> exchange = index >= 0 ? mpElem->GetExchange(index) : nullptr;
    if (!exchange) {
        SetExchangeDone(true);
        return;
    }
    mbExchangeBegun = true;
    DialogUI::NotifyExchangeBegin(mDialogInstanceID);
    if (LeftPlay())
        return;
    // Every exchange the item ever played, by mUID: a second play is reported to the scripts.
    if (PropertySet* const state = GetRuntimeProps()) {
        const Symbol usedKey(kItemKeyUsedExchangeIDs);
        DCArray<ULong32> used;
        state->GetKeyValue(usedKey, used, true);
        if (used.Find(ULong32(exchange->mUID)) >= 0) {
            manager.CallExchangeRepeatedCallback(exchange->mUID);
        } else {
            used.PushBack(ULong32(exchange->mUID));
            state->SetKeyValue(usedKey, used, true);
        }
    }
    RunDialogScript(exchange->mEnterScript);
    if (LeftPlay())
        return;
    if (PlayExchangeChore(*exchange))
        return;
    DCArray<int32_t> lineIDs;
    for (int i = 0, n = exchange->GetNumLines(); i < n; ++i)
        if (const Ptr<DialogLine> line = exchange->GetLine(i))
            lineIDs.PushBack(line->mLangResProxy.mLangID);
    mpTimedText = DialogUI::AddTimedText(mDialogInstanceID, lineIDs);
    ReleaseExchangeController(false);
}

bool DialogItemInstance::AwaitsEndedTimedText() const {
    return mpTimedText && !mbExchangeDone && !DialogUI::IsTimedTextPlaying(mpTimedText);
}

void DialogItemInstance::TakeOutOfPlay() {
    mbOutOfPlay = true;
    // A timed text that outlived its item would end the exchange of the run's next item. Only its own
    // goes: another dialog of the run may show one too.
    if (mbExchangeBegun && !mpExchangePBC && mpTimedText)
        DialogUI::DropTimedText(mpTimedText);
    // The dropped text is freed: a later text may take its address.
    mpTimedText = nullptr;
}

bool DialogItemInstance::LeftPlay() {
    if (!mbOutOfPlay) {
        if (!mbRunPlayingAtExecute || !RunStopped())
            return false;
        // Cut short by a stop, the item ends at its next update as one that never played: no rule,
        // exit script or item-end callback, and its exchange is not stepped on.
        mbExecuted = false;
    }
    StopBackgroundChore();
    SetExchangeDone(true);
    return true;
}

bool DialogItemInstance::PlayExchangeChore(DialogExchange& exchange) {
    Chore* const chore = exchange.mhChore.IsEmpty() ? nullptr : exchange.mhChore.GetObject();
    if (!chore)
        return false;
    const Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return false;
    DialogManager& manager = DialogManager::Get();
    // The lines the chore plays carry the run's id, so that its subtitles are found by it.
    const int32_t creating = manager.GetCreatingInstanceID();
    manager.SetCreatingInstanceID(mDialogInstanceID);
    chore->CreateInstance(kExchangeChorePriority, &manager.GetChoreAgentRemap(), controller.get());
    // A chore that a callback of its own start ended (a script hearing of its first line) stays ended and
    // ends the exchange now: played again, it would hold the next line back for the chore's whole length.
    if (controller->HasFlags(PlaybackController::eCtrl_Finished)) {
        manager.SetCreatingInstanceID(creating);
        ReleaseExchangeController(false);
        SetExchangeDone(true);
        return true;
    }
    controller->GetEndCallbacks().Add(NewCallback(this, &DialogItemInstance::OnChoreEnd));
    controller->ClearFlags(PlaybackController::eCtrl_Looping);
    controller->Play();
    ReleaseExchangeController(false);
    mpExchangePBC = controller;
    manager.SetCreatingInstanceID(creating);
    return true;
}

void DialogItemInstance::OnChoreEnd(PlaybackController*) {
    SetExchangeDone(true);
}

void DialogItemInstance::SetExchangeDone(bool done) {
    const CallScope call(*this);
    mbExchangeDone = done;
    if (!done)
        return;
    ReleaseExchangeController(false);
    // Its timed text, if any, is over and goes at the next update: a later text may take its address.
    mpTimedText = nullptr;
    // Owed once: a timed text that is finished after it ended must not end the exchange twice.
    if (mbExchangeBegun) {
        mbExchangeBegun = false;
        DialogUI::NotifyExchangeEnd(mDialogInstanceID);
    }
}

void DialogItemInstance::Update() {
    const CallScope call(*this);
    if (mbAdvanceLineRequested) {
        if (Subtitle* const subtitle = Subtitle::FindActiveByID(mDialogInstanceID))
            subtitle->AdvanceToEnd();
        mbAdvanceLineRequested = false;
    }
    if (mbExchangeDone && !mbFinished)
        Finish();
}

void DialogItemInstance::Finish() {
    const String pushedChore = TakeBackgroundChorePush();
    if (mbExecuted && mpElem) {
        DialogItem& item = *mpElem;
        String link;
        if (const Ptr<DialogExchange> exchange = item.GetExchange(GetCurrentExchangeIndex())) {
            if (exchange->HasRule())
                exchange->mpRule->PerformActions();
            RunDialogScript(exchange->mExitScript);
            link = exchange->mBranchLink;
            mExitTrigger = exchange->mExitTrigger;
        }
        if (!link.empty()) {
            if (!item.mBranchLink.empty())
                ConsoleLine(eConsoleNotice, DialogResource::kChannel)
                    << "Item " << item.mName << " and its exchange both link a branch: " << link
                    << " is followed, not " << item.mBranchLink;
            mNextBranch = link;
        } else if (!item.mBranchLink.empty()) {
            mNextBranch = item.mBranchLink;
        }
        AdvanceExchange();
        if (item.HasRule())
            item.mpRule->PerformActions();
        mbFinished = true;
        RunDialogScript(item.mExitScript);
        DialogUI::NotifyItemEnd(mDialogInstanceID);
    }
    if (!pushedChore.empty())
        if (DialogInstance* const run = DialogManager::Get().GetDialogInstance(mDialogInstanceID))
            run->PopBGChore(pushedChore);
    mbFinished = true;
}

Ptr<DialogExchange> DialogItemInstance::GetCurrentExchange() {
    return mpElem ? mpElem->GetExchange(GetCurrentExchangeIndex()) : nullptr;
}

String DialogItemInstance::GetDispText() {
    if (!mpElem)
        return String();
    if (mpElem->mExchanges.GetSize() > 0 && EnsureCurrentExchangeValid())
        if (const Ptr<DialogExchange> exchange = GetCurrentExchange())
            if (exchange->GetNumLines() > 0 ||
                DialogManager::Get().HasBehavior(
                    DialogManager::eDialogBehavior_AllowDispTextForEmptyExchanges)) {
                String text = DialogLangText(exchange->mDispTextProxy, true, false);
                if (!text.empty())
                    return text;
            }
    return DialogLangText(mpElem->mDispTextProxy, true, false);
}

String DialogItemInstance::GetFirstLine() {
    if (!mpElem || mpElem->mExchanges.GetSize() == 0 || !EnsureCurrentExchangeValid())
        return String();
    const Ptr<DialogExchange> exchange = GetCurrentExchange();
    const Ptr<DialogLine> line = exchange && exchange->GetNumLines() > 0 ? exchange->GetLine(0) : nullptr;
    return line ? line->GetText(true, false) : String();
}

Handle<C3Texture> DialogItemInstance::GetTexture() {
    if (!mpElem)
        return Handle<C3Texture>();
    // No validity step here: the texture of whatever exchange the index names.
    if (const Ptr<DialogExchange> exchange = GetCurrentExchange())
        if (!exchange->mhTexture.IsEmpty() && exchange->mhTexture.HasObject())
            return exchange->mhTexture;
    return mpElem->mhTexture;
}

void DialogItemInstance::ResetState() {
    if (!mpElem || mpElem->mExchanges.GetSize() == 0)
        return;
    SetCurrentExchangeIndex(0);
    StartShuffleRound(-1);
    SetVisible(true);
}
