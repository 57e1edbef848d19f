// Figures over repeated rounds of a benchmark, shared by the benchmarks that alternate their sides.
#pragma once
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

// The median of the values (at least one): one disturbed round cannot decide it.
inline double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One round of sides measured in turn: in the order given in even rounds, in the reverse order in odd
// ones, so that a busy spell of the machine falls on every side alike.
inline void RunInTurn(int round, std::initializer_list<std::function<void()>> sides) {
    if (round % 2 == 0) {
        for (const std::function<void()>& side : sides)
            side();
    } else {
        for (auto side = std::rbegin(sides); side != std::rend(sides); ++side)
            (*side)();
    }
}
