// The fast form's tables, computed once at start-up from the ranks alone.
#include "game/poker/PokerFastForm.h"

namespace {

constexpr int32_t kRankBits = 13;
constexpr int32_t kAceBit = kRankBits - 1;
// The ranks of a straight.
constexpr int32_t kStraightLength = 5;
constexpr uint32_t kFiveHighStraightRanks = 0x100Fu; // A, 2, 3, 4, 5
// The ace-low straight packs its ace first: 14 2 3 4 5.
constexpr uint32_t kAceLowStraightValue = 0xE2345u;

// Walks down from the ace and gives each rank found the next lower nibble. Mask 0x100F (A 5 4 3 2)
// gives 0xE5432, and an empty mask gives 0.
uint32_t TopFive(uint32_t mask) {
    uint32_t value = 0;
    int32_t taken = 0;
    for (int32_t bit = kAceBit; bit >= 0 && taken < kStraightLength; --bit)
        if (mask & (1u << bit))
            value |= uint32_t(bit + kPokerRankLowest) << PokerHand::kPackShifts[taken++];
    return value;
}

// Windows of five bits slide from 0x1F00 (ten to ace) down to 0x1F (two to six), so the first
// match is the highest. The ace-low form comes last, so A 2 3 4 5 6 counts as six-high.
uint32_t Straight(uint32_t mask) {
    for (int32_t top = kAceBit; top >= kStraightLength - 1; --top) {
        const uint32_t run = ((1u << kStraightLength) - 1) << (top - (kStraightLength - 1));
        if ((mask & run) == run)
            return uint32_t(ePokerStraight) << pokerfast::kStraightCategoryShift | TopFive(run);
    }
    if ((mask & kFiveHighStraightRanks) == kFiveHighStraightRanks)
        return uint32_t(ePokerAceLowStraight) << pokerfast::kStraightCategoryShift | kAceLowStraightValue;
    return 0;
}

PokerFastTables MakeTables() {
    PokerFastTables tables;
    for (uint32_t mask = 0; mask < uint32_t(kPokerFastRankMasks); ++mask) {
        tables.mTopFive[mask] = TopFive(mask);
        tables.mStraight[mask] = Straight(mask);
    }
    return tables;
}

} // namespace

// Initialisers of globals in other files must not read these tables, as C++ does not fix the order
// between files.
const PokerFastTables gPokerFastTables = MakeTables();
