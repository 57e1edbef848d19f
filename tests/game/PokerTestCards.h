// Cards for the poker tests written as text: "As Kh 9c Td 2s", a rank (2-9, T, J, Q, K, A) and a suit
// (c 1, d 2, h 3, s 4) per card.
#pragma once
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/poker/PokerHand.h"

namespace cvtest {

inline PokerCard PokerCardOf(const char rank, const char suit) {
    const char* const ranks = "23456789TJQKA";
    const char* const suits = "cdhs";
    const char* const r = std::strchr(ranks, rank);
    const char* const s = std::strchr(suits, suit);
    return PokerCard(r && rank ? int32_t(r - ranks) + 2 : -1, s && suit ? int32_t(s - suits) + 1 : -1);
}

inline std::vector<PokerCard> PokerCards(const std::string& text) {
    std::vector<PokerCard> cards;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] != ' ') {
            cards.push_back(PokerCardOf(text[i], text[i + 1]));
            ++i;
        }
    return cards;
}

// A hand of hole and board cards, as the calculator gives them.
inline PokerHand PokerHandOf(const std::string& hole, const std::string& board, bool restricted) {
    PokerHand hand;
    for (const PokerCard& card : PokerCards(hole))
        hand.AddHoleCard(card);
    for (const PokerCard& card : PokerCards(board))
        hand.AddBoardCard(card);
    hand.mbRestricted = restricted;
    return hand;
}

// Distinct cards drawn at random from a part of the deck: the ranks lowest to highest and the first
// `suits` suits, so that small parts give many pairs, flushes and straights.
inline std::vector<PokerCard> PokerRandomCards(std::mt19937& random, int count, int lowest = 2,
                                               int highest = 14, int suits = 4) {
    std::vector<PokerCard> pool;
    // Made whole at once: the comparison tests draw hundreds of thousands of hands.
    pool.reserve(size_t(suits) * size_t(highest - lowest + 1));
    for (int suit = 1; suit <= suits; ++suit)
        for (int rank = lowest; rank <= highest; ++rank)
            pool.push_back(PokerCard(rank, suit));
    std::shuffle(pool.begin(), pool.end(), random);
    pool.resize(std::min<size_t>(pool.size(), size_t(count)));
    return pool;
}

} // namespace cvtest
