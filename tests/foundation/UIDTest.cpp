// Unique ids: handing out, peeking, the wrap at the top of the range, validity, and owners.
#include <gtest/gtest.h>

#include "foundation/UID.h"

// A fresh generator hands out 1, 2, 3; peeking does not advance.
TEST(UID, GeneratorHandsOutInOrder) {
    UID::Generator g;
    EXPECT_EQ(g.GetNextUniqueID(false), 1);
    EXPECT_EQ(g.GetNextUniqueID(false), 1);
    EXPECT_EQ(g.GetNextUniqueID(true), 1);
    EXPECT_EQ(g.GetNextUniqueID(true), 2);
    EXPECT_EQ(g.GetNextUniqueID(), 3); // advancing is the default
    g.Reset();
    EXPECT_EQ(g.GetNextUniqueID(true), 1);
}

// At 0x7FFFFFFF the counter restarts at 1 (0x7FFFFFFF is never handed out); a counter read from a
// damaged file at 0 or below restarts the same way instead of handing out invalid ids.
TEST(UID, GeneratorWraps) {
    struct Case {
        int32_t counter;
        int32_t handedOut;
        int32_t after;
    };
    const Case cases[] = {
        {0x7FFFFFFF, 1, 2}, {0x7FFFFFFE, 0x7FFFFFFE, 0x7FFFFFFF}, {0, 1, 2}, {-5, 1, 2}, {INT32_MIN, 1, 2},
    };
    for (const Case& c : cases) {
        UID::Generator g;
        g.miNextUniqueID = c.counter;
        EXPECT_EQ(g.GetNextUniqueID(true), c.handedOut) << c.counter;
        EXPECT_EQ(g.miNextUniqueID, c.after) << c.counter;
    }
}

// Valid: 0 < id < next id.
TEST(UID, IsValidID) {
    UID::Generator g;
    for (int i = 0; i < 5; ++i)
        g.GetNextUniqueID(true);
    struct Case {
        int32_t id;
        bool valid;
    };
    const Case cases[] = {{0, false}, {-1, false}, {1, true}, {5, true}, {6, false}, {INT32_MIN, false}};
    for (const Case& c : cases)
        EXPECT_EQ(g.IsValidID(c.id), c.valid) << c.id;
}

// An owner holds -1 until a generator gives it the next id; copies keep the id and the counter.
TEST(UID, Owner) {
    EXPECT_EQ(UID::Owner().miUniqueID, UID::Owner::kNoID);
    UID::Generator g;
    const UID::Owner first(g), second(g);
    EXPECT_EQ(first.miUniqueID, 1);
    EXPECT_EQ(second.miUniqueID, 2);
    UID::Generator copy = g;
    EXPECT_EQ(copy.GetNextUniqueID(true), 3);
    EXPECT_EQ(g.GetNextUniqueID(false), 3);
    g.miNextUniqueID = 0x7FFFFFFF;
    EXPECT_EQ(UID::Owner(g).miUniqueID, 1);
}
