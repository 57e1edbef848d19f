// The open rule's fast form beside the evaluator's own: the same category and packed values for random
// hands of one to nine cards, the same win and tie marks on every outcome of the flop and the turn for a
// table of deals, and the same counts over every preflop board.
#include "tests/game/PokerTestCards.h"

#include "game/poker/PokerFastForm.h"
#include "game/poker/PokerOddsCalculator.h"

#include <gtest/gtest.h>
#include <memory>

namespace cvtest {
namespace {

int64_t EvaluatorStrength(const PokerHand& hand) {
    return int64_t(hand.mHandCategory) << 40 | int64_t(hand.mMainValue) << 20 | hand.mKickerValue;
}

struct FastDeal {
    const char* what;
    std::vector<const char*> holes; // per slot; "" leaves the slot unseated
    const char* board;
};

const std::vector<FastDeal>& FastDeals() {
    static const std::vector<FastDeal> deals = {
        {"two players, dry flop", {"As Kd", "7c 7h"}, "2s 9d Jc"},
        {"flush draws both ways", {"Ah Kh", "Qs Js"}, "2h 9h Ts"},
        {"straight draws and wheels", {"Ac 2d", "6s 7s", "3h 4h"}, "5c 8d Kc"},
        {"paired board, full houses", {"9c 9d", "Kh 2s", "Qd Qs"}, "Ks Kd 9h"},
        {"five players, slot 2 empty", {"As Ad", "Kc Kd", "", "8h 9h", "2c 3c"}, "Th Jh 4d"},
        {"turn: split pots likely", {"Ac 2c", "Ad 2d"}, "Kh Qs Js Th"},
        {"turn: straight flush draws", {"9h 8h", "As Ks", "Ah 2h"}, "7h 6h Qc 5s"},
        {"turn: quads on board", {"Ac 3d", "Kd 2s"}, "7c 7d 7h 7s"},
    };
    return deals;
}

std::unique_ptr<PokerOddsCalculator> CalculatorFor(const std::vector<const char*>& holes, const char* board,
                                                   bool fast) {
    auto calculator = std::make_unique<PokerOddsCalculator>();
    calculator->SetFastForm(fast);
    for (size_t slot = 0; slot < holes.size(); ++slot) {
        if (!*holes[slot])
            continue;
        for (const PokerCard& card : PokerCards(holes[slot]))
            calculator->AddCard(int32_t(slot), card.mSuit, card.mRank, true);
        for (const PokerCard& card : PokerCards(board))
            calculator->AddCard(int32_t(slot), card.mSuit, card.mRank, false);
    }
    return calculator;
}

std::string WinsText(const PokerOddsCalculator& calculator) {
    std::string text;
    for (int32_t slot = 0; slot < PokerOddsCalculator::kNumPlayers; ++slot)
        text += std::to_string(int64_t(calculator.GetWins(slot))) + " ";
    return text + "of " + std::to_string(calculator.GetNumOutcomes());
}

} // namespace

// Strengths order hands exactly as the evaluator's results do because they are those results: every
// field equal, for hands of every size from random parts of the deck.
TEST(PokerFastForm, StrengthIsTheEvaluatorsResult) {
    std::mt19937 random(77);
    struct Part {
        int lowest, highest, suits;
    };
    const Part parts[] = {{2, 14, 4}, {2, 7, 4}, {9, 14, 4}, {2, 14, 1}, {2, 14, 2}, {10, 14, 4}, {2, 5, 4}};
    for (const Part& part : parts)
        for (int count = 1; count <= PokerHand::kMaxCards; ++count)
            for (int deal = 0; deal < 3000; ++deal) {
                const std::vector<PokerCard> cards =
                    PokerRandomCards(random, count, part.lowest, part.highest, part.suits);
                PokerHand hand;
                PokerFastCards fast;
                hand.AddCards(cards.data(), int32_t(cards.size()));
                for (const PokerCard& card : cards)
                    PokerFastAdd(fast, PokerFastCardOf(card));
                hand.Evaluate(ePokerHighCard);
                ASSERT_EQ(PokerFastStrength(fast), EvaluatorStrength(hand))
                    << "category " << hand.mHandCategory << ", " << cards.size() << " cards, deal " << deal;
            }
}

// Every outcome of the flop and the turn marks the same winners both ways: each outcome is the river
// deal of its drawn cards, counted by both forms; the stage's totals agree as well.
TEST(PokerFastForm, SameMarksOnEveryOutcome) {
    bool first = true;
    for (const FastDeal& deal : FastDeals()) {
        const std::vector<PokerCard> board = PokerCards(deal.board);
        const int32_t stage =
            board.size() == 3 ? PokerOddsCalculator::kStageFlop : PokerOddsCalculator::kStageTurn;
        auto fast = CalculatorFor(deal.holes, deal.board, true);
        auto plain = CalculatorFor(deal.holes, deal.board, false);
        fast->GetWinningPercentages(stage, false);
        plain->GetWinningPercentages(stage, false);
        EXPECT_EQ(WinsText(*fast), WinsText(*plain)) << deal.what;

        // The deck left after the known cards, in the calculator's own draw order.
        std::vector<PokerCard> deck;
        for (int32_t i = 0; i < kPokerDeckSize; ++i) {
            const PokerCard card = PokerCard::FromDeckIndex(i);
            bool known = false;
            for (int32_t slot = 0; slot < PokerOddsCalculator::kNumPlayers; ++slot)
                for (int32_t k = 0; k < plain->GetHand(slot).mNumCards; ++k)
                    known = known || plain->GetHand(slot).mCards[k] == card;
            if (!known)
                deck.push_back(card);
        }
        int outcomes = 0;
        const auto check = [&](const std::string& river) {
            auto fastRiver = CalculatorFor(deal.holes, river.c_str(), true);
            auto plainRiver = CalculatorFor(deal.holes, river.c_str(), false);
            fastRiver->GetWinningPercentages(PokerOddsCalculator::kStageRiver, false);
            plainRiver->GetWinningPercentages(PokerOddsCalculator::kStageRiver, false);
            ASSERT_EQ(WinsText(*fastRiver), WinsText(*plainRiver)) << deal.what << " / " << river;
            ++outcomes;
        };
        const auto text = [](const PokerCard& card) {
            return std::string(1, "23456789TJQKA"[card.mRank - 2]) + "cdhs"[card.mSuit - 1];
        };
        for (size_t i = 0; i < deck.size(); ++i) {
            if (stage == PokerOddsCalculator::kStageTurn) {
                check(std::string(deal.board) + " " + text(deck[i]));
                continue;
            }
            for (size_t j = i + 1; j < deck.size(); ++j)
                check(std::string(deal.board) + " " + text(deck[i]) + " " + text(deck[j]));
        }
        EXPECT_EQ(outcomes, fast->GetNumOutcomes()) << deal.what;
        // Two players and the flop leave 45 cards: 990 pairs.
        if (first) {
            EXPECT_EQ(fast->GetNumOutcomes(), 990);
        }
        first = false;
    }
}

// Over all 1,712,304 boards of two seated hands both forms count the same wins, and so the same
// percentages. Aces against kings win about 82 in 100 boards (ties counting for both), seven-deuce
// against ace-five suited about 32, jack-ten suited against nines about 49.
TEST(PokerFastForm, SamePreflopCounts) {
    struct Deal {
        std::vector<const char*> holes;
        int32_t firstNear; // the first slot's percentage, give or take 2
    };
    const Deal deals[] = {
        {{"As Ah", "Kc Kd"}, 82},
        {{"7s 2d", "", "Ac 5c"}, 33},
        {{"Jh Th", "9c 9s"}, 49},
    };
    for (const Deal& deal : deals) {
        auto fast = CalculatorFor(deal.holes, "", true);
        auto plain = CalculatorFor(deal.holes, "", false);
        fast->PrepareHands(false);
        plain->PrepareHands(false);
        fast->PreflopWorker();
        plain->PreflopWorker();
        EXPECT_EQ(fast->GetNumOutcomes(), 1712304) << deal.holes[0];
        EXPECT_EQ(WinsText(*fast), WinsText(*plain)) << deal.holes[0];
        for (int32_t slot = 0; slot < PokerOddsCalculator::kNumPlayers; ++slot)
            EXPECT_EQ(fast->GetPercentages()[slot], plain->GetPercentages()[slot])
                << deal.holes[0] << " " << slot;
        EXPECT_NEAR(fast->GetPercentages()[0], deal.firstNear, 2) << deal.holes[0];
    }
}

} // namespace cvtest
