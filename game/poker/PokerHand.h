// One player's poker cards and their evaluation: the card, the hand record with its fixed card lists,
// and the two rules (best five of all cards; exactly two hole cards with three board cards) whose result
// is packed into three integers so that two hands order by three comparisons.
#pragma once
#include <cstdint>

// Ranks 2 to 10 are the number cards, 11 jack, 12 queen, 13 king, 14 ace; suits run 1 to 4.
constexpr int32_t kPokerRankLowest = 2;
constexpr int32_t kPokerRankFive = 5;
constexpr int32_t kPokerRankAce = 14;
constexpr int32_t kPokerSuitLowest = 1;
constexpr int32_t kPokerSuitCount = 4;
constexpr int32_t kPokerRanksPerSuit = 13;
constexpr int32_t kPokerDeckSize = kPokerRanksPerSuit * kPokerSuitCount;
// A rank or suit of -1: the empty card slot.
constexpr int32_t kPokerNoCard = -1;

struct PokerCard {
    int32_t mRank = kPokerNoCard;
    int32_t mSuit = kPokerNoCard;

    constexpr PokerCard() = default;
    constexpr PokerCard(int32_t rank, int32_t suit) : mRank(rank), mSuit(suit) {}
    // Deck index i (0 to 51): rank i mod 13 + 2, suit i / 13 + 1.
    static constexpr PokerCard FromDeckIndex(int32_t i) {
        return PokerCard(i % kPokerRanksPerSuit + kPokerRankLowest,
                         i / kPokerRanksPerSuit + kPokerSuitLowest);
    }
    constexpr bool IsEmpty() const { return mSuit == kPokerNoCard; }
    // A rank of 2 to 14 and a suit of 1 to 4.
    constexpr bool IsValid() const {
        return mRank >= kPokerRankLowest && mRank <= kPokerRankAce && mSuit >= kPokerSuitLowest &&
               mSuit < kPokerSuitLowest + kPokerSuitCount;
    }
    constexpr bool operator==(const PokerCard& other) const {
        return mRank == other.mRank && mSuit == other.mSuit;
    }
};

// Higher beats lower. The two ace-low forms exist under the open rule only; the restricted rule ranks
// 5-4-3-2-A as the lowest straight (flush) of its plain category.
enum PokerHandCategory : int32_t {
    ePokerHighCard = 0,
    ePokerOnePair = 1,
    ePokerTwoPair = 2,
    ePokerThreeOfAKind = 3,
    ePokerAceLowStraight = 4,
    ePokerStraight = 5,
    ePokerFlush = 6,
    ePokerFullHouse = 7,
    ePokerFourOfAKind = 8,
    ePokerAceLowStraightFlush = 9,
    ePokerStraightFlush = 10,
};

// A plain value record, copied whole: inline card lists with counts, no allocation, nothing virtual.
// Packed values hold up to five ranks of four bits each, the first in bits 16 to 19 and the next ones
// below it, left-aligned (a shorter list leaves the low nibbles 0).
struct PokerHand {
    static constexpr int32_t kMaxCards = 9;
    static constexpr int32_t kMaxHoleCards = 4;
    static constexpr int32_t kMaxBoardCards = 5;
    static constexpr int32_t kMaxBest = 5;
    // Bit positions of the five packed ranks, first to last.
    static constexpr int32_t kPackShifts[kMaxBest] = {16, 12, 8, 4, 0};
    static constexpr int32_t kMaxKickers = 3;

    int32_t mHandCategory = ePokerHighCard;
    int32_t mMainValue = 0;           // the ranks that make the category
    int32_t mKickerValue = 0;         // the kickers' ranks (all five cards of a high card)
    PokerCard mCards[kMaxCards];      // hole, board and drawn cards in the order added; Evaluate sorts them
    int32_t mWeights[kMaxCards] = {}; // the restricted rule's weight of each entry of mCards
    PokerCard mHoleCards[kMaxHoleCards];
    PokerCard mBoardCards[kMaxBoardCards];
    PokerCard mBestFive[kMaxBest]; // the result's cards, in the order of the packed value
    PokerCard mKickers[kMaxKickers];
    bool mbRestricted = false; // exactly two hole cards and three board cards
    int32_t mNumCards = 0;
    int32_t mNumBest = 0;
    int32_t mNumBoard = 0;
    int32_t mNumHole = 0;
    int32_t mNumKickers = 0;

    // A card beyond a list's capacity is ignored (a hole or board card then joins neither list).
    void AddHoleCard(const PokerCard& card);
    void AddBoardCard(const PokerCard& card);
    // Drawn cards: mCards only (the restricted rule weighs them as board cards).
    void AddCards(const PokerCard* cards, int32_t n);
    void AddCard(const PokerCard& card);
    void AddBestCard(const PokerCard& card);
    void AddKicker(const PokerCard& card);

    // Sorts mCards (highest rank first) and sets the category, both packed values, mBestFive and
    // mKickers. bestCategorySoFar: the category of the best hand already found in the same outcome (0
    // for none); under the open rule a hand that can no longer reach it stops early with category 0 and
    // both values 0.
    void Evaluate(int32_t bestCategorySoFar);
    void EvaluateRestricted();
    // Every entry of mCards weighs 256, the first entry matching each hole card 1.
    void SetCardWeights();

    // Positive when this result is better than the given one, 0 when equal, negative when worse: the
    // difference of the first unequal of category, main value and kicker value.
    int32_t CompareResult(int32_t category, int32_t mainValue, int32_t kickerValue) const;
    int32_t Compare(const PokerHand& other) const;
    // The ranks of up to five cards, packed.
    static int32_t PackRanks(const PokerCard* cards, int32_t n);
    // The three result fields and the five counts become 0.
    void Reset();
    // The best of the ten five-card hands of the two hole cards with three of the five board cards,
    // each evaluated under the open rule.
    static PokerHand BestWithTwoHoleCards(const PokerCard* holeCards, const PokerCard* boardCards);

private:
    void SortCards();
    // Whether the sorted cards first .. first + count - 1 share one rank.
    bool IsRunOfRank(int32_t first, int32_t count) const;
    void SetResult(int32_t category, const PokerCard* best, int32_t numBest, const PokerCard* kickers,
                   int32_t numKickers);
    // The open rule's tests; each answers whether it set a category.
    bool FindStraight(bool flush);
    bool FindAceLowStraight(bool flush);
    bool FindFourOfAKind();
    bool FindFullHouse();
    bool FindFlush();
    bool FindThreeOfAKind();
    bool FindTwoPair();
    bool FindOnePair();
    void TakeHighCards();
    // The restricted rule's tests.
    bool FindRestrictedStraightFlush();
    bool FindRestrictedFourOfAKind();
    bool FindRestrictedFullHouse();
    bool FindRestrictedFlush();
    bool FindRestrictedStraight();
    bool FindRestrictedThreeOfAKind();
    bool FindRestrictedTwoPair();
    bool FindRestrictedOnePair();
    void TakeRestrictedHighCards();
};
