// Figures over repeated rounds of a benchmark, shared by the benchmarks that alternate their sides.
#pragma once
#include <algorithm>
#include <vector>

// The median of the values (at least one): one disturbed round cannot decide it.
inline double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
