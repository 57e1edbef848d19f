// Descriptions of Color, Polar, Rect, UID::Generator, UID::Owner and DateStamp: names, member lists, flags,
// their operations, and their wire forms through streams, damaged ones included.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/Color.h"
#include "foundation/DateStamp.h"
#include "foundation/Polar.h"
#include "foundation/Rect.h"
#include "foundation/String.h"
#include "foundation/UID.h"
#include "object/MetaClassDescription.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/MetaOperationTestSupport.h"
#include "tests/object/StreamTestSupport.h"

using cvtest::RunOp;

namespace {

using Bytes = std::vector<uint8_t>;

// The body of a plain stream holding one object, after its class table.
Bytes WriteBody(void* obj, MetaClassDescription* d) {
    Bytes bytes;
    MetaStream s;
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros return without a value,
    // which a function returning Bytes cannot do. A failure here is recorded and the function
    // carries on.
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
    EXPECT_TRUE(PerformMetaSerialize(s, obj, d));
    EXPECT_TRUE(s.Close());
    uint32_t classes = 0;
    std::memcpy(&classes, bytes.data() + 4, 4);
    // The body starts after 8 fixed bytes, whose second half is the class count read above, and
    // one 12-byte entry per class. With one class in the table the object's bytes start at offset
    // 20.
    return Bytes(bytes.begin() + 8 + 12 * classes, bytes.end());
}

template <class T> bool ReadBack(Bytes& bytes, T& out, MetaClassDescription* d) {
    MetaStream s;
    // A stream that does not open counts as a failed read too, so a caller that expects failure
    // cannot tell whether the header or the object was refused.
    if (!cvtest::OpenRead(s, bytes))
        return false;
    // The error flag is looked at after the read, so a read that reports success but leaves the
    // stream in error still counts as failed.
    return PerformMetaSerialize(s, &out, d) && !s.HasError();
}

DateStamp SampleStamp() {
    // The nine values all differ, so two fields swapped on the way through a stream would show.
    // 364 does not fit in eight bits, which makes both bytes of mYday matter.
    DateStamp d;
    d.mSec = 58;
    d.mMin = 59;
    d.mHour = 23;
    d.mMday = 31;
    d.mMon = 11;
    d.mYear = 126;
    d.mWday = 4;
    d.mYday = 364;
    d.mIsdst = 0;
    return d;
}

bool SameStamp(const DateStamp& a, const DateStamp& b) {
    // Comparing field by field leaves out any padding between the fields, which a memcmp of the
    // two structs would include.
    return a.mSec == b.mSec && a.mMin == b.mMin && a.mHour == b.mHour && a.mMday == b.mMday &&
           a.mMon == b.mMon && a.mYear == b.mYear && a.mWday == b.mWday && a.mYday == b.mYday &&
           a.mIsdst == b.mIsdst;
}

} // namespace

// Names, sizes, flags and members in serialisation order; a second call adds nothing.
TEST(MetaFoundationTypes, Descriptions) {
    RegisterMetaClassDescriptions();
    struct Case {
        MetaClassDescription* d;
        const char* name;
        uint32_t size;
        uint32_t flags;
        std::vector<std::pair<const char*, MetaClassDescription*>> members;
    };
    MetaClassDescription* const f = GetMetaClassDescription<float>();
    MetaClassDescription* const byte = GetMetaClassDescription<uint8_t>();
    // Member types are compared as pointers further down, which works because a type has one
    // description object. The order within each member list matters: it is checked position by
    // position.
    const Case cases[] = {
        {GetMetaClassDescription<Color>(),
         "Color",
         sizeof(Color),
         0x6,
         {{"r", f}, {"g", f}, {"b", f}, {"a", f}}},
        {GetMetaClassDescription<Polar>(),
         "Polar",
         sizeof(Polar),
         0,
         {{"mR", f}, {"mTheta", f}, {"mPhi", f}}},
        {GetMetaClassDescription<Rect>(),
         "Rect",
         sizeof(Rect),
         0x2,
         {{"left", GetMetaClassDescription<Long32>()},
          {"right", GetMetaClassDescription<Long32>()},
          {"top", GetMetaClassDescription<Long32>()},
          {"bottom", GetMetaClassDescription<Long32>()}}},
        {GetMetaClassDescription<UID::Generator>(),
         "UID::Generator",
         sizeof(UID::Generator),
         0,
         {{"miNextUniqueID", GetMetaClassDescription<int32_t>()}}},
        {GetMetaClassDescription<UID::Owner>(),
         "UID::Owner",
         sizeof(UID::Owner),
         0,
         {{"miUniqueID", GetMetaClassDescription<int32_t>()}}},
        {GetMetaClassDescription<DateStamp>(),
         "DateStamp",
         sizeof(DateStamp),
         0,
         {{"mSec", byte},
          {"mMin", byte},
          {"mHour", byte},
          {"mMday", byte},
          {"mMon", byte},
          {"mYear", byte},
          {"mWday", byte},
          {"mYday", GetMetaClassDescription<uint16_t>()},
          {"mIsdst", byte}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.d->GetTypeName(), c.name);
        EXPECT_EQ(c.d->mClassSize, c.size);
        // The Initialized bit is masked out, so the table above lists only the remaining flags.
        EXPECT_EQ(c.d->mFlags & ~uint32_t(eMetaFlag_Initialized), c.flags);
        EXPECT_EQ(MetaClassDescription::FindByName(c.name), c.d);
        size_t i = 0;
        for (MetaMemberDescription* m = c.d->mpFirstMember; m; m = m->mpNextMember, ++i) {
            // Stops before a surplus member would index past the expected list; the count check
            // after the loop catches the opposite case. For Color, a fifth member fails here at i
            // = 4, and a missing one leaves i at 3 against 4.
            ASSERT_LT(i, c.members.size());
            EXPECT_STREQ(m->mpName, c.members[i].first);
            EXPECT_EQ(m->GetMemberType(), c.members[i].second) << m->mpName;
        }
        EXPECT_EQ(i, c.members.size());
    }
    // Built once: the operation lists do not grow on later calls.
    int before = 0, after = 0;
    for (MetaOperation* o = GetMetaClassDescription<Color>()->mpFirstOperation; o; o = o->mpNext)
        ++before;
    RegisterMetaClassDescriptions();
    GetMetaClassDescription<Color>();
    for (MetaOperation* o = GetMetaClassDescription<Color>()->mpFirstOperation; o; o = o->mpNext)
        ++after;
    EXPECT_EQ(before, after);
    // Equal counts alone would also hold for two empty lists, so the number itself is checked as
    // well.
    EXPECT_EQ(before, 3);
    // The generator and the owner answer their descriptions once the registry has built them.
    EXPECT_EQ(UID::Generator().GetMetaClassDescription(), GetMetaClassDescription<UID::Generator>());
    EXPECT_EQ(UID::Owner().GetMetaClassDescription(), GetMetaClassDescription<UID::Owner>());
}

// Color's and Polar's text forms and equality through the registry: exact for Color, within 1e-6 for
// Polar; a text with fewer numbers repeats the last.
TEST(MetaFoundationTypes, TextAndEquivalenceOperations) {
    RegisterMetaClassDescriptions();
    MetaClassDescription* const color = GetMetaClassDescription<Color>();
    Color c(1, 0.5f, 0.25f, 0);
    String text;
    ASSERT_EQ(RunOp(color, eMetaOp_ToString, &c, &text), eMetaOp_Succeed);
    EXPECT_EQ(text, "1.000000,0.500000,0.250000,0.000000");
    String input("0.1,0.2");
    ASSERT_EQ(RunOp(color, eMetaOp_FromString, &c, &input), eMetaOp_Succeed);
    // Two numbers for four channels: r takes 0.1, g takes 0.2, and b and a repeat 0.2. The
    // comparison is exact, so the expected values are written as doubles rounded to float.
    EXPECT_EQ(c, Color(float(0.1), float(0.2), float(0.2), float(0.2)));
    Color other = c;
    MetaEquivalence eq;
    eq.mpOther = &other;
    RunOp(color, eMetaOp_Equivalence, &c, &eq);
    EXPECT_TRUE(eq.mbEqual);
    // Near 0.2 neighbouring floats lie about 1.5e-8 apart, so adding 1e-7 really changes the
    // channel. The step is below Polar's 1e-6 tolerance, so a tolerant comparison would wrongly
    // answer equal.
    other.a += 1e-7f;
    RunOp(color, eMetaOp_Equivalence, &c, &eq);
    EXPECT_FALSE(eq.mbEqual);

    MetaClassDescription* const polar = GetMetaClassDescription<Polar>();
    Polar p;
    EXPECT_EQ(p.mR, 1.0f);
    String polarText("2,0.5,-0.25");
    RunOp(polar, eMetaOp_FromString, &p, &polarText);
    EXPECT_EQ(p.mPhi, -0.25f);
    // The string still holds Color's text from above, so the exact match below also shows that the
    // operation replaces the text instead of appending to it.
    ASSERT_EQ(RunOp(polar, eMetaOp_ToString, &p, &text), eMetaOp_Succeed);
    EXPECT_EQ(text, "2.000000,0.500000,-0.250000");
    Polar near = p;
    near.mTheta += 5e-7f;
    eq.mpOther = &near;
    // mbEqual is still false from the last Color check, so a true result must have been written by
    // this call.
    RunOp(polar, eMetaOp_Equivalence, &p, &eq);
    EXPECT_TRUE(eq.mbEqual);
    // The steps add up: the difference is now about 1.05e-5, ten times the tolerance.
    near.mTheta += 1e-5f;
    RunOp(polar, eMetaOp_Equivalence, &p, &eq);
    EXPECT_FALSE(eq.mbEqual);
}

// Wire forms: Color as four floats r, g, b, a; Rect as left, right, top, bottom (not its stored order);
// a date stamp as seven bytes, a 16-bit day of the year and a byte; the id counters as one int each. All
// come back equal from every stream format.
TEST(MetaFoundationTypes, WireFormsAndRoundTrips) {
    RegisterMetaClassDescriptions();
    Color c(1, 2, 3, 4);
    const Bytes colorBody = WriteBody(&c, GetMetaClassDescription<Color>());
    const Bytes colorExpect = {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0x40};
    EXPECT_EQ(colorBody, colorExpect);
    // The braces fill the fields in stored order, so left is 1, top 2, right 3 and bottom 4. The
    // wire order left, right, top, bottom therefore gives 1, 3, 2, 4.
    Rect rect{1, 2, 3, 4};
    const Bytes rectBody = WriteBody(&rect, GetMetaClassDescription<Rect>());
    const Bytes rectExpect = {1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_EQ(rectBody, rectExpect);
    DateStamp stamp = SampleStamp();
    const Bytes stampBody = WriteBody(&stamp, GetMetaClassDescription<DateStamp>());
    // The day 364 is 0x016C and is stored low byte first, as 0x6C, 0x01. The ten bytes leave no
    // room for padding between the fields.
    const Bytes stampExpect = {58, 59, 23, 31, 11, 126, 4, 0x6C, 0x01, 0};
    EXPECT_EQ(stampBody, stampExpect);

    for (cvtest::Format format : cvtest::kAllFormats) {
        SCOPED_TRACE(cvtest::FormatName(format));
        Bytes bytes;
        {
            MetaStream s;
            ASSERT_TRUE(cvtest::OpenWrite(s, bytes, format));
            UID::Generator g;
            g.miNextUniqueID = 77;
            UID::Owner o;
            o.miUniqueID = 12;
            Color color(0.1f, 0.2f, 0.3f, 0.4f);
            DateStamp d = SampleStamp();
            Rect r{-5, 6, 1920, 1080};
            ASSERT_TRUE(PerformMetaSerialize(s, &g, GetMetaClassDescription<UID::Generator>()));
            ASSERT_TRUE(PerformMetaSerialize(s, &o, GetMetaClassDescription<UID::Owner>()));
            ASSERT_TRUE(PerformMetaSerialize(s, &color, GetMetaClassDescription<Color>()));
            ASSERT_TRUE(PerformMetaSerialize(s, &d, GetMetaClassDescription<DateStamp>()));
            ASSERT_TRUE(PerformMetaSerialize(s, &r, GetMetaClassDescription<Rect>()));
            ASSERT_TRUE(s.Close());
        }
        MetaStream s;
        // The reader is given only the bytes, not the format, so the stream has to recognise each
        // format by itself.
        ASSERT_TRUE(cvtest::OpenRead(s, bytes));
        UID::Generator g;
        UID::Owner o;
        Color color;
        DateStamp d;
        Rect r;
        // The reads must follow the order of the writes above: the caller names the type of the
        // next object, and all five share one stream.
        ASSERT_TRUE(PerformMetaSerialize(s, &g, GetMetaClassDescription<UID::Generator>()));
        ASSERT_TRUE(PerformMetaSerialize(s, &o, GetMetaClassDescription<UID::Owner>()));
        ASSERT_TRUE(PerformMetaSerialize(s, &color, GetMetaClassDescription<Color>()));
        ASSERT_TRUE(PerformMetaSerialize(s, &d, GetMetaClassDescription<DateStamp>()));
        ASSERT_TRUE(PerformMetaSerialize(s, &r, GetMetaClassDescription<Rect>()));
        EXPECT_EQ(g.miNextUniqueID, 77);
        EXPECT_EQ(o.miUniqueID, 12);
        // Exact equality is right even for values such as 0.1f that binary cannot hold exactly,
        // because the stream carries the float's bits and not a decimal text.
        EXPECT_EQ(color, Color(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_TRUE(SameStamp(d, SampleStamp()));
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into further macro arguments.
        EXPECT_EQ(r, (Rect{-5, 6, 1920, 1080}));
    }
}

// Every truncation of a stored stamp fails cleanly; a generator read from a stream whose counter was
// damaged to 0 still hands out a valid id.
TEST(MetaFoundationTypes, DamagedStreams) {
    RegisterMetaClassDescriptions();
    Bytes good;
    {
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenWrite(s, good, cvtest::Format::Plain));
        DateStamp d = SampleStamp();
        ASSERT_TRUE(PerformMetaSerialize(s, &d, GetMetaClassDescription<DateStamp>()));
        ASSERT_TRUE(s.Close());
    }
    // The cuts run from an empty stream to one byte short of the whole, so they fall in the
    // header, the class table and every field of the stamp. The full length is left out because it
    // would read correctly.
    for (size_t len = 0; len < good.size(); ++len) {
        Bytes cut(good.begin(), good.begin() + len);
        DateStamp d;
        EXPECT_FALSE(ReadBack(cut, d, GetMetaClassDescription<DateStamp>())) << "cut at " << len;
    }
    Bytes counter;
    {
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenWrite(s, counter, cvtest::Format::Plain));
        UID::Generator g;
        // The 0 is written through the normal path, so the stream itself is well formed and only
        // the value is bad.
        g.miNextUniqueID = 0;
        ASSERT_TRUE(PerformMetaSerialize(s, &g, GetMetaClassDescription<UID::Generator>()));
        ASSERT_TRUE(s.Close());
    }
    UID::Generator g;
    ASSERT_TRUE(ReadBack(counter, g, GetMetaClassDescription<UID::Generator>()));
    // The read succeeds and keeps the stored 0. The correction comes only when an id is asked for,
    // and the first one handed out is then 1.
    EXPECT_EQ(g.miNextUniqueID, 0);
    EXPECT_EQ(g.GetNextUniqueID(true), 1);
}
