// Id generation: ids start at 1, rise by one, and wrap to 1 at the largest positive int.
#include "foundation/UID.h"

#include <gtest/gtest.h>

namespace {

// A generator that went on past the top would hand out 0 or negative ids, which mean "no id".
TEST(UIDGenerator, CountsFromOneAndWrapsToOne) {
    struct Case {
        int32_t mNext;
        bool mAdvance;
        int32_t mId;
        int32_t mNextAfter;
    };
    const Case cases[] = {
        {1, true, 1, 2},          {1, false, 1, 1},          {0x7FFFFFFE, true, 0x7FFFFFFE, 0x7FFFFFFF},
        {0x7FFFFFFF, true, 1, 2}, {0x7FFFFFFF, false, 1, 1},
    };
    for (const Case& c : cases) {
        UID::Generator generator;
        generator.miNextUniqueID = c.mNext;
        EXPECT_EQ(generator.GetNextUniqueID(c.mAdvance), c.mId) << c.mNext;
        EXPECT_EQ(generator.miNextUniqueID, c.mNextAfter) << c.mNext;
    }
    UID::Generator fresh;
    EXPECT_EQ(fresh.GetNextUniqueID(), 1);
    EXPECT_EQ(fresh.GetNextUniqueID(), 2);
}

} // namespace
