// The full-contribution table: 512 contributions of 1.0, shared by every value computation in which
// each part of a value contributes fully.
#pragma once

inline constexpr int kFullContributionCount = 512;

// Read-only and complete from load on: no start-up step fills it and nothing can write it.
const float* GetFullContributionTable();
