// A mesh object's box in the world: scaled by the object's scaled axis, turned and moved by the agent,
// corners in their fixed order with their mean.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/Quaternion.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

using MeshWorldBoundsTest = MeshRenderObjectTest;

void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// The box (-1, 0, -1)..(1, 2, 1) scaled by (2, 1, 1) x 0.5, turned a quarter about +y ((x, y, z) goes to
// (z, y, -x)) and moved to (1, 0, 2).
TEST_F(MeshWorldBoundsTest, ScaledTurnedAndMoved) {
    Agent* const agent = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    mesh->SetAxisScale(Vector3(2.0f, 1.0f, 1.0f));
    mesh->SetGlobalScale(0.5f);
    const float h = std::sqrt(0.5f);
    agent->GetNode()->SetLocalRotation(Quaternion(0.0f, h, 0.0f, h));
    agent->GetNode()->SetLocalPosition(Vector3(1.0f, 0.0f, 2.0f));

    Vector3 centre;
    Vector3 corners[8];
    mesh->GetWorldBoundsCorners(centre, corners);
    // Scaled: (-1, 0, -0.5)..(1, 1, 0.5).
    ExpectNear(corners[0], Vector3(0.5f, 0.0f, 3.0f), "(m, m, m)");
    ExpectNear(corners[1], Vector3(1.5f, 0.0f, 3.0f), "(m, m, M)");
    ExpectNear(corners[2], Vector3(0.5f, 1.0f, 3.0f), "(m, M, m)");
    ExpectNear(corners[4], Vector3(0.5f, 0.0f, 1.0f), "(M, m, m)");
    ExpectNear(corners[7], Vector3(1.5f, 1.0f, 1.0f), "(M, M, M)");
    ExpectNear(centre, Vector3(1.0f, 0.5f, 2.0f), "centre");
}

} // namespace
} // namespace cvtest
