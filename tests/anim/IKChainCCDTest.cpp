// The chain's cyclic coordinate descent and the shortest-arc rotation: directions turned onto each other
// (opposite ones half way round), a chain reaching a target in reach also below a turned frame, a target
// out of reach pointed at, and a single link left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/ik/IKChainCCD.h"
#include "foundation/Thread.h"

namespace ccdtest {
namespace {

void ExpectNearQuaternion(const Quaternion& a, const Quaternion& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-6f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6f) << what;
    EXPECT_NEAR(a.w, b.w, 1e-6f) << what;
}

TEST(RotationArc, TurnsOneDirectionOntoAnother) {
    const float half = std::sqrt(0.5f);
    struct Case {
        Vector3 a, b;
        Quaternion expected;
        const char* what;
    };
    const Case cases[] = {
        {Vector3(0, 0, 1), Vector3(0, 0, 1), Quaternion(0, 0, 0, 1), "the same direction"},
        {Vector3(1, 0, 0), Vector3(0, 1, 0), Quaternion(0, 0, half, half), "a quarter turn about z"},
        {Vector3(0, 0, 1), Vector3(0, 0, -1), Quaternion(0, 1, 0, 0), "opposite: about z × x = y"},
        {Vector3(0, 1, 0), Vector3(0, -1, 0), Quaternion(0, 0, -1, 0), "opposite: about y × x = -z"},
        {Vector3(1, 0, 0), Vector3(-1, 0, 0), Quaternion(0, 1, 0, 0), "opposite along x: about y"},
    };
    for (const Case& c : cases)
        ExpectNearQuaternion(RotationArc(c.a, c.b), c.expected, c.what);
    const Vector3 a = Vector3(1, 2, -1).Normalized();
    const Vector3 b = Vector3(-2, 0.5f, 3).Normalized();
    const Vector3 turned = RotationArc(a, b).Rotate(a);
    EXPECT_NEAR(turned.x, b.x, 1e-5f);
    EXPECT_NEAR(turned.y, b.y, 1e-5f);
    EXPECT_NEAR(turned.z, b.z, 1e-5f);
}

// Links 0 (the end), 1 and 2 (the root) one unit apart along the frame's x, below the fixed frame.
std::vector<IKChainLink> StraightChain(const Transform& frame) {
    std::vector<IKChainLink> links(4);
    links[3].mLocal = frame;
    links[3].mGlobal = frame;
    links[1].mLocal.mTrans = Vector3(1, 0, 0);
    links[0].mLocal.mTrans = Vector3(1, 0, 0);
    for (int k = 2; k >= 0; --k) {
        const Transform& parent = links[size_t(k + 1)].mGlobal;
        links[size_t(k)].mGlobal = Transform(parent.mRot * links[size_t(k)].mLocal.mRot,
                                             parent.ToWorld(links[size_t(k)].mLocal.mTrans));
    }
    return links;
}

class ChainCCD : public ::testing::Test {
protected:
    // The working copy comes from the main thread's frame scratch.
    ChainCCD() { RecordMainThread(); }
};

// A target within reach is reached to within 0.01; below a frame turned a quarter about y the same chain
// reaches the same point of that frame (each turn is one in the world, not in the link's own frame).
TEST_F(ChainCCD, ReachesATargetInReach) {
    const Quaternion quarterY(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    const Transform frames[] = {Transform(), Transform(quarterY, Vector3(3, 0, 0))};
    for (const Transform& frame : frames) {
        std::vector<IKChainLink> links = StraightChain(frame);
        const Vector3 target = frame.ToWorld(Vector3(1.0f, 1.2f, 0.3f));
        SolveChainCCD(links.data(), 3, target);
        EXPECT_LT((links[0].mGlobal.mTrans - target).Length(), 0.01f) << frame.mTrans.x;
        // The links keep their lengths.
        EXPECT_NEAR((links[0].mGlobal.mTrans - links[1].mGlobal.mTrans).Length(), 1.0f, 1e-4f);
        EXPECT_NEAR((links[1].mGlobal.mTrans - links[2].mGlobal.mTrans).Length(), 1.0f, 1e-4f);
    }
}

// Out of reach the chain points at the target and stops there: 8 beyond its reach of 2, within 0.01 more.
TEST_F(ChainCCD, PointsAtATargetOutOfReach) {
    std::vector<IKChainLink> links = StraightChain(Transform());
    SolveChainCCD(links.data(), 3, Vector3(0, 10, 0));
    EXPECT_LT((links[0].mGlobal.mTrans - Vector3(0, 10, 0)).Length(), 8.01f);
    EXPECT_GT(links[0].mGlobal.mTrans.y, 1.9f);
}

// An end already there, a single link and no links change nothing.
TEST_F(ChainCCD, NothingToDo) {
    std::vector<IKChainLink> links = StraightChain(Transform());
    const Vector3 end = links[0].mGlobal.mTrans;
    SolveChainCCD(links.data(), 3, Vector3(2.005f, 0, 0));
    EXPECT_EQ(links[0].mGlobal.mTrans.x, end.x);
    EXPECT_EQ(links[1].mLocal.mRot, Quaternion());
    SolveChainCCD(links.data(), 1, Vector3(0, 5, 0));
    EXPECT_EQ(links[1].mLocal.mRot, Quaternion());
    EXPECT_EQ(links[0].mGlobal.mTrans.x, end.x);
    SolveChainCCD(links.data(), 0, Vector3(0, 5, 0));
    SolveChainCCD(nullptr, 3, Vector3(0, 5, 0));
    EXPECT_EQ(links[2].mLocal.mRot, Quaternion());
}

} // namespace
} // namespace ccdtest
