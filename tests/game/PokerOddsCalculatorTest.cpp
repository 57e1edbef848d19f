// The odds calculator: the deck and the known cards, the stages' outcome counts and percentages with
// their rounding, ties, unseated slots, cards the scripts must not be able to place, and the preflop
// worker's life (results once, a new start stopping the old run, a thread that cannot start or be made).
#include "tests/game/PokerTestCards.h"

#include "foundation/GlobalHeap.h"
#include "foundation/Thread.h"
#include "game/poker/PokerOddsCalculator.h"

#include <gtest/gtest.h>
#include <memory>

namespace cvtest {
namespace {

// Slot holes, with the board given to every seated slot, as the card game's scripts deal.
void Deal(PokerOddsCalculator& calculator, const std::vector<const char*>& holes, const char* board) {
    calculator.InitializeHands();
    for (size_t slot = 0; slot < holes.size(); ++slot) {
        if (!*holes[slot])
            continue;
        for (const PokerCard& card : PokerCards(holes[slot]))
            calculator.AddCard(int32_t(slot), card.mSuit, card.mRank, true);
        for (const PokerCard& card : PokerCards(board))
            calculator.AddCard(int32_t(slot), card.mSuit, card.mRank, false);
    }
}

std::string PercentText(const int32_t* percentages) {
    if (!percentages)
        return "none";
    std::string text;
    for (int32_t slot = 0; slot < PokerOddsCalculator::kNumPlayers; ++slot)
        text += (slot ? " " : "") + std::to_string(percentages[slot]);
    return text;
}

// Polls the worker for up to a minute.
const int32_t* WaitForPreflop(PokerOddsCalculator& calculator) {
    for (int wait = 0; wait < 60000; ++wait) {
        if (const int32_t* results = calculator.GetPreflopResults())
            return results;
        SleepMilliseconds(1);
    }
    return nullptr;
}

bool RefuseThreadStart() {
    return false;
}

} // namespace

// Shares between the ends never show as an end; the rest round half up; no outcome gives 0.
TEST(PokerOdds, Rounding) {
    struct Case {
        float wins;
        int32_t outcomes;
        int32_t percent;
    };
    const Case cases[] = {
        {1, 3, 33}, {2, 3, 67}, {1, 200, 1}, {199, 200, 99}, {1, 44, 2},      {43, 44, 98},
        {1, 8, 13}, {3, 8, 38}, {0, 44, 0},  {44, 44, 100},  {1, 1712304, 1}, {1712303, 1712304, 99},
        {1, 0, 0},  {0, 0, 0},  {5, 10, 50}, {201, 400, 50}, {399, 400, 99},  {2, 400, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PokerOddsCalculator::RoundedPercentage(c.wins, c.outcomes), c.percent)
            << c.wins << " of " << c.outcomes;
}

// The river: one outcome; the better hand takes 100 and the other 0, a split pot gives 100 to both,
// and unseated slots stay 0 whatever the others hold.
TEST(PokerOdds, RiverWinnerAndSplitPot) {
    PokerOddsCalculator calculator;
    Deal(calculator, {"As Ad", "Kc Kd"}, "2h 7s 9c Jd 3c");
    EXPECT_EQ(PercentText(calculator.GetWinningPercentages(4, false)), "100 0 0 0 0");
    EXPECT_EQ(calculator.GetNumOutcomes(), 1);

    Deal(calculator, {"", "As Kd", "", "Ac Kh"}, "2h 7s 9c Jd 3c");
    EXPECT_EQ(PercentText(calculator.GetWinningPercentages(4, false)), "0 100 0 100 0");
    EXPECT_EQ(calculator.GetWins(1), 1.0f);
    EXPECT_EQ(calculator.GetWins(3), 1.0f);

    // The board plays for everyone: three players tie.
    Deal(calculator, {"2c 3d", "2d 3c", "4h 2s"}, "Ts Js Qs Ks As");
    EXPECT_EQ(PercentText(calculator.GetWinningPercentages(4, false)), "100 100 100 0 0");
}

// The turn with 44 cards to come: the kings win only on the last king (quads), 1 of 44.
TEST(PokerOdds, TurnOneOutOfFortyFour) {
    PokerOddsCalculator calculator;
    Deal(calculator, {"Ac Ad", "Kc Kd"}, "Ah Kh 7c 2d");
    EXPECT_EQ(PercentText(calculator.GetWinningPercentages(3, false)), "98 2 0 0 0");
    EXPECT_EQ(calculator.GetNumOutcomes(), 44);
    EXPECT_EQ(calculator.GetWins(1), 1.0f);
    EXPECT_EQ(calculator.GetNumDeck(), 44);
}

// The flop with 45 cards left: 990 outcomes. A stage other than 2, 3 or 4 evaluates nothing and gives 0
// for every slot; asking again for the flop gives the same again (known cards are removed once).
TEST(PokerOdds, StagesAndNoOutcome) {
    PokerOddsCalculator calculator;
    Deal(calculator, {"Ac Ad", "7h 8h"}, "9h Th 2c");
    const int32_t* const percentages = calculator.GetWinningPercentages(2, false);
    const std::string flop = PercentText(percentages);
    EXPECT_EQ(calculator.GetNumOutcomes(), 990);
    // The open-ended straight-flush draw is ahead of the aces with two cards to come.
    EXPECT_GT(percentages[0], 35);
    EXPECT_LT(percentages[0], 50);
    EXPECT_GT(percentages[1], 50);
    EXPECT_LT(percentages[1], 65);
    EXPECT_EQ(percentages[2], 0);
    EXPECT_EQ(calculator.GetNumDeck(), 45);
    for (const int32_t stage : {0, 1, 5, -2})
        EXPECT_EQ(PercentText(calculator.GetWinningPercentages(stage, false)), "0 0 0 0 0") << stage;
    EXPECT_EQ(calculator.GetNumOutcomes(), 0);
    EXPECT_EQ(PercentText(calculator.GetWinningPercentages(2, false)), flop);
    EXPECT_EQ(calculator.GetNumDeck(), 45);
}

// Known cards leave the deck once: a board card given to two hands, or a card given twice, is removed
// once; the last card fills the hole it leaves.
TEST(PokerOdds, DeckRemoval) {
    PokerOddsCalculator calculator;
    EXPECT_EQ(calculator.GetNumDeck(), 52);
    Deal(calculator, {"Ac Ad", "Kc Kd"}, "2h 7s 9c");
    calculator.AddCard(0, 1, 14, true); // the ace of clubs again
    calculator.GetWinningPercentages(7, false);
    EXPECT_EQ(calculator.GetNumDeck(), 45);
    calculator.InitializeHands();
    EXPECT_EQ(calculator.GetNumDeck(), 52);
}

// Out-of-range slots, ranks and suits, and cards past a list's capacity, change nothing.
TEST(PokerOdds, IgnoredCards) {
    PokerOddsCalculator calculator;
    struct Case {
        int32_t player, suit, rank;
    };
    const Case ignored[] = {{5, 1, 10},         {-1, 1, 10},      {0, 0, 10},  {0, 5, 10},
                            {0, 1, 1},          {0, 1, 15},       {0, -1, -1}, {INT32_MIN, 1, 10},
                            {0, INT32_MIN, 10}, {0, 1, INT32_MIN}};
    for (const Case& c : ignored) {
        calculator.AddCard(c.player, c.suit, c.rank, true);
        calculator.AddCard(c.player, c.suit, c.rank, false);
    }
    for (int32_t slot = 0; slot < PokerOddsCalculator::kNumPlayers; ++slot)
        EXPECT_EQ(calculator.GetHand(slot).mNumCards, 0) << slot;

    for (int32_t rank = 2; rank <= 7; ++rank) {
        calculator.AddCard(4, 2, rank, true);
        calculator.AddCard(4, 3, rank, false);
    }
    EXPECT_EQ(calculator.GetHand(4).mNumHole, 4);
    EXPECT_EQ(calculator.GetHand(4).mNumBoard, 5);
    EXPECT_EQ(calculator.GetHand(4).mNumCards, 9);
    EXPECT_EQ(calculator.GetHand(4).mHoleCards[3], PokerCard(5, 2));
    // The one seated slot wins every outcome.
    EXPECT_EQ(PercentText(calculator.GetWinningPercentages(4, true)), "0 0 0 0 100");
}

// The restricted rule at the river: four hole cards each, two of them and three board cards count.
TEST(PokerOdds, RestrictedRiver) {
    PokerOddsCalculator calculator;
    // Open rule: the first player's single heart makes a flush with the board's four. Restricted, that
    // is no flush, and both players pair the board's ace: the second one's king kicker beats the queen.
    Deal(calculator, {"Ah Qc 7d 3s", "As Ks Kd 2c"}, "2h 5h 8h 9h Ad");
    EXPECT_EQ(PercentText(calculator.GetWinningPercentages(4, false)), "100 0 0 0 0");
    EXPECT_EQ(PercentText(calculator.GetWinningPercentages(4, true)), "0 100 0 0 0");
    EXPECT_TRUE(calculator.GetHand(0).mbRestricted);
    calculator.InitializeHands();
    EXPECT_FALSE(calculator.GetHand(0).mbRestricted);
}

// The worker's results come once: the poll before the end gives nothing, the first after it the
// percentages, the next nothing again.
TEST(PokerOdds, PreflopResultsOnce) {
    PokerOddsCalculator calculator;
    EXPECT_EQ(calculator.GetPreflopResults(), nullptr);
    Deal(calculator, {"As Ah", "Kc Kd"}, "");
    calculator.StartPreflop(false);
    EXPECT_TRUE(calculator.HasPreflopWorker());
    const int32_t* results = WaitForPreflop(calculator);
    ASSERT_NE(results, nullptr);
    const std::string first = PercentText(results);
    EXPECT_FALSE(calculator.HasPreflopWorker());
    EXPECT_EQ(calculator.GetPreflopResults(), nullptr);

    // The same deal worked on this thread gives the same percentages.
    PokerOddsCalculator direct;
    Deal(direct, {"As Ah", "Kc Kd"}, "");
    direct.PrepareHands(false);
    direct.PreflopWorker();
    EXPECT_EQ(first, PercentText(direct.GetPercentages()));
    EXPECT_EQ(direct.GetNumOutcomes(), 1712304);
}

// A second start stops and waits for the first run: only the second run's results arrive, once.
TEST(PokerOdds, SecondStartReplacesTheFirst) {
    PokerOddsCalculator calculator;
    // A long restricted run first.
    Deal(calculator, {"As Ah Kc Kd", "Qs Qh Jc Jd"}, "");
    calculator.StartPreflop(true);
    Deal(calculator, {"7s 2d", "Ac 5c"}, "");
    calculator.StartPreflop(false);
    const int32_t* results = WaitForPreflop(calculator);
    ASSERT_NE(results, nullptr);

    PokerOddsCalculator direct;
    Deal(direct, {"7s 2d", "Ac 5c"}, "");
    direct.PrepareHands(false);
    direct.PreflopWorker();
    EXPECT_EQ(PercentText(results), PercentText(direct.GetPercentages()));
    EXPECT_EQ(calculator.GetPreflopResults(), nullptr);
}

// A worker told to stop gives up at once without percentages; stopping the calculator's worker frees it.
TEST(PokerOdds, StopFlag) {
    PokerOddsCalculator direct;
    Deal(direct, {"As Ah", "Kc Kd"}, "");
    direct.PrepareHands(false);
    direct.SetStopPreflop(true);
    direct.PreflopWorker();
    EXPECT_EQ(direct.GetNumOutcomes(), 0);
    EXPECT_EQ(PercentText(direct.GetPercentages()), "0 0 0 0 0");

    PokerOddsCalculator calculator;
    Deal(calculator, {"As Ah Kc Kd", "Qs Qh Jc Jd"}, "");
    calculator.StartPreflop(true);
    calculator.StopPreflop();
    EXPECT_FALSE(calculator.HasPreflopWorker());
    EXPECT_EQ(calculator.GetPreflopResults(), nullptr);
    // A calculator destroyed with its worker running stops it first.
    auto running = std::make_unique<PokerOddsCalculator>();
    Deal(*running, {"As Ah Kc Kd", "Qs Qh Jc Jd"}, "");
    running->StartPreflop(true);
    running.reset();
}

// A worker thread that cannot start leaves the work to the calling thread: the next poll has results.
TEST(PokerOdds, ThreadThatCannotStart) {
    Thread::SetStartGate(&RefuseThreadStart);
    PokerOddsCalculator calculator;
    Deal(calculator, {"As Ah", "Kc Kd"}, "");
    calculator.StartPreflop(false);
    Thread::SetStartGate(nullptr);
    const int32_t* results = calculator.GetPreflopResults();
    ASSERT_NE(results, nullptr);
    EXPECT_GT(results[0], 75);
    EXPECT_LT(results[1], 25);
    EXPECT_EQ(calculator.GetPreflopResults(), nullptr);
}

// A worker thread that cannot even be made (no memory for it) leaves the work to the calling thread as
// well: the script polling the next frame gets the percentages, not -1 for ever. The copy exists from
// an earlier start, so only the thread's own block is refused.
TEST(PokerOdds, ThreadThatCannotBeMade) {
    PokerOddsCalculator calculator;
    Deal(calculator, {"As Ah Kc Kd", "Qs Qh Jc Jd"}, "");
    calculator.StartPreflop(true);
    Deal(calculator, {"As Ah", "Kc Kd"}, "");
    GlobalHeap::SetRefusalThresholdForTest(1);
    calculator.StartPreflop(false);
    GlobalHeap::SetRefusalThresholdForTest(0);
    EXPECT_FALSE(calculator.HasPreflopWorker());
    const int32_t* results = calculator.GetPreflopResults();
    ASSERT_NE(results, nullptr);
    EXPECT_GT(results[0], 75);
    EXPECT_LT(results[1], 25);
    EXPECT_EQ(calculator.GetPreflopResults(), nullptr);
}

} // namespace cvtest
