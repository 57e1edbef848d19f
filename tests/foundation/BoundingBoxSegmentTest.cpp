// A segment against a box by region codes: a start inside hits at 0, an end inside at 1, segments beyond
// one face miss at once, and otherwise the nearest face crossing within the box's bounds is the hit.
#include <gtest/gtest.h>

#include "foundation/BoundingBox.h"

namespace {

TEST(BoundingBoxSegment, RegionCodeTable) {
    const BoundingBox box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    struct Case {
        const char* name;
        Vector3 start;
        Vector3 end;
        bool hit;
        float fraction;
    };
    const Case cases[] = {
        {"start inside", Vector3(0, 0, 0), Vector3(0, 0, 9), true, 0.0f},
        {"end inside", Vector3(0, 0, -9), Vector3(0, 0.5f, 0), true, 1.0f},
        {"through the min z face", Vector3(0, 0, -3), Vector3(0, 0, 7), true, 0.2f},
        {"both beyond one face", Vector3(2, 0, -3), Vector3(3, 0, 3), false, 0.0f},
        {"corner cut missing", Vector3(-3, 1.5f, 0), Vector3(1.5f, 3, 0), false, 0.0f},
        {"on the bound counts", Vector3(1, 1, -3), Vector3(1, 1, 3), true, 1.0f / 3.0f},
        {"diagonal through x then z", Vector3(-3, 0, -2), Vector3(3, 0, 2), true, 1.0f / 3.0f},
    };
    for (const Case& c : cases) {
        float fraction = -1.0f;
        EXPECT_EQ(box.IntersectSegment(c.start, c.end, fraction), c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(fraction, c.fraction, 1e-6f) << c.name;
        }
    }
    // A box point on a bound is inside; a hair beyond is not.
    EXPECT_TRUE(box.Contains(Vector3(1, -1, 1)));
    EXPECT_FALSE(box.Contains(Vector3(1.0001f, 0, 0)));
}

} // namespace
