// The poker script functions: the card game's scripts deal known cards to the odds calculator and get
// each player's winning percentage, the preflop ones polled from the calculator's worker. Player slots
// are 0 to 4; result tables index them 1 to 5. Nothing here reports an error.
#include "foundation/ScalarMath.h"
#include "game/poker/PokerOddsCalculator.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The value of every key while the preflop worker has no results.
constexpr int32_t kNoPercentage = -1;

// A script number truncated toward zero; a missing or non-number argument reads as 0, and one beyond
// the integers as the lowest integer, which no argument range holds.
int32_t WholeNumberArg(lua_State* L, int index) {
    return TruncateToInt32(static_cast<float>(lua_tonumber(L, index)));
}

// The one result: a table of keys 1 to 5, the percentages of slots 0 to 4 (kNoPercentage for all
// without them).
int ReturnPercentages(lua_State* L, const int32_t* percentages) {
    lua_settop(L, 0);
    lua_newtable(L);
    for (int32_t slot = 0; slot < PokerOddsCalculator::kNumPlayers; ++slot) {
        lua_pushnumber(L, static_cast<lua_Number>(slot + 1));
        lua_pushnumber(L, static_cast<lua_Number>(percentages ? percentages[slot] : kNoPercentage));
        lua_settable(L, -3);
    }
    return 1;
}

int luaPokerInitializeHands(lua_State* L) {
    lua_settop(L, 0);
    PokerOddsCalculator::Get().InitializeHands();
    return 0;
}

// PokerAddCard(player, suit, rank, hole): a slot outside 0 to 4, a suit outside 1 to 4, a rank outside 2
// to 14 or a full list adds nothing.
int luaPokerAddCard(lua_State* L) {
    const int32_t player = WholeNumberArg(L, 1);
    const int32_t suit = WholeNumberArg(L, 2);
    const int32_t rank = WholeNumberArg(L, 3);
    const bool hole = ScriptArgToBool(L, 4);
    lua_settop(L, 0);
    PokerOddsCalculator::Get().AddCard(player, suit, rank, hole);
    return 0;
}

// PokerGetWinningPercentages(stage, restricted): stage 2 with the flop known, 3 with the turn, 4 with the
// river; any other stage gives 0 for every slot.
int luaPokerGetWinningPercentages(lua_State* L) {
    const int32_t stage = WholeNumberArg(L, 1);
    const bool restricted = ScriptArgToBool(L, 2);
    return ReturnPercentages(L, PokerOddsCalculator::Get().GetWinningPercentages(stage, restricted));
}

int luaPokerInitPreflopCalculation(lua_State* L) {
    const bool restricted = ScriptArgToBool(L, 1);
    lua_settop(L, 0);
    PokerOddsCalculator::Get().StartPreflop(restricted);
    return 0;
}

// A finished run's results come once; every other poll gives -1 for every key.
int luaPokerGetWinningPercentagesPreFlop(lua_State* L) {
    return ReturnPercentages(L, PokerOddsCalculator::Get().GetPreflopResults());
}

} // namespace

CV_SCRIPT_FUNCTION(Poker, PokerInitializeHands, &luaPokerInitializeHands);
CV_SCRIPT_FUNCTION(Poker, PokerAddCard, &luaPokerAddCard);
CV_SCRIPT_FUNCTION(Poker, PokerGetWinningPercentages, &luaPokerGetWinningPercentages);
CV_SCRIPT_FUNCTION(Poker, PokerInitPreflopCalculation, &luaPokerInitPreflopCalculation);
CV_SCRIPT_FUNCTION(Poker, PokerGetWinningPercentagesPreFlop, &luaPokerGetWinningPercentagesPreFlop);
