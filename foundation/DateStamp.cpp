// DateStamp: a local calendar time packed into bytes (the C library's broken-down time, narrowed).
#include "foundation/DateStamp.h"

#include <cstdio>
#include <ctime>

#include "foundation/String.h"
#include "platform/CalendarTime.h"

namespace {

constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kYearBase = 1900;

} // namespace

void DateStamp::SetNow() {
    tm local{};
    // When the conversion fails the fields keep their earlier values; under the default
    // constructor those are the member initialisers.
    if (platform::ToLocalTime(platform::GetCalendarTime(), local))
        SetFromTm(local);
}

void DateStamp::SetFromTime(int32_t t) {
    tm local{};
    if (platform::ToLocalTime(int64_t(t), local))
        SetFromTm(local);
}

void DateStamp::SetFromTm(const tm& local) {
    mSec = uint8_t(local.tm_sec);
    mMin = uint8_t(local.tm_min);
    mHour = uint8_t(local.tm_hour);
    mMday = uint8_t(local.tm_mday);
    mMon = uint8_t(local.tm_mon);
    // tm_year already counts from 1900, so 2026 is stored as 126; 2156 would be 256, which the
    // byte wraps to 0.
    mYear = uint8_t(local.tm_year);
    mWday = uint8_t(local.tm_wday);
    mYday = uint16_t(local.tm_yday);
    mIsdst = uint8_t(local.tm_isdst);
}

void DateStamp::ToTm(tm& out) const {
    // Zeroes the members that some C libraries add to tm, which the nine assignments below do not
    // reach.
    out = tm{};
    out.tm_sec = mSec;
    out.tm_min = mMin;
    out.tm_hour = mHour;
    out.tm_mday = mMday;
    out.tm_mon = mMon;
    out.tm_year = mYear;
    out.tm_wday = mWday;
    out.tm_yday = mYday;
    out.tm_isdst = mIsdst;
}

int64_t DateStamp::ToTime() const {
    tm local;
    // The conversion works on a local copy, so the stamp's own fields stay as they are even if
    // out-of-range ones are carried.
    ToTm(local);
    return platform::FromLocalTime(local);
}

double DateStamp::SecondsSince(const DateStamp& other) const {
    return double(ToTime() - other.ToTime());
}

String DateStamp::ToString() const {
    const char* day = mWday < 7 ? kDayNames[mWday] : "???";
    const char* month = mMon < 12 ? kMonthNames[mMon] : "???";
    char buf[256];
    // The width in %3d also supplies the gap after the month: day 13 prints as "Dec 13" and day 5
    // as "Dec  5", which keeps the columns aligned.
    std::snprintf(buf, sizeof(buf), "%.3s %.3s%3d %.2d:%.2d:%.2d %d", day, month, int(mMday), int(mHour),
                  int(mMin), int(mSec), kYearBase + int(mYear));
    return String(buf);
}
