// The OS's calendar time over time(), localtime_r() and mktime().
#include "platform/CalendarTime.h"

#include <time.h>

namespace platform {

int64_t GetCalendarTime() {
    return int64_t(time(nullptr));
}

bool ToLocalTime(int64_t t, tm& out) {
    const time_t value = time_t(t);
    return localtime_r(&value, &out) != nullptr;
}

int64_t FromLocalTime(tm& local) {
    return int64_t(mktime(&local));
}

} // namespace platform
