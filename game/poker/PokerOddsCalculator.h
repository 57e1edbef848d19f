// The poker odds calculator: up to five players' known cards, the deck of the cards not yet known, and
// the percentage of the ways to complete the board in which each seated player wins or ties. Flop, turn
// and river odds are computed at once; the preflop enumeration runs on a worker thread over a private
// copy, polled for its result. Every operation is called from the main thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "game/poker/PokerHand.h"

class Thread;

class PokerOddsCalculator {
public:
    static constexpr int32_t kNumPlayers = 5;
    // Betting stages: the flop known (two cards to come), the turn (one), the river (none).
    static constexpr int32_t kStageFlop = 2;
    static constexpr int32_t kStageTurn = 3;
    static constexpr int32_t kStageRiver = 4;
    // The cards drawn for one outcome at each stage.
    static constexpr int32_t kFlopDrawnCards = 2;
    static constexpr int32_t kTurnDrawnCards = 1;
    static constexpr int32_t kRiverDrawnCards = 0;
    static constexpr int32_t kPreflopBoardCards = 5;
    static constexpr int32_t kPreflopThreadIndex = 2;

    // Five empty hands, a fresh deck, no copy, no worker.
    PokerOddsCalculator();
    // Stops a running worker and frees it with the copy.
    ~PokerOddsCalculator();
    PokerOddsCalculator(const PokerOddsCalculator&) = delete;
    PokerOddsCalculator& operator=(const PokerOddsCalculator&) = delete;

    // The one calculator of the process.
    static PokerOddsCalculator& Get();
    // The engine's shutdown: the calculator's worker is stopped and waited for, and the copy freed. The
    // process ends without exit-time destructors, so the static calculator's own cannot do it.
    static void Shutdown();

    // A fresh deck of 52, win counters and percentages 0, five empty hands (which also clears their
    // restricted flags). The outcome count and the preflop worker stay as they are.
    void InitializeHands();
    // The card (rank, suit) to the player's hand as a hole card or a board card. A player outside 0 to
    // 4, a rank outside 2 to 14, a suit outside 1 to 4 or a full list changes nothing.
    void AddCard(int32_t player, int32_t suit, int32_t rank, bool hole);
    // Every outcome of the stage (2, 3 or 4) evaluated at once; the five percentages. Another stage, or
    // no outcome at all, gives 0 for every slot.
    const int32_t* GetWinningPercentages(int32_t stage, bool restricted);
    // Starts the preflop enumeration on a worker thread (stopping and waiting for a running one first);
    // returns at once.
    void StartPreflop(bool restricted);
    // The five percentages once the worker has ended (the worker and the copy are then freed); null while
    // it runs and when none was started since the last results.
    const int32_t* GetPreflopResults();
    // Stops a running worker, waits for it and frees it with the copy.
    void StopPreflop();
    bool HasPreflopWorker() const { return mpPreflopThread != nullptr; }

    // Each hand's restricted flag set and its cards taken out of the deck, as every request begins.
    void PrepareHands(bool restricted);
    // The worker's enumeration of every five-card board, here on the calling thread; it gives up without
    // percentages as soon as the stop flag is seen.
    void PreflopWorker();
    // The marks (bit per slot) of the best hands among the seated ones with the drawn cards added: every
    // tied best slot is marked. The evaluator's own form.
    uint32_t MarkWinners(const PokerCard* drawn, int32_t n) const;
    // One outcome counted: 1 added to the win counter of every marked slot.
    void EvaluateOutcome(const PokerCard* drawn, int32_t n);
    void ComputePercentages();
    // The rounding of one slot: 99 for 99 < p < 100, 1 for 0 < p < 1, else p rounded half up, in single
    // precision; 0 when no outcome was evaluated.
    static int32_t RoundedPercentage(float wins, int32_t numOutcomes);

    // The open rule's enumerations go through the equivalent fast form unless this is switched off
    // (every outcome is then evaluated by PokerHand::Evaluate).
    void SetFastForm(bool fast) { mbFastForm = fast; }

    const PokerHand& GetHand(int32_t player) const { return mHands[player]; }
    float GetWins(int32_t player) const { return mWins[player]; }
    const int32_t* GetPercentages() const { return mPercentages; }
    int32_t GetNumOutcomes() const { return mNumOutcomes; }
    int32_t GetNumDeck() const { return mNumDeck; }
    void SetStopPreflop(bool stop) { mbStopPreflop.store(stop, std::memory_order_relaxed); }

private:
    void RemoveFromDeck(const PokerCard& card);
    void ClearResults();
    // Whether the fast form gives the same marks here: the open rule, and every seated hand's cards
    // distinct and, with the drawn ones, within the record's capacity.
    bool CanUseFastForm(int32_t drawn) const;
    void EnumerateStageFast(int32_t drawn);
    void EnumeratePreflopFast();
    void FreePreflop();
    static uint32_t PreflopThreadEntry(void* calculator);

    PokerHand mHands[kNumPlayers];
    float mWins[kNumPlayers] = {};
    int32_t mPercentages[kNumPlayers] = {};
    PokerCard mDeck[kPokerDeckSize];
    int32_t mNumDeck = 0;
    int32_t mNumOutcomes = 0;
    PokerOddsCalculator* mpPreflopCopy = nullptr;
    Thread* mpPreflopThread = nullptr;
    // The copy's enumeration ran on the calling thread (no worker thread could be made); its results
    // wait for the next poll.
    bool mbPreflopWorkedHere = false;
    // Set by the main thread on a copy whose worker must give up; read by the worker before every outcome.
    std::atomic<bool> mbStopPreflop{false};
    bool mbFastForm = true;
};
