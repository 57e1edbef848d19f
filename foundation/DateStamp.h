// DateStamp: a local calendar time packed into bytes (the C library's broken-down time, narrowed).
#pragma once
#include <cstdint>

class String;
struct tm;

// The field values before the clock is read are 1 January 1970, a Thursday.
struct DateStamp {
    uint8_t mSec = 0;   // 0-60
    uint8_t mMin = 0;   // 0-59
    uint8_t mHour = 0;  // 0-23
    uint8_t mMday = 1;  // 1-31
    uint8_t mMon = 0;   // 0-11
    uint8_t mYear = 70; // years since 1900: 1900-2155
    uint8_t mWday = 4;  // 0-6, Sunday 0
    uint16_t mYday = 0; // 0-365
    uint8_t mIsdst = 0; // daylight saving, as the conversion to local time gives it

    // The current local time.
    DateStamp() { SetNow(); }
    explicit DateStamp(const tm& local) { SetFromTm(local); }
    DateStamp& operator=(const tm& local) {
        SetFromTm(local);
        return *this;
    }

    void SetNow();
    // t: seconds since 1970, signed 32-bit, converted to local time. A time the C library cannot
    // convert leaves the stamp unchanged.
    void SetFromTime(int32_t t);
    // Each field narrowed to its width.
    void SetFromTm(const tm& local);
    void ToTm(tm& out) const;
    // Seconds since 1970 of the stamp read as local time (out-of-range fields are carried); -1 when it
    // cannot be represented. 64-bit, so stamps after 2038 compare correctly.
    int64_t ToTime() const;
    // This minus other, in seconds.
    double SecondsSince(const DateStamp& other) const;
    // "Sun Dec 13 02:58:00 2026": the classic C layout without its line break. Fields out of range (a
    // damaged file) print as "???" rather than indexing past the name tables.
    String ToString() const;
};
