// The poker script functions driven by scripts: cards dealt to slots 0 to 4, percentage tables keyed 1
// to 5, the preflop worker polled every frame (-1 values, the results once, -1 again), a new start
// replacing a running one, arguments that must not place a card, and an engine restart that ends a
// running worker.
#include "tests/scriptapi/ScriptApiFixture.h"
#include "tests/scriptapi/StartedEngineTest.h"

#include "app/GameEngine.h"
#include "app/seams/SubsystemSeams.h"
#include "foundation/Thread.h"
#include "game/poker/PokerOddsCalculator.h"

#include <cstdio>

namespace cvtest {
namespace {

// The table as "v1 v2 v3 v4 v5", and the number of its keys.
const char* const kPokerHelpers =
    "function PokerText(t)\n"
    "  local keys = 0\n"
    "  for _ in pairs(t) do keys = keys + 1 end\n"
    "  return table.concat({t[1], t[2], t[3], t[4], t[5]}, ' ') .. ' #' .. keys\n"
    "end\n"
    "function PokerDeal(holes, board)\n"
    "  PokerInitializeHands()\n"
    "  for slot, cards in pairs(holes) do\n"
    "    for _, c in ipairs(cards) do PokerAddCard(slot, c[1], c[2], true) end\n"
    "    for _, c in ipairs(board) do PokerAddCard(slot, c[1], c[2], false) end\n"
    "  end\n"
    "end\n";

class PokerFunctions : public ScriptApiTest {
protected:
    PokerFunctions() {
        PokerOddsCalculator::Get().StopPreflop();
        PokerOddsCalculator::Get().InitializeHands();
        Eval(kPokerHelpers);
    }
    ~PokerFunctions() override {
        PokerOddsCalculator::Get().StopPreflop();
        PokerOddsCalculator::Get().InitializeHands();
    }
    // Polls as a script would each frame, for up to a minute; the polls' texts until the first with
    // results, and that one.
    static std::vector<std::string> PollUntilResults() {
        std::vector<std::string> polls;
        for (int frame = 0; frame < 60000; ++frame) {
            polls.push_back(Eval("return PokerText(PokerGetWinningPercentagesPreFlop())"));
            if (polls.back().rfind("-1 ", 0) != 0)
                break;
            SleepMilliseconds(1);
        }
        return polls;
    }
};

std::string HandText(int32_t slot) {
    const PokerHand& hand = PokerOddsCalculator::Get().GetHand(slot);
    std::string text;
    for (int32_t i = 0; i < hand.mNumCards; ++i)
        text += (i ? " " : "") + std::to_string(hand.mCards[i].mRank) + "/" +
                std::to_string(hand.mCards[i].mSuit);
    return text;
}

} // namespace

// PokerAddCard(0, 2, 14, true) gives slot 0 the ace of suit 2 as a hole card; numbers are truncated
// toward zero and numeric strings read as their numbers; everything out of range, or no number, places
// nothing.
TEST_F(PokerFunctions, AddCardArguments) {
    Eval("PokerAddCard(0, 2, 14, true)");
    EXPECT_EQ(HandText(0), "14/2");
    EXPECT_EQ(PokerOddsCalculator::Get().GetHand(0).mNumHole, 1);
    Eval("PokerAddCard(1, 3.9, 10.99, nil)");
    EXPECT_EQ(HandText(1), "10/3");
    EXPECT_EQ(PokerOddsCalculator::Get().GetHand(1).mNumBoard, 1);
    Eval("PokerAddCard('2', '4', '2', 1)");
    EXPECT_EQ(HandText(2), "2/4");
    EXPECT_EQ(PokerOddsCalculator::Get().GetHand(2).mNumHole, 1);

    const char* const ignored[] = {
        "PokerAddCard(5, 1, 10, true)",
        "PokerAddCard(-1, 1, 10, true)",
        "PokerAddCard(4, 0, 10, true)",
        "PokerAddCard(4, 5, 10, true)",
        "PokerAddCard(4, 1, 1, true)",
        "PokerAddCard(4, 1, 15, true)",
        "PokerAddCard(4, 1, 0/0, true)",
        "PokerAddCard(4, 1e38, 10, true)",
        "PokerAddCard(-1e38, 1, 10, true)",
        "PokerAddCard(4, 'x', 10, true)",
        "PokerAddCard(4, {}, 10, true)",
        "PokerAddCard(4)",
        "PokerAddCard()",
        "PokerAddCard(4, 0.5, 10, true)",
    };
    for (const char* call : ignored) {
        Eval(call);
        EXPECT_EQ(HandText(4), "") << call;
    }
    // 4.9 truncates to slot 4 and 14.5 to the ace.
    Eval("PokerAddCard(4.9, 1, 14.5, true)");
    EXPECT_EQ(HandText(4), "14/1");
    EXPECT_EQ(HandText(3), "");
}

// Only slots 0 and 1 seated, the river known: the table holds 0 at keys 3 to 5; a split pot gives 100
// to both; a stage that is none of 2, 3 and 4 gives 0 everywhere.
TEST_F(PokerFunctions, WinningPercentages) {
    Eval("PokerDeal({[0] = {{4, 14}, {2, 14}}, [1] = {{1, 13}, {2, 13}}}, "
         "{{3, 2}, {4, 7}, {1, 9}, {2, 11}, {1, 3}})");
    EXPECT_EQ(Eval("return PokerText(PokerGetWinningPercentages(4, false))"), "100 0 0 0 0 #5");
    EXPECT_EQ(Eval("return PokerText(PokerGetWinningPercentages(1, false))"), "0 0 0 0 0 #5");
    EXPECT_EQ(Eval("return PokerText(PokerGetWinningPercentages())"), "0 0 0 0 0 #5");

    Eval("PokerDeal({[1] = {{4, 14}, {2, 13}}, [3] = {{1, 14}, {3, 13}}}, "
         "{{3, 2}, {4, 7}, {1, 9}, {2, 11}, {1, 3}})");
    EXPECT_EQ(Eval("return PokerText(PokerGetWinningPercentages(4, false))"), "0 100 0 100 0 #5");

    // The turn, 44 cards to come: the kings need the last king.
    Eval("PokerDeal({[0] = {{1, 14}, {2, 14}}, [1] = {{1, 13}, {2, 13}}}, {{3, 14}, {3, 13}, {1, 7}, {2, "
         "2}})");
    EXPECT_EQ(Eval("return PokerText(PokerGetWinningPercentages(3.7, nil))"), "98 2 0 0 0 #5");
    // Restricted with two hole cards each and the full board, as the open rule here.
    EXPECT_EQ(Eval("PokerAddCard(0, 4, 5, false) return PokerText(PokerGetWinningPercentages(4, 1))"),
              "100 0 0 0 0 #5");
    EXPECT_TRUE(PokerOddsCalculator::Get().GetHand(0).mbRestricted);
}

// Polled every frame after the start: tables of -1 until the worker ends, then the percentages once,
// then -1 again.
TEST_F(PokerFunctions, PreflopPolling) {
    EXPECT_EQ(Eval("return PokerText(PokerGetWinningPercentagesPreFlop())"), "-1 -1 -1 -1 -1 #5");
    // Restricted, four hole cards each: a run long enough to be polled while it works.
    Eval("PokerDeal({[0] = {{4, 14}, {3, 14}, {1, 13}, {2, 13}}, [2] = {{4, 12}, {3, 12}, {1, 11}, {2, "
         "11}}}, {})");
    Eval("PokerInitPreflopCalculation(true)");
    const std::vector<std::string> polls = PollUntilResults();
    ASSERT_GE(polls.size(), 2u);
    EXPECT_EQ(polls.front(), "-1 -1 -1 -1 -1 #5");
    const std::string& results = polls.back();
    ASSERT_NE(results.rfind("-1 ", 0), 0u) << "no results";
    // Slots 1, 3 and 4 are not seated.
    int a = -1, b = -1, c = -1, d = -1, e = -1;
    ASSERT_EQ(std::sscanf(results.c_str(), "%d %d %d %d %d", &a, &b, &c, &d, &e), 5);
    EXPECT_GT(a, 50);
    EXPECT_EQ(b, 0);
    EXPECT_GT(c, 1);
    EXPECT_LT(c, 50);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(Eval("return PokerText(PokerGetWinningPercentagesPreFlop())"), "-1 -1 -1 -1 -1 #5");
    EXPECT_EQ(Eval("return PokerText(PokerGetWinningPercentagesPreFlop())"), "-1 -1 -1 -1 -1 #5");
}

// A second start stops and waits for the first run: the results that arrive are the second deal's.
TEST_F(PokerFunctions, SecondStartReplacesTheFirst) {
    Eval("PokerDeal({[0] = {{4, 14}, {3, 14}, {1, 13}, {2, 13}}, [1] = {{4, 12}, {3, 12}, {1, 11}, {2, "
         "11}}}, {})");
    Eval("PokerInitPreflopCalculation(true)");
    // Seven-deuce offsuit against ace-five suited, the open rule.
    Eval("PokerDeal({[0] = {{4, 7}, {2, 2}}, [1] = {{1, 14}, {1, 5}}}, {})");
    Eval("PokerInitPreflopCalculation(false)");
    const std::vector<std::string> polls = PollUntilResults();
    EXPECT_EQ(polls.back(), "33 68 0 0 0 #5");
    EXPECT_EQ(Eval("return PokerText(PokerGetWinningPercentagesPreFlop())"), "-1 -1 -1 -1 -1 #5");
}

// A new hand starts with a fresh deck and empty hands: nothing of the last deal is left.
TEST_F(PokerFunctions, InitializeHands) {
    Eval("PokerDeal({[0] = {{4, 14}, {2, 14}}}, {{3, 2}})");
    EXPECT_EQ(HandText(0), "14/4 14/2 2/3");
    Eval("PokerInitializeHands(1, 2, 3)");
    EXPECT_EQ(HandText(0), "");
    EXPECT_EQ(PokerOddsCalculator::Get().GetNumDeck(), 52);
}

namespace {

class PokerEngineRestart : public StartedEngineTest {
protected:
    void TearDown() override {
        StartedEngineTest::TearDown();
        PokerOddsCalculator::Get().StopPreflop();
        PokerOddsCalculator::Get().InitializeHands();
    }
};

} // namespace

// An engine restart with a preflop worker running stops it, waits for it and frees its copy before the
// next cycle starts; the next cycle's scripts start afresh.
TEST_F(PokerEngineRestart, EndsARunningWorker) {
    gGameSeams.PokerOddsShutdown = &PokerOddsCalculator::Shutdown;
    EXPECT_EQ(Run("PokerInitializeHands() "
                  "for r = 11, 14 do PokerAddCard(0, 4, r, true) PokerAddCard(1, 3, r, true) end "
                  "PokerInitPreflopCalculation(true) return 'started'"),
              "started");
    EXPECT_TRUE(PokerOddsCalculator::Get().HasPreflopWorker());
    GameEngine::RequestRestart();
    GameEngine::Shutdown();
    EXPECT_FALSE(PokerOddsCalculator::Get().HasPreflopWorker());
    ASSERT_TRUE(GameEngine::Initialize(""));
    if (!ScriptManager::GetState())
        ScriptManager::Initialize();
    EXPECT_EQ(Run("local t = PokerGetWinningPercentagesPreFlop() return t[1]"), "-1");
}

} // namespace cvtest
