// Fuzz target: the poker script functions called with arguments of every kind (slots, suits and ranks in
// and out of range, fractions, NaN and huge numbers, numeric and other strings, tables, booleans, nil),
// starting and polling the preflop worker in any order. No call may raise a script error, and no card
// outside the deck's ranks and suits, and no list past its capacity, may reach the calculator's hands.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptCallText.h"
#include "game/poker/PokerOddsCalculator.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <string>

namespace {

const char* const kPokerFunctions[] = {
    "PokerInitializeHands",
    "PokerAddCard",
    "PokerAddCard",
    "PokerAddCard",
    "PokerGetWinningPercentages",
    "PokerInitPreflopCalculation",
    "PokerGetWinningPercentagesPreFlop",
};
const char* const kPokerArguments[] = {
    "nil", "true", "false", "0",   "1",    "2",   "3",  "4",  "5",      "-1",   "6",
    "7",   "9",    "10",    "11",  "12",   "13",  "14", "15", "1.5",    "4.99", "-0.5",
    "0/0", "1e38", "-1e38", "'2'", "'14'", "'x'", "''", "{}", "{1, 2}", "2^31", "-2^31",
};
constexpr size_t kPokerMaxArguments = 4;
constexpr size_t kPokerMaxCalls = 48;

void CheckHands() {
    const PokerOddsCalculator& calculator = PokerOddsCalculator::Get();
    for (int32_t slot = 0; slot < PokerOddsCalculator::kNumPlayers; ++slot) {
        const PokerHand& hand = calculator.GetHand(slot);
        if (hand.mNumCards < 0 || hand.mNumCards > PokerHand::kMaxCards ||
            hand.mNumHole > PokerHand::kMaxHoleCards || hand.mNumBoard > PokerHand::kMaxBoardCards ||
            hand.mNumHole + hand.mNumBoard > hand.mNumCards)
            FuzzFail("a hand's list passed its capacity");
        for (int32_t i = 0; i < hand.mNumCards; ++i)
            if (!hand.mCards[i].IsValid())
                FuzzFail("a card outside the deck reached a hand");
    }
    for (int32_t slot = 0; slot < PokerOddsCalculator::kNumPlayers; ++slot) {
        const int32_t percent = calculator.GetPercentages()[slot];
        if (percent < 0 || percent > 100)
            FuzzFail("a percentage outside 0 to 100");
    }
}

} // namespace

// Each input runs on a new script state over the one calculator, which starts and ends each input empty
// with no worker.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    const std::string script =
        ScriptCallsOf(data, size, kPokerFunctions, kPokerArguments, kPokerMaxArguments, kPokerMaxCalls);
    if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    CheckHands();
    lua_settop(L, 0);
    ScriptManager::Shutdown();
    PokerOddsCalculator::Shutdown();
    PokerOddsCalculator::Get().InitializeHands();
    cache.Shutdown();
    return 0;
}

// A deal of two hands and the flop, the flop's odds, a preflop start polled twice and restarted under
// the restricted rule; calls with out-of-range and odd arguments.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    out.push_back({0, 0,                                   // PokerInitializeHands()
                   1, 4, 3,  4, 17, 1, 1, 4, 3,  5, 17, 1, // slot 0: two aces
                   1, 4, 4,  4, 16, 1, 1, 4, 4,  5, 16, 1, // slot 1: two kings
                   1, 4, 3,  6, 5,  2, 1, 4, 4,  6, 5,  2, // the flop, to both
                   1, 4, 3,  7, 11, 2, 1, 4, 4,  7, 11, 2, 1, 4,
                   3, 4, 12, 2, 1,  4, 4, 4, 12, 2, 4,  2, 5, 2, // the flop's odds
                   5, 1, 2,  6, 0,  6, 0, 5, 1,  1, 6,  0});     // preflop: start, poll, restart
    out.push_back({1,  4,  8,  4, 17, 1,  1,  4,  9,  4, 17, 1, 1,  4,  3,  3,  17, 1, 1,  4,
                   3,  8,  17, 1, 1,  4,  3,  4,  18, 1, 1,  4, 22, 23, 24, 25, 1,  4, 26, 27,
                   28, 29, 1,  4, 20, 21, 30, 31, 4,  2, 32, 1, 4,  2,  6,  0,  4,  0});
}
