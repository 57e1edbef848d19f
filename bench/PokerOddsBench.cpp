// Preflop odds of two seated hands over all 1,712,304 five-card boards under the open rule, on one core:
// the calculator's enumeration (its fast form) beside a plain enumeration of the same nested loops in
// which each hand is copied and evaluated by the hand record's sort-and-scan evaluator. Goal: the whole
// enumeration under 50 ms (`enumeration_ms`); `ratio_to_plain_enumeration` is the share of the plain
// enumeration's time it takes.
#include "game/poker/PokerOddsCalculator.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int32_t kBoards = 1712304;

// Aces against suited connectors: every category turns up.
void DealHands(PokerOddsCalculator& calculator) {
    calculator.InitializeHands();
    calculator.AddCard(0, 4, 14, true);
    calculator.AddCard(0, 3, 14, true);
    calculator.AddCard(1, 1, 8, true);
    calculator.AddCard(1, 1, 7, true);
    calculator.PrepareHands(false);
}

// The anchor: the same loops over the same deck, each outcome's hands copied, given the board and
// evaluated with the best category so far, wins counted as the calculator counts them.
uint32_t PlainEnumeration(const PokerHand* hands, const PokerCard* deck, int32_t n, uint32_t* wins) {
    uint32_t outcomes = 0;
    PokerCard board[PokerOddsCalculator::kPreflopBoardCards];
    for (int32_t a = 0; a < n; ++a) {
        board[0] = deck[a];
        for (int32_t b = a + 1; b < n; ++b) {
            board[1] = deck[b];
            for (int32_t c = b + 1; c < n; ++c) {
                board[2] = deck[c];
                for (int32_t d = c + 1; d < n; ++d) {
                    board[3] = deck[d];
                    for (int32_t e = d + 1; e < n; ++e) {
                        board[4] = deck[e];
                        ++outcomes;
                        int32_t bestCategory = 0, bestMain = 0, bestKicker = 0;
                        uint32_t marks = 0;
                        for (int32_t p = 0; p < 2; ++p) {
                            PokerHand hand = hands[p];
                            hand.AddCards(board, PokerOddsCalculator::kPreflopBoardCards);
                            hand.Evaluate(bestCategory);
                            const int32_t order = hand.CompareResult(bestCategory, bestMain, bestKicker);
                            if (order > 0) {
                                bestCategory = hand.mHandCategory;
                                bestMain = hand.mMainValue;
                                bestKicker = hand.mKickerValue;
                                marks = 1u << p;
                            } else if (order == 0) {
                                marks |= 1u << p;
                            }
                        }
                        wins[0] += marks & 1u;
                        wins[1] += (marks >> 1) & 1u;
                    }
                }
            }
        }
    }
    return outcomes;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PokerPreflopTwoHands(benchmark::State& state) {
    static PokerOddsCalculator calculator;
    DealHands(calculator);
    PokerHand hands[2] = {calculator.GetHand(0), calculator.GetHand(1)};
    // The deck in the calculator's order: the 52 cards less the four known ones.
    PokerCard deck[kPokerDeckSize];
    int32_t n = 0;
    for (int32_t i = 0; i < kPokerDeckSize; ++i) {
        const PokerCard card = PokerCard::FromDeckIndex(i);
        bool known = false;
        for (const PokerHand& hand : hands)
            for (int32_t k = 0; k < hand.mNumCards; ++k)
                known = known || hand.mCards[k] == card;
        if (!known)
            deck[n++] = card;
    }
    double seconds = 0, anchor = 0;
    uint32_t plainWins[2] = {};
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        calculator.PreflopWorker();
        seconds += SecondsSince(start);
        benchmark::DoNotOptimize(calculator.GetPercentages()[0]);
        if (calculator.GetNumOutcomes() != kBoards)
            state.SkipWithError("the calculator did not see every board");

        start = std::chrono::steady_clock::now();
        plainWins[0] = plainWins[1] = 0;
        const uint32_t outcomes = PlainEnumeration(hands, deck, n, plainWins);
        anchor += SecondsSince(start);
        benchmark::DoNotOptimize(plainWins[0]);
        if (outcomes != uint32_t(kBoards) || float(plainWins[0]) != calculator.GetWins(0) ||
            float(plainWins[1]) != calculator.GetWins(1))
            state.SkipWithError("the two enumerations disagree");
    }
    state.counters["enumeration_ms"] = seconds * 1000.0 / double(state.iterations());
    state.counters["plain_enumeration_ms"] = anchor * 1000.0 / double(state.iterations());
    state.counters["ratio_to_plain_enumeration"] = anchor > 0.0 ? seconds / anchor : 0.0;
}
BENCHMARK(BM_PokerPreflopTwoHands)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
