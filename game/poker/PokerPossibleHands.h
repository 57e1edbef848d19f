// What a hand's cards can make at all, for the evaluators' scans to skip a category the cards cannot
// reach (a scan for it would find nothing, so the result is the same).
#pragma once
#include "game/poker/PokerHand.h"

// From the cards' rank and suit counts (a card that repeats counts again). Cards outside a deck's ranks
// and suits leave every category possible.
struct PokerPossibleHands {
    bool mbFlush = true;    // five cards of one suit
    bool mbStraight = true; // five ranks in a row, or A-2-3-4-5
    bool mbFour = true;     // four cards of one rank
    bool mbThree = true;
    bool mbTwoPairs = true; // two ranks held twice, or one four times
    bool mbPair = true;
};

PokerPossibleHands FindPokerPossibleHands(const PokerCard* cards, int32_t n);
