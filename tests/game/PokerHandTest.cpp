// The hand evaluator: every category under both rules with its packed values, the ace-low forms of
// each rule, the early stop, the record's lists and ordering, and the restricted rule checked against the
// best of its two-hole-card hands over many random deals.
#include "tests/game/PokerTestCards.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace cvtest {
namespace {

struct EvaluatorCase {
    const char* what;
    const char* hole;
    const char* board;
    bool restricted;
    int32_t category;
    int32_t main;
    int32_t kicker;
};

// The result of a hand as one text, so that a failing case shows all three values.
std::string ResultText(int32_t category, int32_t main, int32_t kicker) {
    char text[64];
    std::snprintf(text, sizeof(text), "%d %05X %05X", category, main, kicker);
    return text;
}

std::string ResultOf(const PokerHand& hand) {
    return ResultText(hand.mHandCategory, hand.mMainValue, hand.mKickerValue);
}

// The restricted rule's form of an open-rule result of exactly five cards: the ace-low forms are the
// lowest straight (flush), packed with the ace last.
void ToRestrictedPacking(PokerHand& hand) {
    if (hand.mHandCategory == ePokerAceLowStraight || hand.mHandCategory == ePokerAceLowStraightFlush) {
        hand.mHandCategory =
            hand.mHandCategory == ePokerAceLowStraight ? ePokerStraight : ePokerStraightFlush;
        hand.mMainValue = 0x5432E;
    }
}

// The best hand of exactly two hole cards and three board cards, by trying every pair of hole cards.
PokerHand BruteForceRestricted(const std::vector<PokerCard>& hole, const std::vector<PokerCard>& board) {
    PokerHand best;
    bool have = false;
    for (size_t a = 0; a < hole.size(); ++a)
        for (size_t b = a + 1; b < hole.size(); ++b) {
            const PokerCard pair[2] = {hole[a], hole[b]};
            PokerHand hand = PokerHand::BestWithTwoHoleCards(pair, board.data());
            ToRestrictedPacking(hand);
            if (!have || hand.Compare(best) > 0) {
                best = hand;
                have = true;
            }
        }
    return best;
}

} // namespace

// Each category with the values that order it; a wrong scan shows as a wrong category or a wrong rank in
// a nibble. The open rule takes the best five of seven; the restricted one two of four hole cards and
// three of five board cards.
TEST(PokerEvaluator, CategoriesAndPackedValues) {
    const EvaluatorCase cases[] = {
        {"straight flush", "9h 8h", "7h 6h 5h Kd 2c", false, 10, 0x98765, 0},
        {"ace-low straight flush", "Ah 2h", "3h 4h 5h Kd Qc", false, 9, 0xE2345, 0},
        {"ace-high quads take the fifth card", "Ac Ad", "Ah As Kd 2c 3h", false, 8, 0xEEEE0, 0xD0000},
        {"lower quads take the first card", "Ac 7d", "7h 7s 7c 2c 3h", false, 8, 0x77770, 0xE0000},
        {"full house of two threes", "Kc Kd", "Kh Qs Qd Qc 2h", false, 7, 0xDDDCC, 0},
        {"full house, pair above the three", "Ac Ad", "9h 9s 9c 2d 3h", false, 7, 0x999EE, 0},
        {"flush", "Ah Jh", "9h 4h 2h Kd Qc", false, 6, 0xEB942, 0},
        {"flush of six takes the highest five", "Ah Jh", "9h 4h 2h 3h Qc", false, 6, 0xEB943, 0},
        {"straight over a duplicate rank", "Tc 9d", "8h 7s 6c 6d 2h", false, 5, 0xA9876, 0},
        {"six-high straight over the wheel", "Ac 2d", "3h 4s 5c 6d Kh", false, 5, 0x65432, 0},
        {"ace-low straight", "Ac 2d", "3h 4s 5c 9d Kh", false, 4, 0xE2345, 0},
        {"three of a kind", "7c 7d", "7h Ks 9c 4d 2h", false, 3, 0x77700, 0xD9000},
        {"two pair", "Jc Jd", "4h 4s Ac 9d 2h", false, 2, 0xBB440, 0xE0000},
        {"three pairs: the third gives the kicker", "Jc Jd", "4h 4s 9c 9d 2h", false, 2, 0xBB990, 0x40000},
        {"one pair", "Qc Qd", "Ah 9s 7c 4d 2h", false, 1, 0xCC000, 0xE9700},
        {"high card", "Ac Qd", "9h 7s 5c 3d 2h", false, 0, 0, 0xEC975},
        {"two cards only", "Ac Qd", "", false, 0, 0, 0xEC000},
        {"a pair of two cards", "Ac Ad", "", false, 1, 0xEE000, 0},

        {"restricted wheel packs the ace last", "Ac 2d Kh Qs", "3h 4s 5c 9d Jh", true, 5, 0x5432E, 0},
        {"restricted wheel flush", "Ah 2h Kc Qd", "3h 4h 5h 9s Tc", true, 10, 0x5432E, 0},
        {"restricted straight flush", "9h 8h Kc Qd", "7h 6h 5h 9s Tc", true, 10, 0x98765, 0},
        {"one hole heart and four on the board is no flush", "Ah Kc 7d 3s", "2h 5h 8h 9h Jc", true, 0, 0,
         0xEDB98},
        {"two hole hearts and three on the board", "Ah 7h Kc 3s", "2h 5h 8h 9d Jc", true, 6, 0xE8752, 0},
        {"four hole aces make one pair", "Ac Ad Ah As", "Kc 9d 7h 4s 2c", true, 1, 0xEE000, 0xD9700},
        {"four hole aces and a paired board", "Ac Ad Ah As", "Kc Kd 7h 4s 2c", true, 2, 0xEEDD0, 0x70000},
        {"quads of two hole and two board cards", "9c 9d Kh 2s", "9h 9s Ac 5d 3c", true, 8, 0x99990, 0xE0000},
        {"quads with three on the board take a hole kicker", "9c Kd 3h 2s", "9h 9s 9d Ac 5c", true, 8,
         0x99990, 0xD0000},
        {"full house", "Qc Qd 5h 2s", "Qh 7s 7d Kc 3c", true, 7, 0xCCC77, 0},
        {"three of a kind with two board kickers", "Jc Jd 9h 2s", "Jh Ks 7d 5c 3c", true, 3, 0xBBB00,
         0xD7000},
        {"three board cards of a kind with two hole kickers", "Ac 9d 4h 2s", "Jh Js Jd 5c 3c", true, 3,
         0xBBB00, 0xE9000},
        {"restricted straight", "Jc Td 2h 2s", "9h 8s 7d Kc Kd", true, 5, 0xBA987, 0},
        {"restricted high card", "Ac Kd 4h 2s", "Jh 9s 7d 5c 3c", true, 0, 0, 0xEDB97},
    };
    for (const EvaluatorCase& c : cases) {
        PokerHand hand = PokerHandOf(c.hole, c.board, c.restricted);
        hand.Evaluate(ePokerHighCard);
        EXPECT_EQ(ResultOf(hand), ResultText(c.category, c.main, c.kicker)) << c.what;
    }
}

// A-2-3-4-5 of mixed suits loses to 2-3-4-5-6 and ties another wheel under the open rule; under the
// restricted rule it is the lowest straight.
TEST(PokerEvaluator, WheelOrder) {
    PokerHand wheel = PokerHandOf("Ac 2d", "3h 4s 5c 9d Kh", false);
    PokerHand otherWheel = PokerHandOf("Ad 2c", "3h 4s 5c 9d Kh", false);
    PokerHand six = PokerHandOf("6c 2d", "3h 4s 5c 9d Kh", false);
    for (PokerHand* hand : {&wheel, &otherWheel, &six})
        hand->Evaluate(ePokerHighCard);
    EXPECT_LT(wheel.Compare(six), 0);
    EXPECT_GT(six.Compare(wheel), 0);
    EXPECT_EQ(wheel.Compare(otherWheel), 0);

    PokerHand restrictedWheel = PokerHandOf("Ac 2d Kh Qs", "3h 4s 5c 9d Jh", true);
    PokerHand restrictedSix = PokerHandOf("6c 2d Kh Qs", "3h 4s 5c 9d Jh", true);
    restrictedWheel.Evaluate(ePokerHighCard);
    restrictedSix.Evaluate(ePokerHighCard);
    EXPECT_EQ(restrictedSix.mHandCategory, ePokerStraight);
    EXPECT_LT(restrictedWheel.Compare(restrictedSix), 0);
}

// A hand that cannot reach the best category so far stops with category 0 and both values 0; one whose
// category is found before the bound keeps it. The restricted rule never stops early.
TEST(PokerEvaluator, EarlyStop) {
    struct Case {
        const char* hole;
        const char* board;
        bool restricted;
        int32_t bestSoFar;
        const char* result;
    };
    const Case cases[] = {
        {"Ac Qd", "9h 7s 5c 3d 2h", false, 9, "0 00000 00000"},
        {"Ac Qd", "9h 7s 5c 3d 2h", false, 1, "0 00000 00000"},
        {"Ac Qd", "9h 7s 5c 3d 2h", false, 0, "0 00000 EC975"},
        {"Qc Qd", "Ah 9s 7c 4d 2h", false, 2, "0 00000 00000"},
        {"Qc Qd", "Ah 9s 7c 4d 2h", false, 1, "1 CC000 E9700"},
        {"9h 8h", "7h 6h 5h Kd 2c", false, 10, "10 98765 00000"},
        {"Ac Ad", "Ah As Kd 2c 3h", false, 9, "0 00000 00000"},
        {"Ac Ad", "Ah As Kd 2c 3h", false, 8, "8 EEEE0 D0000"},
        {"Ac 2d", "3h 4s 5c 9d Kh", false, 4, "4 E2345 00000"},
        {"Ac 2d", "3h 4s 5c 9d Kh", false, 5, "4 E2345 00000"},
        {"7c 7d", "7h Ks 9c 4d 2h", false, 4, "0 00000 00000"},
        {"Ac Kd 4h 2s", "Jh 9s 7d 5c 3c", true, 9, "0 00000 EDB97"},
    };
    for (const Case& c : cases) {
        PokerHand hand = PokerHandOf(c.hole, c.board, c.restricted);
        hand.Evaluate(c.bestSoFar);
        EXPECT_EQ(ResultOf(hand), c.result) << c.hole << " " << c.board << " / " << c.bestSoFar;
    }
}

// The record's result lists: the best five in packed order, the kickers after them, and the cards sorted.
TEST(PokerEvaluator, ResultLists) {
    PokerHand hand = PokerHandOf("Qc 4d", "Qd Ah 9s 7c 2h", false);
    hand.Evaluate(ePokerHighCard);
    ASSERT_EQ(hand.mNumBest, 2);
    ASSERT_EQ(hand.mNumKickers, 3);
    EXPECT_EQ(hand.mBestFive[0].mRank, 12);
    EXPECT_EQ(hand.mBestFive[1].mRank, 12);
    EXPECT_EQ(hand.mKickers[0], PokerCard(14, 3));
    EXPECT_EQ(hand.mKickers[1], PokerCard(9, 4));
    EXPECT_EQ(hand.mKickers[2], PokerCard(7, 1));
    for (int32_t i = 1; i < hand.mNumCards; ++i)
        EXPECT_GE(hand.mCards[i - 1].mRank, hand.mCards[i].mRank);
    // Hole cards weigh 1 and the others 256 under the restricted rule.
    PokerHand restricted = PokerHandOf("Ac 2d", "3h 4s 5c", true);
    restricted.Evaluate(ePokerHighCard);
    int32_t weights = 0;
    for (int32_t i = 0; i < restricted.mNumCards; ++i)
        weights += restricted.mWeights[i];
    EXPECT_EQ(weights, 2 * 1 + 3 * 256);
}

// Packing, comparing and resetting: the first unequal field decides, as a signed difference.
TEST(PokerEvaluator, PackCompareReset) {
    const std::vector<PokerCard> cards = PokerCards("Ac Kd 9h 2s Tc Jd");
    EXPECT_EQ(PokerHand::PackRanks(cards.data(), 5), 0xED92A);
    EXPECT_EQ(PokerHand::PackRanks(cards.data(), 2), 0xED000);
    EXPECT_EQ(PokerHand::PackRanks(cards.data(), 6), 0xED92A);
    EXPECT_EQ(PokerHand::PackRanks(cards.data(), 0), 0);

    PokerHand hand;
    hand.mHandCategory = 3;
    hand.mMainValue = 0x77700;
    hand.mKickerValue = 0xD9000;
    EXPECT_EQ(hand.CompareResult(3, 0x77700, 0xD9000), 0);
    EXPECT_EQ(hand.CompareResult(2, 0xEEDD0, 0xF0000), 1);
    EXPECT_EQ(hand.CompareResult(3, 0x77700, 0xD8000), 0x1000);
    EXPECT_LT(hand.CompareResult(3, 0x88800, 0x32000), 0);
    EXPECT_LT(hand.CompareResult(4, 0, 0), 0);

    PokerHand full = PokerHandOf("Ac Ad", "Ah As Kd", false);
    full.Evaluate(ePokerHighCard);
    full.Reset();
    EXPECT_EQ(ResultOf(full), "0 00000 00000");
    EXPECT_EQ(full.mNumCards + full.mNumHole + full.mNumBoard + full.mNumBest + full.mNumKickers, 0);
}

// Cards beyond a list's capacity are ignored: four hole cards, five board cards, nine in all.
TEST(PokerEvaluator, CapacitiesHold) {
    PokerHand hand = PokerHandOf("Ac Ad Ah As Kc", "2c 3c 4c 5c 6c 7c", false);
    EXPECT_EQ(hand.mNumHole, 4);
    EXPECT_EQ(hand.mNumBoard, 5);
    EXPECT_EQ(hand.mNumCards, 9);
    EXPECT_EQ(hand.mBoardCards[4], PokerCard(6, 1));
    const std::vector<PokerCard> more = PokerCards("8c 9c");
    hand.AddCards(more.data(), 2);
    EXPECT_EQ(hand.mNumCards, 9);
    PokerHand drawn = PokerHandOf("Ac Kd", "2c 3c 4c 5c", false);
    drawn.AddCards(more.data(), 2);
    EXPECT_EQ(drawn.mNumCards, 8);
    drawn.AddCards(more.data(), 2);
    EXPECT_EQ(drawn.mNumCards, 9);
    EXPECT_EQ(drawn.mCards[8], PokerCard(8, 1));
    drawn.AddHoleCard(PokerCard(9, 3));
    EXPECT_EQ(drawn.mNumCards, 9);
    EXPECT_EQ(drawn.mNumHole, 2);
}

// The two-hole-card best of the ten board choices, as a record of its own.
TEST(PokerEvaluator, BestWithTwoHoleCards) {
    const std::vector<PokerCard> hole = PokerCards("Ah 7h");
    const std::vector<PokerCard> board = PokerCards("2h 5h 8h 9d Jc");
    const PokerHand best = PokerHand::BestWithTwoHoleCards(hole.data(), board.data());
    EXPECT_EQ(ResultOf(best), "6 E8752 00000");
    EXPECT_EQ(best.mNumCards, 5);
    EXPECT_EQ(best.mNumHole, 2);
    EXPECT_EQ(best.mNumBoard, 3);
}

// A wheel flush of one suit must still be found when another suit's 5-4-3-2 comes first and lacks its
// ace: a wrap spent on the first suit would leave only a straight.
TEST(PokerEvaluator, RestrictedWheelFlushAfterAnotherSuit) {
    PokerHand hand = PokerHandOf("5s 4s 5h 4h", "3s 2s 3h 2h Ah", true);
    hand.Evaluate(ePokerHighCard);
    EXPECT_EQ(ResultOf(hand), "10 5432E 00000");
}

// The restricted rule's scans give the best hand of exactly two hole cards and three board cards, the
// one found by trying every pair of hole cards, over random deals of the whole deck and of small parts of
// it (many pairs, flushes, straights and wheels).
TEST(PokerEvaluator, RestrictedMatchesBruteForce) {
    std::mt19937 random(20261219);
    struct Part {
        int lowest, highest, suits;
    };
    const Part parts[] = {{2, 14, 4}, {2, 8, 4}, {9, 14, 4}, {2, 14, 2}, {2, 6, 3}, {10, 14, 2}, {2, 7, 2}};
    int checked = 0;
    for (const Part& part : parts)
        for (int holeCount = 2; holeCount <= 4; ++holeCount)
            for (int deal = 0; deal < 4000; ++deal) {
                const std::vector<PokerCard> cards =
                    PokerRandomCards(random, holeCount + 5, part.lowest, part.highest, part.suits);
                if (cards.size() < size_t(holeCount + 5))
                    break;
                const std::vector<PokerCard> hole(cards.begin(), cards.begin() + holeCount);
                const std::vector<PokerCard> board(cards.begin() + holeCount, cards.end());
                PokerHand hand;
                for (const PokerCard& card : hole)
                    hand.AddHoleCard(card);
                // Half the deals give the board as drawn cards, as the enumerations do.
                if (deal % 2)
                    hand.AddCards(board.data(), int32_t(board.size()));
                else
                    for (const PokerCard& card : board)
                        hand.AddBoardCard(card);
                hand.mbRestricted = true;
                hand.Evaluate(ePokerHighCard);
                const PokerHand best = BruteForceRestricted(hole, board);
                ASSERT_EQ(ResultOf(hand), ResultOf(best)) << "deal " << deal << " of part " << part.lowest
                                                          << "-" << part.highest << "/" << part.suits;
                ++checked;
            }
    EXPECT_GT(checked, 80000);
}

} // namespace cvtest
