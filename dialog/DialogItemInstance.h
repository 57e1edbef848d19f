// DialogItemInstance: one execution of a dialog item: the exchange it plays (as the exchange's chore, or
// as timed text without one), the end-of-item work (rules, exit scripts, branch link, exit trigger), and
// the item's memory between executions: which exchange is next by its playback mode, which a shuffle
// round has used, whether it is still visible, which exchanges it ever played.
#pragma once
#include <cstdint>

#include "dialog/DialogBaseInstance.h"
#include "foundation/DCArray.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class C3Texture;
class DialogExchange;
class PlaybackController;
class TimedText;

// Made by the branch instance that plays the item, by a run for a solo item, and for a moment to read an
// item's choice texts, to reset its state or to test whether it is available (run id -1, priority 0).
// The memory lives in the item's state set (DialogBaseInstance), so it outlives the instance and the run.
// Main thread only.
class DialogItemInstance : public DialogBaseInstance<DialogItem> {
public:
    // Exchange chores play at this priority, whatever the item's.
    static constexpr int32_t kExchangeChorePriority = 9900;
    // A first instance of an item without state starts the item's first shuffle round and makes it visible.
    DialogItemInstance(const Ptr<DialogItem>& item, const String& name, int32_t dialogInstanceID,
                       int32_t priority);
    // The exchange chore's controller is let go (killed first when it still plays, without calling this
    // instance back). The item's background chore is the run's to pop.
    ~DialogItemInstance() override;

    // ---- playing ----
    // Plays the current exchange: item-begin callbacks, the run's notify-end flag from the item's spoken
    // flag, the item's background chore, its enter script, then (with an exchange) the exchange-begin
    // callbacks, the repeat check, the exchange's enter script and the exchange itself. An item that is
    // not available plays nothing and counts as done at once.
    void Execute();
    // Per frame: serves an advance-line request, and once the exchange is done runs the end-of-item work.
    void Update();
    // True once the end-of-item work ran; then the branch link to follow goes out (when asked).
    bool IsFinished(String* nextBranch = nullptr) const;
    // The exchange has ended (chore end, timed text end, or at once); the exchange-end callbacks run
    // when the exchange-begin ones did.
    void SetExchangeDone(bool done);
    // The exchange chore's end callback.
    void OnChoreEnd(PlaybackController* controller);
    // The current line's subtitle runs to its end at the next update.
    void RequestAdvanceLine() { mbAdvanceLineRequested = true; }
    // Its owner has let go of it (another item chosen, a script set another branch) before it finished: a
    // timed text it shows ends now without ending anything else, and an execution still on the stack
    // stops at its next step, with its exchange done and its background chore popped.
    void TakeOutOfPlay();

    // ---- what the item offers ----
    // Visible, its current exchange valid (which may step it on), its dependent branch shown and its rule
    // met.
    bool IsAvailable();
    // The current exchange's display text when it has lines (or empty exchanges may show theirs) and it is
    // not empty; else the item's own.
    String GetDispText();
    // The text of the current exchange's first line; empty without one.
    String GetFirstLine();
    // The current exchange's texture when it has one that loads; else the item's.
    Handle<C3Texture> GetTexture();

    // ---- the item's memory ----
    // Current exchange 0, a new shuffle round and visible again (items with exchanges only).
    void ResetState();
    // -1 when the item has no exchanges.
    int32_t GetCurrentExchangeIndex();
    void SetCurrentExchangeIndex(int32_t index);
    bool IsVisible();
    void SetVisible(bool visible);
    // Whether the exchange at the index was played in the current shuffle round.
    bool IsExchangeUsed(int32_t index);
    void SetExchangeUsed(int32_t index);
    // Emptied, then the indices from first to last (both included) not used this round, ascending.
    void CollectUnusedExchanges(int32_t first, int32_t last, DCArray<int32_t>& out);
    int32_t GetNumValidExchanges();
    // Shuffle modes only: every used mark cleared and a first exchange picked (never `avoid` while more
    // than one exchange is valid; the final exchange is kept for last in shuffle-repeat-final).
    void StartShuffleRound(int32_t avoid);
    // Steps to the next exchange by the playback mode; true when it stands on a valid one.
    bool AdvanceExchange();
    // True when the current exchange is valid, stepping on when it is not.
    bool EnsureCurrentExchangeValid();

    DialogItem* GetItem() const { return mpElem.get(); }
    // The exchange at the current index; null outside the item's exchanges.
    Ptr<DialogExchange> GetCurrentExchange();
    // The exchange chore's controller (one reference for the caller); null when none plays.
    Ptr<PlaybackController> GetPlaybackController() const;
    int32_t GetExitTrigger() const { return mExitTrigger; }
    bool IsExchangeDone() const { return mbExchangeDone; }
    // Whether the exchange plays as a timed text that has ended while the exchange is not done yet.
    bool AwaitsEndedTimedText() const;
    MetaClassDescription* GetMetaClassDescription() override;

private:
    void Finish();
    // Whether the exchange at the index exists and its conditions hold.
    bool IsExchangeValid(int32_t index);
    // Plays the exchange's chore at the exchange priority; false when it has none that loads.
    bool PlayExchangeChore(DialogExchange& exchange);
    void ReleaseExchangeController(bool killPlaying);
    // When out of play, or when the run was stopped by the execution's own callbacks or scripts: ends what
    // the execution began (exchange done, background chore popped); true then. A stopped item then ends
    // without its end-of-item work.
    bool LeftPlay();

    bool mbExchangeDone = false;
    bool mbFinished = false;
    bool mbAdvanceLineRequested = false;
    bool mbExecuted = false;
    bool mbExchangeBegun = false;
    String mNextBranch;
    Ptr<PlaybackController> mpExchangePBC;
    // The timed text the exchange plays as, when it has no chore; only compared, never followed, and
    // cleared once the exchange is done or the text dropped.
    const TimedText* mpTimedText = nullptr;
    int32_t mExitTrigger = 0;
    bool mbOutOfPlay = false;
    // The run was playing when the execution began: a stop asked during it ends the item there.
    bool mbRunPlayingAtExecute = false;
};

// "class DialogItemInstance" and "class DialogBaseInstance<class DialogItem>": no members; reflection
// finds the most-derived instance and ends it, but makes and copies none (a copy would owe the same
// background-chore pop twice).
template <> MetaClassDescription* GetMetaClassDescription<DialogItemInstance>();
template <> MetaClassDescription* GetMetaClassDescription<DialogBaseInstance<DialogItem>>();
