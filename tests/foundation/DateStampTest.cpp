// Date stamps: conversions from and to calendar time (in UTC for the test), differences, the text form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/DateStamp.h"
#include "foundation/String.h"

namespace {

// Local time is UTC for the duration of a test; the previous zone comes back afterwards.
class DateStampTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        mHadZone = old != nullptr;
        if (old)
            mOldZone = old;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (mHadZone)
            setenv("TZ", mOldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool mHadZone = false;
    std::string mOldZone;
};

DateStamp FromTime(int32_t t) {
    DateStamp d;
    d.SetFromTime(t);
    return d;
}

} // namespace

TEST_F(DateStampTest, FromTimeZero) {
    const DateStamp d = FromTime(0);
    EXPECT_EQ(d.mYear, 70);
    EXPECT_EQ(d.mMon, 0);
    EXPECT_EQ(d.mMday, 1);
    EXPECT_EQ(d.mHour, 0);
    EXPECT_EQ(d.mMin, 0);
    EXPECT_EQ(d.mSec, 0);
    EXPECT_EQ(d.mWday, 4); // a Thursday
    EXPECT_EQ(d.mYday, 0);
    EXPECT_EQ(d.mIsdst, 0);
    EXPECT_EQ(d.ToTime(), 0);
    EXPECT_EQ(d.ToString(), "Thu Jan  1 00:00:00 1970");
}

// Differences in both orders; stamps past 2038 (beyond a 32-bit count) still compare correctly.
TEST_F(DateStampTest, SecondsSince) {
    const DateStamp a = FromTime(1000000000), b = FromTime(1000000060);
    EXPECT_EQ(b.SecondsSince(a), 60.0);
    EXPECT_EQ(a.SecondsSince(b), -60.0);
    DateStamp late = a, later = a;
    late.mYear = 140; // 2040
    later.mYear = 140;
    later.mMin = uint8_t(late.mMin + 1);
    EXPECT_EQ(later.SecondsSince(late), 60.0);
    EXPECT_GT(late.ToTime(), int64_t(INT32_MAX));
    EXPECT_GT(late.SecondsSince(a), 1.0e9);
}

// Broken-down time in and out; fields narrowed to their widths; out-of-range fields carry on
// conversion to seconds.
TEST_F(DateStampTest, BrokenDownTime) {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 13;
    t.tm_hour = 2;
    t.tm_min = 58;
    t.tm_wday = 0;
    t.tm_yday = 346;
    DateStamp d(t);
    EXPECT_EQ(d.ToString(), "Sun Dec 13 02:58:00 2026");
    std::tm back;
    d.ToTm(back);
    EXPECT_EQ(back.tm_yday, 346);
    EXPECT_EQ(back.tm_mon, 11);
    t.tm_min = 300; // narrowed to 8 bits: 44
    d = t;
    EXPECT_EQ(d.mMin, 44);
    DateStamp carry = FromTime(0);
    carry.mSec = 90;
    EXPECT_EQ(carry.ToTime(), 90);
}

// The text form ends without a line break; fields out of range (a damaged file) print as ??? instead
// of reading past the name tables.
TEST_F(DateStampTest, TextForm) {
    DateStamp d = FromTime(86400 * 40 + 3600 * 13 + 61);
    const String text = d.ToString();
    EXPECT_EQ(text, "Tue Feb 10 13:01:01 1970");
    EXPECT_NE(text.back(), '\n');
    d.mWday = 200;
    d.mMon = 255;
    EXPECT_EQ(d.ToString(), "??? ??? 10 13:01:01 1970");
}

// A new stamp holds the current local time.
TEST_F(DateStampTest, Now) {
    const DateStamp now;
    const int64_t seconds = now.ToTime();
    EXPECT_GT(seconds, int64_t(1600000000));
    EXPECT_LT(std::llabs(seconds - int64_t(std::time(nullptr))), 5);
}
