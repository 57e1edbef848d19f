// The restricted rule: five cards of exactly two hole cards and three board cards. Every card weighs
// 256 (board and drawn cards) or 1 (hole cards); a set of chosen cards is allowed while its weights sum
// to at most 770 with at most 2 in the remainder modulo 256: three board cards and two hole cards at most.
#include "game/poker/PokerHand.h"
#include "game/poker/PokerPossibleHands.h"

namespace {

constexpr int32_t kBoardCardWeight = 256;
constexpr int32_t kHoleCardWeight = 1;
constexpr int32_t kMaxAllowedWeight = 3 * kBoardCardWeight + 2 * kHoleCardWeight;
constexpr int32_t kMaxAllowedHoleWeight = 2 * kHoleCardWeight;
// The weights of an empty run of a rank, ANDed: neither all board nor all hole.
constexpr int32_t kEmptyRunWeight = kBoardCardWeight | kHoleCardWeight;

bool Allowed(int32_t sum) {
    return sum <= kMaxAllowedWeight && sum % kBoardCardWeight <= kMaxAllowedHoleWeight;
}

// Cards chosen so far, with the sum of their weights.
struct Chosen {
    PokerCard mCards[PokerHand::kMaxBest];
    int32_t mCount = 0;
    int32_t mSum = 0;

    bool TryAdd(const PokerCard& card, int32_t weight) {
        if (mCount >= PokerHand::kMaxBest || !Allowed(mSum + weight))
            return false;
        mCards[mCount++] = card;
        mSum += weight;
        return true;
    }
};

} // namespace

void PokerHand::SetCardWeights() {
    for (int32_t i = 0; i < mNumCards; ++i)
        mWeights[i] = kBoardCardWeight;
    for (int32_t h = 0; h < mNumHole; ++h)
        for (int32_t i = 0; i < mNumCards; ++i)
            if (mCards[i] == mHoleCards[h]) {
                mWeights[i] = kHoleCardWeight;
                break;
            }
}

void PokerHand::EvaluateRestricted() {
    SetCardWeights();
    mHandCategory = ePokerHighCard;
    // A scan for a category the cards cannot make at all, whatever the weights allow, is skipped.
    const PokerPossibleHands can = FindPokerPossibleHands(mCards, mNumCards);
    if ((can.mbFlush && FindRestrictedStraightFlush()) || (can.mbFour && FindRestrictedFourOfAKind()) ||
        (can.mbThree && can.mbTwoPairs && FindRestrictedFullHouse()) ||
        (can.mbFlush && FindRestrictedFlush()) || (can.mbStraight && FindRestrictedStraight()) ||
        (can.mbThree && FindRestrictedThreeOfAKind()) || (can.mbTwoPairs && FindRestrictedTwoPair()) ||
        (can.mbPair && FindRestrictedOnePair()))
        return;
    TakeRestrictedHighCards();
}

// From each start, the next lower rank of the start's suit is wanted. A start that reaches 5-4-3-2 looks
// again from the top for the ace of its suit, so 5-4-3-2-A packs as 5 4 3 2 14, below every other
// straight flush. Each start may wrap once: a start whose suit lacks the ace must not keep a later
// start of another suit from finding its own.
bool PokerHand::FindRestrictedStraightFlush() {
    const int32_t n = mNumCards;
    for (int32_t s = 0; s < n - 3; ++s) {
        int32_t target = mCards[s].mRank;
        const int32_t suit = mCards[s].mSuit;
        Chosen chosen;
        bool wrapped = false;
        for (int32_t j = s; j < n && chosen.mCount < kMaxBest; ++j) {
            const PokerCard& card = mCards[j];
            if (card.mRank < target)
                break;
            if (card.mRank != target || card.mSuit != suit || !chosen.TryAdd(card, mWeights[j]))
                continue;
            --target;
            if (chosen.mCount == 4 && card.mRank == kPokerRankLowest && !wrapped) {
                wrapped = true;
                target = kPokerRankAce;
                j = -1;
            }
        }
        if (chosen.mCount == kMaxBest) {
            SetResult(ePokerStraightFlush, chosen.mCards, kMaxBest, nullptr, 0);
            return true;
        }
    }
    return false;
}

bool PokerHand::FindRestrictedFourOfAKind() {
    const int32_t n = mNumCards;
    for (int32_t i = 0; i < n - 3; ++i) {
        if (!IsRunOfRank(i, 4))
            continue;
        Chosen chosen;
        bool allowed = true;
        for (int32_t k = i; k < i + 4; ++k)
            allowed = allowed && chosen.TryAdd(mCards[k], mWeights[k]);
        if (!allowed)
            continue;
        for (int32_t j = 0; j < n; ++j)
            if ((j < i || j > i + 3) && chosen.TryAdd(mCards[j], mWeights[j]))
                break;
        SetResult(ePokerFourOfAKind, chosen.mCards, 4, chosen.mCards + 4, chosen.mCount - 4);
        return true;
    }
    return false;
}

bool PokerHand::FindRestrictedFullHouse() {
    const int32_t n = mNumCards;
    for (int32_t i = 0; i < n - 2; ++i) {
        if (!IsRunOfRank(i, 3))
            continue;
        const int32_t three = mWeights[i] + mWeights[i + 1] + mWeights[i + 2];
        if (!Allowed(three))
            continue;
        for (int32_t j = 0; j < n; ++j) {
            if ((j >= i && j <= i + 2) || mCards[j].mRank == mCards[i].mRank)
                continue;
            for (int32_t k = j + 1; k < n; ++k) {
                if ((k >= i && k <= i + 2) || mCards[k].mRank != mCards[j].mRank ||
                    !Allowed(three + mWeights[j] + mWeights[k]))
                    continue;
                const PokerCard best[kMaxBest] = {mCards[i], mCards[i + 1], mCards[i + 2], mCards[j],
                                                  mCards[k]};
                SetResult(ePokerFullHouse, best, kMaxBest, nullptr, 0);
                return true;
            }
        }
    }
    return false;
}

// Two suits cannot both make an allowed flush: that would take four hole cards and six board cards,
// past the record's nine. The first suit, in the order of its first card, that makes one is the flush.
bool PokerHand::FindRestrictedFlush() {
    const int32_t n = mNumCards;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t suit = mCards[i].mSuit;
        bool tried = false;
        for (int32_t k = 0; k < i && !tried; ++k)
            tried = mCards[k].mSuit == suit;
        if (tried)
            continue;
        Chosen chosen;
        for (int32_t j = i; j < n && chosen.mCount < kMaxBest; ++j)
            if (mCards[j].mSuit == suit)
                chosen.TryAdd(mCards[j], mWeights[j]);
        if (chosen.mCount == kMaxBest) {
            SetResult(ePokerFlush, chosen.mCards, kMaxBest, nullptr, 0);
            return true;
        }
    }
    return false;
}

// Per start rank r, one card of each of r .. r-4 (the aces after 5-4-3-2). A run of one rank that is all
// board or all hole cards has its card decided at once; a mixed run is settled after all five ranks are
// found, each taking the first of its cards that keeps the set allowed.
bool PokerHand::FindRestrictedStraight() {
    const int32_t n = mNumCards;
    int32_t s = 0;
    while (s < n - 3) {
        const int32_t top = mCards[s].mRank;
        int32_t runStart[kMaxBest];
        int32_t runEnd[kMaxBest];
        int32_t decided[kMaxBest];
        int32_t sum = 0;
        int32_t found = 0;
        for (; found < kMaxBest; ++found) {
            int32_t rank = top - found;
            if (found == kMaxBest - 1 && top == kPokerRankFive)
                rank = kPokerRankAce;
            int32_t first = 0;
            while (first < n && mCards[first].mRank != rank)
                ++first;
            int32_t end = first;
            int32_t weights = kEmptyRunWeight;
            for (; end < n && mCards[end].mRank == rank; ++end)
                weights &= mWeights[end];
            if (first == end)
                break;
            runStart[found] = first;
            runEnd[found] = end;
            decided[found] = weights != 0 ? first : -1;
            if (weights != 0)
                sum += weights;
            if (!Allowed(sum))
                break;
        }
        if (found == kMaxBest) {
            PokerCard best[kMaxBest];
            bool settled = true;
            for (int32_t k = 0; k < kMaxBest && settled; ++k) {
                if (decided[k] < 0) {
                    for (int32_t j = runStart[k]; j < runEnd[k] && decided[k] < 0; ++j)
                        if (Allowed(sum + mWeights[j])) {
                            decided[k] = j;
                            sum += mWeights[j];
                        }
                    settled = decided[k] >= 0;
                }
                if (settled)
                    best[k] = mCards[decided[k]];
            }
            if (settled) {
                SetResult(ePokerStraight, best, kMaxBest, nullptr, 0);
                return true;
            }
        }
        while (s < n && mCards[s].mRank == top)
            ++s;
    }
    return false;
}

bool PokerHand::FindRestrictedThreeOfAKind() {
    const int32_t n = mNumCards;
    for (int32_t i = 0; i < n - 2; ++i) {
        if (!IsRunOfRank(i, 3))
            continue;
        Chosen chosen;
        if (!chosen.TryAdd(mCards[i], mWeights[i]) || !chosen.TryAdd(mCards[i + 1], mWeights[i + 1]) ||
            !chosen.TryAdd(mCards[i + 2], mWeights[i + 2]))
            continue;
        for (int32_t j = 0; j < n && chosen.mCount < 5; ++j)
            if (j < i || j > i + 2)
                chosen.TryAdd(mCards[j], mWeights[j]);
        SetResult(ePokerThreeOfAKind, chosen.mCards, 3, chosen.mCards + 3, chosen.mCount - 3);
        return true;
    }
    return false;
}

bool PokerHand::FindRestrictedTwoPair() {
    const int32_t n = mNumCards;
    for (int32_t i = 0; i < n - 3; ++i) {
        if (!IsRunOfRank(i, 2))
            continue;
        for (int32_t j = i + 2; j < n - 1; ++j) {
            if (!IsRunOfRank(j, 2))
                continue;
            Chosen chosen;
            if (!chosen.TryAdd(mCards[i], mWeights[i]) || !chosen.TryAdd(mCards[i + 1], mWeights[i + 1]) ||
                !chosen.TryAdd(mCards[j], mWeights[j]) || !chosen.TryAdd(mCards[j + 1], mWeights[j + 1]))
                continue;
            for (int32_t k = 0; k < n; ++k)
                if (k != i && k != i + 1 && k != j && k != j + 1 && chosen.TryAdd(mCards[k], mWeights[k]))
                    break;
            SetResult(ePokerTwoPair, chosen.mCards, 4, chosen.mCards + 4, chosen.mCount - 4);
            return true;
        }
    }
    return false;
}

bool PokerHand::FindRestrictedOnePair() {
    const int32_t n = mNumCards;
    for (int32_t i = 0; i < n - 1; ++i) {
        if (!IsRunOfRank(i, 2))
            continue;
        Chosen chosen;
        if (!chosen.TryAdd(mCards[i], mWeights[i]) || !chosen.TryAdd(mCards[i + 1], mWeights[i + 1]))
            continue;
        for (int32_t j = 0; j < n && chosen.mCount < kMaxBest; ++j)
            if (j != i && j != i + 1)
                chosen.TryAdd(mCards[j], mWeights[j]);
        SetResult(ePokerOnePair, chosen.mCards, 2, chosen.mCards + 2, chosen.mCount - 2);
        return true;
    }
    return false;
}

void PokerHand::TakeRestrictedHighCards() {
    Chosen chosen;
    for (int32_t j = 0; j < mNumCards && chosen.mCount < kMaxBest; ++j)
        chosen.TryAdd(mCards[j], mWeights[j]);
    SetResult(ePokerHighCard, chosen.mCards, chosen.mCount, nullptr, 0);
}
