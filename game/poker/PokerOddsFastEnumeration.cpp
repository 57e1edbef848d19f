// The open rule's enumerations in the fast form: the board's rank masks and suit counts kept along the
// nested loops, each seated hand's own cards added per outcome, and the marks counted as the evaluator's
// form counts them (every tied best slot wins).
#include "game/poker/PokerFastForm.h"
#include "game/poker/PokerOddsCalculator.h"

namespace {

// The seated hands in slot order, with the cards each adds to an outcome's shared cards.
struct SeatedHands {
    int32_t mSlots[PokerOddsCalculator::kNumPlayers];
    PokerFastCard mCards[PokerOddsCalculator::kNumPlayers][PokerHand::kMaxCards];
    int32_t mNumCards[PokerOddsCalculator::kNumPlayers];
    int32_t mCount = 0;
};

SeatedHands SeatHands(const PokerHand* hands) {
    SeatedHands seated;
    for (int32_t p = 0; p < PokerOddsCalculator::kNumPlayers; ++p) {
        const PokerHand& hand = hands[p];
        if (hand.mNumCards == 0)
            continue;
        seated.mSlots[seated.mCount] = p;
        seated.mNumCards[seated.mCount] = hand.mNumCards;
        for (int32_t i = 0; i < hand.mNumCards; ++i)
            seated.mCards[seated.mCount][i] = PokerFastCardOf(hand.mCards[i]);
        ++seated.mCount;
    }
    return seated;
}

// One outcome: the strength of every seated hand over the shared cards, and a win for each best one.
inline void CountOutcome(const SeatedHands& seated, const PokerFastCards& shared, uint32_t* wins) {
    int64_t strengths[PokerOddsCalculator::kNumPlayers];
    int64_t best = -1;
    for (int32_t k = 0; k < seated.mCount; ++k) {
        PokerFastCards cards = shared;
        for (int32_t c = 0; c < seated.mNumCards[k]; ++c)
            PokerFastAdd(cards, seated.mCards[k][c]);
        strengths[k] = PokerFastStrength(cards);
        best = strengths[k] > best ? strengths[k] : best;
    }
    for (int32_t k = 0; k < seated.mCount; ++k)
        wins[k] += strengths[k] == best ? 1u : 0u;
}

} // namespace

bool PokerOddsCalculator::CanUseFastForm(int32_t drawn) const {
    for (const PokerHand& hand : mHands) {
        if (hand.mNumCards == 0)
            continue;
        if (hand.mbRestricted || hand.mNumCards + drawn > PokerHand::kMaxCards)
            return false;
        for (int32_t i = 0; i < hand.mNumCards; ++i) {
            if (!hand.mCards[i].IsValid())
                return false;
            for (int32_t j = 0; j < i; ++j)
                if (hand.mCards[j] == hand.mCards[i])
                    return false;
        }
    }
    for (int32_t i = 0; i < mNumDeck; ++i)
        if (!mDeck[i].IsValid())
            return false;
    return true;
}

// Stages 2 to 4: the drawn cards are the shared part of each outcome.
void PokerOddsCalculator::EnumerateStageFast(int32_t drawn) {
    const SeatedHands seated = SeatHands(mHands);
    PokerFastCard deck[kPokerDeckSize];
    for (int32_t i = 0; i < mNumDeck; ++i)
        deck[i] = PokerFastCardOf(mDeck[i]);
    uint32_t wins[kNumPlayers] = {};
    PokerFastCards shared;
    if (drawn == kFlopDrawnCards) {
        for (int32_t i = 0; i < mNumDeck; ++i)
            for (int32_t j = i + 1; j < mNumDeck; ++j) {
                shared = PokerFastCards();
                PokerFastAdd(shared, deck[i]);
                PokerFastAdd(shared, deck[j]);
                ++mNumOutcomes;
                CountOutcome(seated, shared, wins);
            }
    } else if (drawn == kTurnDrawnCards) {
        for (int32_t i = 0; i < mNumDeck; ++i) {
            shared = PokerFastCards();
            PokerFastAdd(shared, deck[i]);
            ++mNumOutcomes;
            CountOutcome(seated, shared, wins);
        }
    } else {
        ++mNumOutcomes;
        CountOutcome(seated, shared, wins);
    }
    for (int32_t k = 0; k < seated.mCount; ++k)
        mWins[seated.mSlots[k]] = static_cast<float>(wins[k]);
}

// Every five-card board: each seated hand's cards grow by one card per loop level, so the innermost
// loop adds one card per hand before its strength.
void PokerOddsCalculator::EnumeratePreflopFast() {
    const SeatedHands seated = SeatHands(mHands);
    const int32_t players = seated.mCount;
    const int32_t n = mNumDeck;
    PokerFastCard deck[kPokerDeckSize];
    for (int32_t i = 0; i < n; ++i)
        deck[i] = PokerFastCardOf(mDeck[i]);
    // hands[level][k]: seated hand k with the first `level` board cards of the current outcome.
    PokerFastCards hands[kPreflopBoardCards][kNumPlayers];
    for (int32_t k = 0; k < players; ++k) {
        hands[0][k] = PokerFastCards();
        for (int32_t c = 0; c < seated.mNumCards[k]; ++c)
            PokerFastAdd(hands[0][k], seated.mCards[k][c]);
    }
    const auto grow = [&](int32_t level, const PokerFastCard& card) {
        for (int32_t k = 0; k < players; ++k) {
            hands[level][k] = hands[level - 1][k];
            PokerFastAdd(hands[level][k], card);
        }
    };
    uint32_t wins[kNumPlayers] = {};
    int32_t outcomes = 0;
    for (int32_t a = 0; a < n; ++a) {
        grow(1, deck[a]);
        for (int32_t b = a + 1; b < n; ++b) {
            grow(2, deck[b]);
            for (int32_t c = b + 1; c < n; ++c) {
                grow(3, deck[c]);
                for (int32_t d = c + 1; d < n; ++d) {
                    grow(4, deck[d]);
                    for (int32_t e = d + 1; e < n; ++e) {
                        if (mbStopPreflop.load(std::memory_order_relaxed)) {
                            mNumOutcomes = outcomes;
                            return;
                        }
                        ++outcomes;
                        int64_t strengths[kNumPlayers];
                        int64_t best = -1;
                        for (int32_t k = 0; k < players; ++k) {
                            PokerFastCards cards = hands[4][k];
                            PokerFastAdd(cards, deck[e]);
                            strengths[k] = PokerFastStrength(cards);
                            best = strengths[k] > best ? strengths[k] : best;
                        }
                        for (int32_t k = 0; k < players; ++k)
                            wins[k] += strengths[k] == best ? 1u : 0u;
                    }
                }
            }
        }
    }
    mNumOutcomes = outcomes;
    for (int32_t k = 0; k < players; ++k)
        mWins[seated.mSlots[k]] = static_cast<float>(wins[k]);
    ComputePercentages();
}
