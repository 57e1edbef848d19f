// The open rule in a fast form for the odds enumerations: a player's distinct cards as rank masks and
// suit counts, updated one card at a time along the enumeration's loops, and a strength whose order is
// exactly the order PokerHand::Evaluate gives (category, then main value, then kicker value).
#pragma once
#include <cstdint>

#include "game/poker/PokerHand.h"

// Ranks as bits 0 (rank 2) to 12 (ace).
struct PokerFastCards {
    // Bit set in mRanks[k]: at least k + 1 cards of that rank.
    uint16_t mRanks[4] = {};
    // Per suit (0 to 3), the ranks held.
    uint16_t mSuits[4] = {};
    // Per suit, the number of cards held, one byte each.
    uint32_t mSuitCounts = 0;
};

// A card as the fast form adds it.
struct PokerFastCard {
    uint16_t mRankBit = 0;
    uint8_t mSuitIndex = 0;
};

// The card must be valid (rank 2 to 14, suit 1 to 4).
inline PokerFastCard PokerFastCardOf(const PokerCard& card) {
    PokerFastCard fast;
    fast.mRankBit = uint16_t(1u << (card.mRank - kPokerRankLowest));
    fast.mSuitIndex = uint8_t(card.mSuit - kPokerSuitLowest);
    return fast;
}

// Adding a card already held breaks the rank counts: callers add distinct cards only, at most nine.
inline void PokerFastAdd(PokerFastCards& cards, const PokerFastCard& card) {
    const uint16_t bit = card.mRankBit;
    cards.mRanks[3] |= cards.mRanks[2] & bit;
    cards.mRanks[2] |= cards.mRanks[1] & bit;
    cards.mRanks[1] |= cards.mRanks[0] & bit;
    cards.mRanks[0] |= bit;
    cards.mSuits[card.mSuitIndex] |= bit;
    cards.mSuitCounts += 1u << (8 * card.mSuitIndex);
}

constexpr int32_t kPokerFastCategoryShift = 40;
constexpr int32_t kPokerFastMainShift = 20;
constexpr int32_t kPokerFastRankMasks = 1 << 13;

// Computed at start-up from the ranks alone.
struct PokerFastTables {
    // The packed ranks of the five highest ranks of a mask, left-aligned (fewer when it holds fewer).
    uint32_t mTopFive[kPokerFastRankMasks];
    // The packed main value of the highest straight in a mask with the category of its form (straight
    // or ace-low straight) in bits 20 and up; 0 for none.
    uint32_t mStraight[kPokerFastRankMasks];
};
extern const PokerFastTables gPokerFastTables;

namespace pokerfast {
// The packed rank of a rank bit's place, at the first nibble.
inline int64_t TopRank(uint32_t mask) {
    return 31 - __builtin_clz(mask) + 2;
}
inline uint32_t TopBit(uint32_t mask) {
    return 1u << (31 - __builtin_clz(mask));
}
inline int64_t Strength(int64_t category, int64_t main, int64_t kicker) {
    return category << kPokerFastCategoryShift | main << kPokerFastMainShift | kicker;
}
// Suit counts of five or more: adding 123 to a byte sets its top bit from 5 up (at most 9 cards a suit).
constexpr uint32_t kFlushCountBias = 0x7B7B7B7Bu;
constexpr uint32_t kByteTopBits = 0x80808080u;
// Masks of packed values: the first one, two or three ranks.
constexpr uint32_t kFirstRank = 0xF0000u;
constexpr uint32_t kFirstTwoRanks = 0xFF000u;
constexpr uint32_t kFirstThreeRanks = 0xFFF00u;
constexpr uint32_t kStraightCategoryShift = 20;
constexpr uint32_t kStraightValueMask = (1u << kStraightCategoryShift) - 1;
// The flush forms of the two straights sit the same number of categories above them.
constexpr int64_t kFlushFormOffset = ePokerStraightFlush - ePokerStraight;
static_assert(ePokerAceLowStraightFlush - ePokerAceLowStraight == kFlushFormOffset);
} // namespace pokerfast

// The strength of the best hand in the cards: the category in bits 40 and up, the main value in bits 20
// to 39, the kicker value in bits 0 to 19, each exactly as PokerHand::Evaluate sets them under the open
// rule, so that comparing strengths orders hands as comparing their results does.
inline int64_t PokerFastStrength(const PokerFastCards& cards) {
    using namespace pokerfast;
    const PokerFastTables& t = gPokerFastTables;
    const uint32_t any = cards.mRanks[0];
    const uint32_t flushBits = (cards.mSuitCounts + kFlushCountBias) & kByteTopBits;
    uint32_t flushRanks = 0;
    if (flushBits) {
        flushRanks = cards.mSuits[__builtin_ctz(flushBits) / 8];
        if (const uint32_t straight = t.mStraight[flushRanks]) {
            const int64_t category = (straight >> kStraightCategoryShift) + kFlushFormOffset;
            return Strength(category, straight & kStraightValueMask, 0);
        }
    }
    if (const uint32_t four = cards.mRanks[3]) {
        const uint32_t quad = TopBit(four);
        const int64_t r = TopRank(four);
        const uint32_t rest = any & ~quad;
        const int64_t kicker = rest ? TopRank(rest) << 16 : 0;
        return Strength(ePokerFourOfAKind, r << 16 | r << 12 | r << 8 | r << 4, kicker);
    }
    if (const uint32_t threes = cards.mRanks[2]) {
        const uint32_t pairs = cards.mRanks[1] & ~TopBit(threes);
        if (pairs) {
            const int64_t r = TopRank(threes);
            const int64_t p = TopRank(pairs);
            return Strength(ePokerFullHouse, r << 16 | r << 12 | r << 8 | p << 4 | p, 0);
        }
    }
    if (flushBits)
        return Strength(ePokerFlush, t.mTopFive[flushRanks], 0);
    if (const uint32_t straight = t.mStraight[any])
        return Strength(straight >> kStraightCategoryShift, straight & kStraightValueMask, 0);
    if (const uint32_t threes = cards.mRanks[2]) {
        const int64_t r = TopRank(threes);
        return Strength(ePokerThreeOfAKind, r << 16 | r << 12 | r << 8,
                        t.mTopFive[any & ~TopBit(threes)] & kFirstTwoRanks);
    }
    if (const uint32_t pairs = cards.mRanks[1]) {
        const uint32_t high = TopBit(pairs);
        const int64_t p = TopRank(pairs);
        if (const uint32_t second = pairs & ~high) {
            const int64_t q = TopRank(second);
            const uint32_t rest = any & ~(high | TopBit(second));
            return Strength(ePokerTwoPair, p << 16 | p << 12 | q << 8 | q << 4,
                            t.mTopFive[rest] & kFirstRank);
        }
        return Strength(ePokerOnePair, p << 16 | p << 12, t.mTopFive[any & ~high] & kFirstThreeRanks);
    }
    return Strength(ePokerHighCard, 0, t.mTopFive[any]);
}
