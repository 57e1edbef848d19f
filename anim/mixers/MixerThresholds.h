// The thresholds every mixer reads: when an entry is active, when a contribution counts, when a group
// is full, when additive parts are blocked, and the priority that stands for "no additive entry".
#pragma once
#include <cstdint>

// An entry is active while its controller applies at least this much (a NaN counts as less).
inline constexpr float kMixerActiveContribution = 1e-5f;
// A computed record counts only with a contribution above this.
inline constexpr float kMixerCountedContribution = 1e-5f;
// A controller whose additive mix is below full makes its entry "special": additive parts may pass.
inline constexpr float kMixerFullAdditiveMix = 1.0f;
// The lowest additive priority of a mixer without additive or partly additive entries.
inline constexpr int32_t kMixerNoAdditivePriority = 9999999;
// A group contributing above this hides everything below it (when no additive part can pass).
inline constexpr float kMixerFullContribution = 0.99999f;
// A pass-through product below this lets no lower additive part through.
inline constexpr float kMixerBlockedPassThrough = 1e-5f;
// Divisors are kept at least this large: a sum of tiny contributions must not blow up a weight.
inline constexpr float kMixerMinDivisor = 1e-6f;
// A weight above this carries the whole value: vertex mixers share the block instead of scaling a copy.
inline constexpr float kMixerWholeWeight = 0.999999f;
