// The style module's process-wide switches: which of its five user idles are persistent (watched from an
// agent's set-up and re-applied when style idles go on) and whether scripts control "Style Idles On" by
// hand. The module's agents read them; scripts set them.
#pragma once
#include <cstdint>

namespace StyleSwitches {

inline constexpr int32_t kSlotCount = 5;

// An index below 0 sets all five flags, 0 to 4 the flag of slot index + 1; other indices do nothing.
void SetPersistentIdleBehavior(bool on, int32_t index);
// Manual control; switching it on also makes all five slots persistent (switching it off leaves them).
void SetManualIdleControl(bool on);
// Slot 1 to 5; false for any other slot.
bool IsPersistent(int32_t slot);
bool IsManualIdleControl();
// Every switch off, as at start.
void Reset();

} // namespace StyleSwitches
