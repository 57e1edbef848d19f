// The OS's calendar time: seconds since 1970 and their conversion to and from local broken-down time.
#pragma once
#include <cstdint>

struct tm;

namespace platform {

// Seconds since 1 January 1970 UTC.
int64_t GetCalendarTime();
// The local broken-down time of t (reentrant); false when the C library cannot convert it.
bool ToLocalTime(int64_t t, tm& out);
// Seconds since 1970 of a local broken-down time, which is normalised in place (out-of-range fields
// carried, the daylight-saving flag settled); -1 when it cannot be represented.
int64_t FromLocalTime(tm& local);

} // namespace platform
