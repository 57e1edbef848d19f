// The hand record's lists, its ordering and packing, and the open rule: the best five of all the
// player's cards, found by scans over the cards sorted highest first, strongest category first.
#include "game/poker/PokerHand.h"

#include "game/poker/PokerFastForm.h"
#include "game/poker/PokerPossibleHands.h"

namespace {

// The packed form of each rank: ranks pack as their own number; 0 and 1 are no rank.
constexpr int32_t kRankCodes[kPokerRankAce + 1] = {-1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// The open rule's early stop: after a test that found nothing, a hand stops when the best category so
// far is at least this, since every category still to test is below it.
constexpr int32_t kStopAfterStraightFlush = ePokerAceLowStraightFlush;
constexpr int32_t kStopAfterFourOfAKind = ePokerFourOfAKind;
constexpr int32_t kStopAfterFullHouse = ePokerFullHouse;
constexpr int32_t kStopAfterFlush = ePokerFlush;
// One test covers both forms of straight, so its limit is the lower one, ace-low (4). The tests
// that follow yield at most three of a kind (3).
constexpr int32_t kStopAfterStraight = ePokerAceLowStraight;
constexpr int32_t kStopAfterThreeOfAKind = ePokerThreeOfAKind;
constexpr int32_t kStopAfterTwoPair = ePokerTwoPair;
constexpr int32_t kStopAfterOnePair = ePokerOnePair;
// The board cards of one five-card hand of BestWithTwoHoleCards.
constexpr int32_t kBoardCardsPerHand = 3;

// Returns -1 for an empty card or a rank outside the table. PackRanks then sets every bit from
// that nibble upward, so the packed value turns negative and orders below any value made of valid
// ranks.
int32_t RankCode(int32_t rank) {
    return rank >= 0 && rank <= kPokerRankAce ? kRankCodes[rank] : -1;
}

} // namespace

// Most hands hold no flush and no straight, and the scans for those try every start.
PokerPossibleHands FindPokerPossibleHands(const PokerCard* cards, int32_t n) {
    PokerPossibleHands possible;
    PokerFastCards counts;
    for (int32_t i = 0; i < n; ++i) {
        // The fast form shifts by the rank and indexes by the suit, so an empty card (-1, -1) must
        // not reach it. The result then stays as it was constructed, with nothing ruled in or out
        // by the counts.
        if (!cards[i].IsValid())
            return possible;
        PokerFastAdd(counts, PokerFastCardOf(cards[i]));
    }
    const uint32_t pairs = counts.mRanks[1];
    // Nine cards of one suit give 9 + 123 = 132, which still fits its byte, so no suit's count
    // carries into the next one.
    possible.mbFlush = ((counts.mSuitCounts + pokerfast::kFlushCountBias) & pokerfast::kByteTopBits) != 0;
    possible.mbStraight = gPokerFastTables.mStraight[counts.mRanks[0]] != 0;
    possible.mbFour = counts.mRanks[3] != 0;
    possible.mbThree = counts.mRanks[2] != 0;
    // Clearing the lowest set bit leaves something only when two ranks are paired: 1010 & 1001 =
    // 1000. Four of a rank set just one bit here, yet the scans can read them as two runs of two,
    // hence mbFour.
    possible.mbTwoPairs = (pairs & (pairs - 1)) != 0 || possible.mbFour;
    possible.mbPair = pairs != 0;
    return possible;
}

void PokerHand::AddCard(const PokerCard& card) {
    if (mNumCards < kMaxCards)
        mCards[mNumCards++] = card;
}

void PokerHand::AddBestCard(const PokerCard& card) {
    if (mNumBest < kMaxBest)
        mBestFive[mNumBest++] = card;
}

void PokerHand::AddKicker(const PokerCard& card) {
    if (mNumKickers < kMaxKickers)
        mKickers[mNumKickers++] = card;
}

void PokerHand::AddHoleCard(const PokerCard& card) {
    // Both capacities are checked before either list is written. AddCard drops a card silently
    // when full, which would otherwise leave a hole card that is missing from mCards.
    if (mNumHole >= kMaxHoleCards || mNumCards >= kMaxCards)
        return;
    mHoleCards[mNumHole++] = card;
    AddCard(card);
}

void PokerHand::AddBoardCard(const PokerCard& card) {
    if (mNumBoard >= kMaxBoardCards || mNumCards >= kMaxCards)
        return;
    mBoardCards[mNumBoard++] = card;
    AddCard(card);
}

void PokerHand::AddCards(const PokerCard* cards, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        AddCard(cards[i]);
}

// Ranks 13, 13 and 7 pack as 0xDD700. The shift is done unsigned because the code may be -1, and
// cards beyond the fifth are ignored.
int32_t PokerHand::PackRanks(const PokerCard* cards, int32_t n) {
    int32_t value = 0;
    for (int32_t i = 0; i < n && i < kMaxBest; ++i)
        value |= static_cast<int32_t>(static_cast<uint32_t>(RankCode(cards[i].mRank)) << kPackShifts[i]);
    return value;
}

// Subtraction cannot overflow here: valid packed values fit in 20 bits and categories run from 0
// to 10. Callers should rely on the sign alone, as the size of the difference mixes three
// different scales.
int32_t PokerHand::CompareResult(int32_t category, int32_t mainValue, int32_t kickerValue) const {
    if (mHandCategory != category)
        return mHandCategory - category;
    if (mMainValue != mainValue)
        return mMainValue - mainValue;
    return mKickerValue - kickerValue;
}

int32_t PokerHand::Compare(const PokerHand& other) const {
    return CompareResult(other.mHandCategory, other.mMainValue, other.mKickerValue);
}

// Clearing the counts is enough to empty the lists; the old cards stay in the arrays. mbRestricted
// and mWeights are not touched, so a reused record keeps its rule.
void PokerHand::Reset() {
    mHandCategory = ePokerHighCard;
    mMainValue = 0;
    mKickerValue = 0;
    mNumCards = 0;
    mNumBest = 0;
    mNumBoard = 0;
    mNumHole = 0;
    mNumKickers = 0;
}

// Insertion sort: at most nine cards, and equal ranks keep the order in which they were added.
void PokerHand::SortCards() {
    for (int32_t i = 1; i < mNumCards; ++i) {
        const PokerCard card = mCards[i];
        int32_t j = i;
        // The strict comparison keeps equal ranks in order, since a card never moves past one of
        // its own rank. Empty cards, with rank -1, end up last.
        for (; j > 0 && mCards[j - 1].mRank < card.mRank; --j)
            mCards[j] = mCards[j - 1];
        mCards[j] = card;
    }
}

// Needs sorted cards, where equal ranks are neighbours. It does not check bounds, so callers limit
// first to keep the whole run within mNumCards.
bool PokerHand::IsRunOfRank(int32_t first, int32_t count) const {
    for (int32_t k = first + 1; k < first + count; ++k)
        if (mCards[k].mRank != mCards[first].mRank)
            return false;
    return true;
}

// Stores the cards first and then packs them from the stored lists, so the values and the lists
// always agree. The best cards must arrive in packing order, such as the three before the pair.
// Kickers may be null when their count is 0.
void PokerHand::SetResult(int32_t category, const PokerCard* best, int32_t numBest, const PokerCard* kickers,
                          int32_t numKickers) {
    mHandCategory = category;
    mNumBest = 0;
    mNumKickers = 0;
    for (int32_t i = 0; i < numBest; ++i)
        AddBestCard(best[i]);
    for (int32_t i = 0; i < numKickers; ++i)
        AddKicker(kickers[i]);
    // A high card has no ranks that make a category, so its five ranks count as the kicker value
    // and the main value stays 0, although the cards themselves are in mBestFive.
    if (category == ePokerHighCard) {
        mMainValue = 0;
        mKickerValue = PackRanks(mBestFive, mNumBest);
    } else {
        mMainValue = PackRanks(mBestFive, mNumBest);
        mKickerValue = PackRanks(mKickers, mNumKickers);
    }
}

// Sorts first, as every scan relies on descending ranks, then tries the categories from the
// strongest down and returns at the first hit. With bestCategorySoFar at 6 (flush), the flush test
// still runs, because an equal category can win on its ranks. If it fails, the hand stops with
// category 0.
void PokerHand::Evaluate(int32_t bestCategorySoFar) {
    SortCards();
    // A record evaluated before starts its result afresh.
    mHandCategory = ePokerHighCard;
    mMainValue = 0;
    mKickerValue = 0;
    mNumBest = 0;
    mNumKickers = 0;
    // The restricted rule takes no category limit, so bestCategorySoFar has no effect on such a
    // hand.
    if (mbRestricted) {
        EvaluateRestricted();
        return;
    }
    // A full house needs three of a rank and another pair beside them (where a card repeats, that pair
    // may be of the same rank: four of it).
    const PokerPossibleHands can = FindPokerPossibleHands(mCards, mNumCards);
    // The possible-hands flags only skip scans that cannot succeed; the scans still decide. The
    // ace-low straight flush is also found here, before four of a kind, which it outranks.
    if ((can.mbFlush && FindStraight(true)) || bestCategorySoFar >= kStopAfterStraightFlush)
        return;
    if ((can.mbFour && FindFourOfAKind()) || bestCategorySoFar >= kStopAfterFourOfAKind)
        return;
    if ((can.mbThree && can.mbTwoPairs && FindFullHouse()) || bestCategorySoFar >= kStopAfterFullHouse)
        return;
    if ((can.mbFlush && FindFlush()) || bestCategorySoFar >= kStopAfterFlush)
        return;
    if ((can.mbStraight && FindStraight(false)) || bestCategorySoFar >= kStopAfterStraight)
        return;
    if ((can.mbThree && FindThreeOfAKind()) || bestCategorySoFar >= kStopAfterThreeOfAKind)
        return;
    if ((can.mbTwoPairs && FindTwoPair()) || bestCategorySoFar >= kStopAfterTwoPair)
        return;
    if ((can.mbPair && FindOnePair()) || bestCategorySoFar >= kStopAfterOnePair)
        return;
    // Reached only when every test failed and the best category so far is below one pair.
    TakeHighCards();
}

// From each start, the next lower rank is wanted (of the start's suit for the flush form): duplicates
// of ranks already taken, and the wanted rank in another suit, are passed over.
bool PokerHand::FindStraight(bool flush) {
    const int32_t n = mNumCards;
    // A start needs four cards after it, so fewer than five cards skip the loop. Starts go from
    // high to low, which makes the first complete run the best one. In 9 8 8 7 6 5 the second 8 is
    // passed over and 9 to 5 is taken.
    for (int32_t s = 0; s < n - 4; ++s) {
        int32_t target = mCards[s].mRank;
        const int32_t suit = mCards[s].mSuit;
        PokerCard taken[kMaxBest];
        int32_t count = 0;
        for (int32_t j = s; j < n && count < kMaxBest; ++j) {
            const PokerCard& card = mCards[j];
            if (card.mRank == target && (!flush || card.mSuit == suit)) {
                taken[count++] = card;
                --target;
            } else if (card.mRank < target) {
                // With descending ranks, a card below the wanted rank proves that rank is missing.
                // After 9 8, meeting a 6 while 7 is wanted ends this start.
                break;
            }
        }
        if (count == kMaxBest) {
            SetResult(flush ? ePokerStraightFlush : ePokerStraight, taken, kMaxBest, nullptr, 0);
            return true;
        }
    }
    // The ace-low form is tried only after every ordinary start has failed, so a six-high straight
    // is preferred when an ace is held too.
    return FindAceLowStraight(flush);
}

// A-2-3-4-5: from the lowest card upward, 2, then 3, 4 and 5 are wanted; it packs as 14 2 3 4 5.
bool PokerHand::FindAceLowStraight(bool flush) {
    const int32_t n = mNumCards;
    // Aces sort to the front, so the loop ends at the first other rank. For the flush form each
    // ace is tried, since only one of them may share the suit of the low cards.
    for (int32_t a = 0; a < n && mCards[a].mRank == kPokerRankAce; ++a) {
        const int32_t suit = mCards[a].mSuit;
        PokerCard taken[kMaxBest] = {mCards[a]};
        int32_t count = 1;
        int32_t wanted = kPokerRankLowest;
        for (int32_t j = n - 1; j > a && count < kMaxBest; --j) {
            const PokerCard& card = mCards[j];
            if (card.mRank == wanted && (!flush || card.mSuit == suit)) {
                taken[count++] = card;
                ++wanted;
            } else if (card.mRank > wanted) {
                break;
            }
        }
        if (count == kMaxBest) {
            SetResult(flush ? ePokerAceLowStraightFlush : ePokerAceLowStraight, taken, kMaxBest, nullptr, 0);
            return true;
        }
        // Without the suit condition another ace would meet the same low ranks, so one failure
        // settles it.
        if (!flush)
            return false;
    }
    return false;
}

bool PokerHand::FindFourOfAKind() {
    const int32_t n = mNumCards;
    for (int32_t i = 0; i < n - 3; ++i) {
        if (!IsRunOfRank(i, 4))
            continue;
        // The highest other card: the first one, or the fifth when the four lead.
        const int32_t kicker = i > 0 ? 0 : 4;
        // If the four do not lead, the card at index 0 is the highest other one. With exactly four
        // cards the kicker index is 4, equal to n, so the count is 0 and the entry is not read.
        SetResult(ePokerFourOfAKind, &mCards[i], 4, &mCards[kicker], kicker < n ? 1 : 0);
        return true;
    }
    return false;
}

// Takes the highest three of a kind, then the highest pair lying wholly before or after it. A
// second three can supply the pair: K K K 9 9 9 5 packs as 0xDDD99.
bool PokerHand::FindFullHouse() {
    const int32_t n = mNumCards;
    for (int32_t i = 0; i < n - 2; ++i) {
        if (!IsRunOfRank(i, 3))
            continue;
        for (int32_t j = 0; j < n - 1; ++j) {
            // The pair must end before index i or start after i + 2. In A A 9 9 9 the three starts
            // at 2, and j = 0 passes because 1 < 2.
            const bool outside = j + 1 < i || j > i + 2;
            if (!outside || mCards[j].mRank != mCards[j + 1].mRank)
                continue;
            const PokerCard best[kMaxBest] = {mCards[i], mCards[i + 1], mCards[i + 2], mCards[j],
                                              mCards[j + 1]};
            SetResult(ePokerFullHouse, best, kMaxBest, nullptr, 0);
            return true;
        }
    }
    return false;
}

// Scans each suit from its highest card, so the first five found are its best five. Nine cards
// cannot hold five of two suits, so the first flush is the only one.
bool PokerHand::FindFlush() {
    const int32_t n = mNumCards;
    // Sized so that suits 1 to 4 index it directly. A suit outside the array is not remembered and
    // is simply scanned again from its next card.
    bool tried[kPokerSuitCount + kPokerSuitLowest] = {};
    for (int32_t i = 0; i < n - 4; ++i) {
        const int32_t suit = mCards[i].mSuit;
        const bool known = suit >= 0 && suit < kPokerSuitCount + kPokerSuitLowest;
        if (known && tried[suit])
            continue;
        if (known)
            tried[suit] = true;
        PokerCard taken[kMaxBest];
        int32_t count = 0;
        for (int32_t j = i; j < n && count < kMaxBest; ++j)
            if (mCards[j].mSuit == suit)
                taken[count++] = mCards[j];
        if (count == kMaxBest) {
            SetResult(ePokerFlush, taken, kMaxBest, nullptr, 0);
            return true;
        }
    }
    return false;
}

bool PokerHand::FindThreeOfAKind() {
    const int32_t n = mNumCards;
    for (int32_t i = 0; i < n - 2; ++i) {
        if (!IsRunOfRank(i, 3))
            continue;
        PokerCard kickers[2];
        int32_t count = 0;
        // The first two cards outside the three are the highest kickers, because the list is
        // sorted. With fewer cards, count stays below 2 and the missing nibbles pack as 0.
        for (int32_t j = 0; j < n && count < 2; ++j)
            if (j < i || j > i + 2)
                kickers[count++] = mCards[j];
        SetResult(ePokerThreeOfAKind, &mCards[i], 3, kickers, count);
        return true;
    }
    return false;
}

// The first pair from the top and the next pair below it are the best two. A third pair can still
// give the kicker: K K 9 9 5 5 3 packs as 0xDD990 with kicker 0x50000.
bool PokerHand::FindTwoPair() {
    const int32_t n = mNumCards;
    for (int32_t i = 0; i < n - 3; ++i) {
        if (!IsRunOfRank(i, 2))
            continue;
        for (int32_t j = i + 2; j < n - 1; ++j) {
            if (!IsRunOfRank(j, 2))
                continue;
            const PokerCard best[4] = {mCards[i], mCards[i + 1], mCards[j], mCards[j + 1]};
            int32_t kicker = 0;
            while (kicker < n && (kicker == i || kicker == i + 1 || kicker == j || kicker == j + 1))
                ++kicker;
            // With exactly four cards the search ends at n. Index 0 then only serves as a valid
            // address, since a kicker count of 0 means it is not read.
            SetResult(ePokerTwoPair, best, 4, &mCards[kicker < n ? kicker : 0], kicker < n ? 1 : 0);
            return true;
        }
    }
    return false;
}

bool PokerHand::FindOnePair() {
    const int32_t n = mNumCards;
    for (int32_t i = 0; i < n - 1; ++i) {
        if (!IsRunOfRank(i, 2))
            continue;
        PokerCard kickers[kMaxKickers];
        int32_t count = 0;
        // Skips just the two paired cards and stops at three kickers, so A K K 9 7 4 gives main
        // value 0xDD000 and kicker value 0xE9700.
        for (int32_t j = 0; j < n && count < kMaxKickers; ++j)
            if (j != i && j != i + 1)
                kickers[count++] = mCards[j];
        SetResult(ePokerOnePair, &mCards[i], 2, kickers, count);
        return true;
    }
    return false;
}

// Relies on the sorted order to take the top five. Fewer cards leave the low nibbles 0, and an
// empty hand gets 0 for both values.
void PokerHand::TakeHighCards() {
    SetResult(ePokerHighCard, mCards, mNumCards < kMaxBest ? mNumCards : kMaxBest, nullptr, 0);
}

// The caller must supply two hole cards and five board cards, as no counts are passed. The nested
// loops keep a < b < c, so each set of three board cards comes up once.
PokerHand PokerHand::BestWithTwoHoleCards(const PokerCard* holeCards, const PokerCard* boardCards) {
    PokerHand best;
    bool haveBest = false;
    for (int32_t a = 0; a < kMaxBoardCards; ++a)
        for (int32_t b = a + 1; b < kMaxBoardCards; ++b)
            for (int32_t c = b + 1; c < kMaxBoardCards; ++c) {
                PokerHand hand;
                hand.AddHoleCard(holeCards[0]);
                hand.AddHoleCard(holeCards[1]);
                const PokerCard board[kBoardCardsPerHand] = {boardCards[a], boardCards[b], boardCards[c]};
                for (const PokerCard& card : board)
                    hand.AddBoardCard(card);
                // Passing category 0 disables the early stops, so each hand gets its full result
                // and can be compared properly.
                hand.Evaluate(ePokerHighCard);
                // The first hand is taken without a comparison. After that only a strictly better
                // one replaces it, so among equal hands the earliest board choice is returned.
                if (!haveBest || hand.Compare(best) > 0) {
                    best = hand;
                    haveBest = true;
                }
            }
    return best;
}
