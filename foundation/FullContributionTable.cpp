// The full-contribution table, constant-initialised so that it is complete before any code runs.
#include "foundation/FullContributionTable.h"

#include <array>

namespace {
constexpr std::array<float, kFullContributionCount> MakeTable() {
    std::array<float, kFullContributionCount> t{};
    for (float& c : t)
        c = 1.0f;
    return t;
}
constexpr std::array<float, kFullContributionCount> kTable = MakeTable();
} // namespace

const float* GetFullContributionTable() {
    return kTable.data();
}
