// The odds calculator's cards, its stage enumerations with the evaluator's own form, the percentages,
// and the preflop worker's life: a private copy, a thread, a stop flag and results taken once.
#include "game/poker/PokerOddsCalculator.h"

#include <cmath>

#include "foundation/Thread.h"

namespace {

// Counts, over the possible completions of the board, how often each seated hand is best, and
// turns the counts into whole percentages. A request takes the known cards out of the deck, clears
// the counters, walks combinations of the remaining cards and rounds at the end. Stage requests do
// this on the calculator itself and return at once. Preflop requests fill a second calculator,
// which a thread then works on while the main one is polled. The copy may be written, read or
// freed only after its thread has ended, so stopping means setting the flag, waiting, then
// freeing.
constexpr float kPercent = 100.0f;
// Shares between these and the ends show as the nearest value that is not an end: a slot that wins
// some but not all outcomes never shows 0 or 100.
constexpr float kAlmostAll = 99.0f;
constexpr float kAlmostNone = 1.0f;
constexpr float kRoundingHalf = 0.5f;

PokerOddsCalculator sCalculator;

} // namespace

PokerOddsCalculator::PokerOddsCalculator() {
    InitializeHands();
}

PokerOddsCalculator::~PokerOddsCalculator() {
    StopPreflop();
}

PokerOddsCalculator& PokerOddsCalculator::Get() {
    return sCalculator;
}

void PokerOddsCalculator::Shutdown() {
    sCalculator.StopPreflop();
}

void PokerOddsCalculator::InitializeHands() {
    for (int32_t i = 0; i < kPokerDeckSize; ++i)
        mDeck[i] = PokerCard::FromDeckIndex(i);
    mNumDeck = kPokerDeckSize;
    for (int32_t p = 0; p < kNumPlayers; ++p) {
        mWins[p] = 0.0f;
        mPercentages[p] = 0;
        mHands[p] = PokerHand();
    }
}

// The parameters come as suit then rank, while PokerCard takes rank then suit.
void PokerOddsCalculator::AddCard(int32_t player, int32_t suit, int32_t rank, bool hole) {
    const PokerCard card(rank, suit);
    if (player < 0 || player >= kNumPlayers || !card.IsValid())
        return;
    if (hole)
        mHands[player].AddHoleCard(card);
    else
        mHands[player].AddBoardCard(card);
}

// The last card fills the gap, so the deck's order changes; the enumerations don't depend on it,
// since they visit combinations by index. A card already gone is not found and changes nothing, so
// board cards shared by several hands and repeated requests are harmless.
void PokerOddsCalculator::RemoveFromDeck(const PokerCard& card) {
    if (card.IsEmpty())
        return;
    for (int32_t i = 0; i < mNumDeck; ++i) {
        if (!(mDeck[i] == card))
            continue;
        mDeck[i] = mDeck[mNumDeck - 1];
        mDeck[mNumDeck - 1] = PokerCard();
        --mNumDeck;
        return;
    }
}

void PokerOddsCalculator::PrepareHands(bool restricted) {
    for (PokerHand& hand : mHands) {
        hand.mbRestricted = restricted;
        for (int32_t i = 0; i < hand.mNumCards; ++i)
            RemoveFromDeck(hand.mCards[i]);
    }
}

void PokerOddsCalculator::ClearResults() {
    for (int32_t p = 0; p < kNumPlayers; ++p) {
        mWins[p] = 0.0f;
        mPercentages[p] = 0;
    }
    mNumOutcomes = 0;
}

// Keeps the best result so far and replaces the marks when a hand beats it, or adds a bit when one
// ties. If slots 0 and 2 tie, the marks are 1 | 4 = 5; if slot 3 then beats them, they become 8.
uint32_t PokerOddsCalculator::MarkWinners(const PokerCard* drawn, int32_t n) const {
    int32_t bestCategory = ePokerHighCard;
    int32_t bestMain = 0;
    int32_t bestKicker = 0;
    uint32_t marks = 0;
    for (int32_t p = 0; p < kNumPlayers; ++p) {
        if (mHands[p].mNumCards == 0)
            continue;
        // The drawn cards go into a local copy, so the stored hand keeps just its known cards for
        // the next outcome.
        PokerHand hand = mHands[p];
        hand.AddCards(drawn, n);
        hand.Evaluate(bestCategory);
        const int32_t order = hand.CompareResult(bestCategory, bestMain, bestKicker);
        if (order > 0) {
            bestCategory = hand.mHandCategory;
            bestMain = hand.mMainValue;
            bestKicker = hand.mKickerValue;
            marks = 1u << p;
        } else if (order == 0) {
            marks |= 1u << p;
        }
    }
    return marks;
}

// A tie gives a full win to each marked slot, so the percentages can add up to more than 100. The
// float counters stay exact: even a full deck has 2,598,960 five-card boards, well below 2^24.
void PokerOddsCalculator::EvaluateOutcome(const PokerCard* drawn, int32_t n) {
    const uint32_t marks = MarkWinners(drawn, n);
    for (int32_t p = 0; p < kNumPlayers; ++p)
        if (marks & (1u << p))
            mWins[p] += 1.0f;
}

// With 990 outcomes, 1 win is about 0.1 and shows as 1, 989 wins are about 99.9 and show as 99,
// and 990 wins show as 100. One win in 8 is 12.5, which rounds up to 13.
int32_t PokerOddsCalculator::RoundedPercentage(float wins, int32_t numOutcomes) {
    if (numOutcomes <= 0)
        return 0;
    const float p = wins * kPercent / static_cast<float>(numOutcomes);
    if (p > kAlmostAll && p < kPercent)
        return static_cast<int32_t>(kAlmostAll);
    if (p > 0.0f && p < kAlmostNone)
        return static_cast<int32_t>(kAlmostNone);
    return static_cast<int32_t>(std::floor(p + kRoundingHalf));
}

void PokerOddsCalculator::ComputePercentages() {
    for (int32_t p = 0; p < kNumPlayers; ++p)
        mPercentages[p] = RoundedPercentage(mWins[p], mNumOutcomes);
}

const int32_t* PokerOddsCalculator::GetWinningPercentages(int32_t stage, bool restricted) {
    PrepareHands(restricted);
    ClearResults();
    const int32_t drawn = stage == kStageFlop    ? kFlopDrawnCards
                          : stage == kStageTurn  ? kTurnDrawnCards
                          : stage == kStageRiver ? kRiverDrawnCards
                                                 : -1;
    // The outcome count was just cleared, so an unknown stage yields 0 for every slot.
    if (drawn < 0) {
        ComputePercentages();
        return mPercentages;
    }
    if (mbFastForm && CanUseFastForm(drawn)) {
        EnumerateStageFast(drawn);
    } else if (drawn == kFlopDrawnCards) {
        // Starting j after i visits each unordered pair once: 47 cards left give 47 * 46 / 2 =
        // 1081 outcomes.
        for (int32_t i = 0; i < mNumDeck; ++i)
            for (int32_t j = i + 1; j < mNumDeck; ++j) {
                const PokerCard cards[kFlopDrawnCards] = {mDeck[i], mDeck[j]};
                ++mNumOutcomes;
                EvaluateOutcome(cards, kFlopDrawnCards);
            }
    } else if (drawn == kTurnDrawnCards) {
        for (int32_t i = 0; i < mNumDeck; ++i) {
            ++mNumOutcomes;
            EvaluateOutcome(&mDeck[i], kTurnDrawnCards);
        }
    } else {
        // Nothing is left to draw, so there is a single outcome and a slot ends at 0 or 100.
        ++mNumOutcomes;
        EvaluateOutcome(nullptr, kRiverDrawnCards);
    }
    ComputePercentages();
    return mPercentages;
}

void PokerOddsCalculator::PreflopWorker() {
    ClearResults();
    // The fast form computes the percentages itself, hence the return without doing so here.
    if (mbFastForm && CanUseFastForm(kPreflopBoardCards)) {
        EnumeratePreflopFast();
        return;
    }
    const int32_t n = mNumDeck;
    PokerCard board[kPreflopBoardCards];
    for (int32_t a = 0; a < n; ++a) {
        board[0] = mDeck[a];
        for (int32_t b = a + 1; b < n; ++b) {
            board[1] = mDeck[b];
            for (int32_t c = b + 1; c < n; ++c) {
                board[2] = mDeck[c];
                for (int32_t d = c + 1; d < n; ++d) {
                    board[3] = mDeck[d];
                    for (int32_t e = d + 1; e < n; ++e) {
                        // Relaxed order is enough because the flag carries no data with it; the
                        // main thread touches the results after waiting for the thread.
                        if (mbStopPreflop.load(std::memory_order_relaxed))
                            return;
                        board[4] = mDeck[e];
                        ++mNumOutcomes;
                        EvaluateOutcome(board, kPreflopBoardCards);
                    }
                }
            }
        }
    }
    ComputePercentages();
}

uint32_t PokerOddsCalculator::PreflopThreadEntry(void* calculator) {
    static_cast<PokerOddsCalculator*>(calculator)->PreflopWorker();
    return 0;
}

void PokerOddsCalculator::StartPreflop(bool restricted) {
    if (!mpPreflopCopy)
        mpPreflopCopy = new PokerOddsCalculator();
    mbPreflopWorkedHere = false;
    // An earlier worker still uses the copy, so it must be stopped and waited for before the copy
    // is refilled below.
    if (mpPreflopThread) {
        mpPreflopCopy->SetStopPreflop(true);
        mpPreflopThread->Wait(kThreadWaitInfinite);
        Thread::Destroy(mpPreflopThread);
        mpPreflopThread = nullptr;
    }
    PrepareHands(restricted);
    mNumOutcomes = 0;
    PokerOddsCalculator& copy = *mpPreflopCopy;
    for (int32_t p = 0; p < kNumPlayers; ++p) {
        copy.mHands[p] = mHands[p];
        copy.mWins[p] = mWins[p];
        copy.mPercentages[p] = mPercentages[p];
    }
    for (int32_t i = 0; i < kPokerDeckSize; ++i)
        copy.mDeck[i] = mDeck[i];
    copy.mNumDeck = mNumDeck;
    copy.mNumOutcomes = mNumOutcomes;
    copy.mbFastForm = mbFastForm;
    // Must come after the old worker has ended and before the new one begins; a flag left set
    // would make the new enumeration give up at its first board.
    copy.SetStopPreflop(false);
    // The copy owns no worker or copy of its own, so its destructor has nothing to stop.
    copy.mpPreflopCopy = nullptr;
    copy.mpPreflopThread = nullptr;

    mpPreflopThread = Thread::Create(&PreflopThreadEntry, mpPreflopCopy);
    // No thread to be had either: the work is done here too, and the next poll takes its results.
    if (!mpPreflopThread) {
        copy.PreflopWorker();
        mbPreflopWorkedHere = true;
        return;
    }
    mpPreflopThread->SetIndex(kPreflopThreadIndex);
    // A thread that cannot start does the work here: it then counts as ended, and the next poll gets
    // the results instead of waiting for ever.
    if (!mpPreflopThread->Start())
        copy.PreflopWorker();
}

const int32_t* PokerOddsCalculator::GetPreflopResults() {
    // A wait of 0 polls without blocking, so the caller can ask repeatedly while the worker runs.
    const bool ended = mbPreflopWorkedHere || (mpPreflopThread && mpPreflopThread->Wait(0) == 1);
    if (!ended || !mpPreflopCopy)
        return nullptr;
    for (int32_t p = 0; p < kNumPlayers; ++p) {
        mWins[p] = mpPreflopCopy->mWins[p];
        mPercentages[p] = mpPreflopCopy->mPercentages[p];
    }
    // The results were copied into this object's own arrays first, so the returned pointer
    // outlives the copy.
    FreePreflop();
    return mPercentages;
}

void PokerOddsCalculator::StopPreflop() {
    if (mpPreflopThread && mpPreflopCopy) {
        mpPreflopCopy->SetStopPreflop(true);
        mpPreflopThread->Wait(kThreadWaitInfinite);
    }
    FreePreflop();
}

// Callers must make sure the worker has ended, since it runs on the copy deleted here. Resetting
// the pointers makes a second call do nothing.
void PokerOddsCalculator::FreePreflop() {
    if (mpPreflopThread) {
        Thread::Destroy(mpPreflopThread);
        mpPreflopThread = nullptr;
    }
    delete mpPreflopCopy;
    mpPreflopCopy = nullptr;
    mbPreflopWorkedHere = false;
}
