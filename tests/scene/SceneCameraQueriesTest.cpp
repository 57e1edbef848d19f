// Scene camera queries: which agents' cameras a scene lists, which record names count as cameras, and
// the box a node family spans in a frame node's own axes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "foundation/BoundingBox.h"
#include "foundation/Ptr.h"
#include "foundation/Set.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

class SceneCameraQueriesTest : public SceneTest {
protected:
    SceneCameraQueriesTest() {
        MakeSet("module_camera.prop");
        MakeSet("camera_class.prop", {"module_camera.prop"});
        MakeSet("posed_camera.prop", {"camera_class.prop"}); // the module two levels up
        MakeSet("prop_class.prop");
        AgentModules::LoadPropertySets();
        mpScene = MakeScene("a.scene");
        mpScene->Open();
    }
    Agent* Create(const char* name, bool withCamera) {
        Agent* const agent =
            mpScene->CreateAgent(String(name), Handle<PropertySet>(), Vector3(), Quaternion(), false);
        EXPECT_NE(agent, nullptr);
        if (withCamera)
            agent->GetNode()->GetObjData<Camera>(Symbol(), true)->SetAgent(agent);
        return agent;
    }
    Node* MakeNode(const char* name, const Vector3& position, Node* parent) {
        Agent* const agent =
            mpScene->CreateAgent(String(name), Handle<PropertySet>(), position, Quaternion(), false);
        Node* const node = agent->GetNode();
        if (parent) {
            EXPECT_TRUE(node->AttachTo(parent, true));
        }
        return node;
    }
    Scene* mpScene = nullptr;
};

std::set<std::string> Names(Set<String>& names) {
    std::set<std::string> out;
    for (const String& name : names)
        out.insert(name.StdString());
    return out;
}

// Only live agents with a camera are listed; an agent listed once however often asked.
TEST_F(SceneCameraQueriesTest, CamerasOfTheScenesAgents) {
    Agent* const camA = Create("camA", true);
    Create("table", false);
    Agent* const camB = Create("camB", true);
    mpScene->AddAgent(String("future_cam"), MakeSet("camera_class.prop")); // a record, no agent yet
    Set<Ptr<Camera>> cameras;
    mpScene->GetCameras(cameras);
    mpScene->GetCameras(cameras);
    std::set<Agent*> agents;
    for (const Ptr<Camera>& camera : cameras)
        agents.insert(camera->GetAgent());
    EXPECT_EQ(cameras.size(), 2u);
    EXPECT_EQ(agents, (std::set<Agent*>{camA, camB}));
}

// A table of records: with an agent, what counts is the camera object; without one, the camera module
// among the scene properties' parents, at any depth.
TEST_F(SceneCameraQueriesTest, CameraAgentNames) {
    struct Case {
        const char* name;
        bool agent;
        bool camera;         // for a record with an agent: it has a camera object
        const char* parents; // for a record without an agent: its base set ("" for none)
        bool listed;
    };
    const Case cases[] = {
        {"live_cam", true, true, "", true},
        {"live_prop", true, false, "", false},
        {"cam_record", false, false, "camera_class.prop", true},
        {"posed_record", false, false, "posed_camera.prop", true},
        {"module_record", false, false, "module_camera.prop", true},
        {"prop_record", false, false, "prop_class.prop", false},
        {"bare_record", false, false, "", false},
    };
    std::set<std::string> expected;
    for (const Case& c : cases) {
        if (c.agent)
            Create(c.name, c.camera);
        else
            mpScene->AddAgent(String(c.name), *c.parents ? MakeSet(c.parents) : Handle<PropertySet>());
        if (c.listed)
            expected.insert(c.name);
    }
    Set<String> names;
    mpScene->GetCameraAgentNames(names);
    EXPECT_EQ(Names(names), expected);
}

// Without the camera module loaded, records without an agent never count.
TEST_F(SceneCameraQueriesTest, NoModuleNoRecordCameras) {
    AgentModules::ReleasePropertySets();
    mpScene->AddAgent(String("cam_record"), MakeSet("camera_class.prop"));
    Create("live_cam", true);
    Set<String> names;
    mpScene->GetCameraAgentNames(names);
    EXPECT_EQ(Names(names), (std::set<std::string>{"live_cam"}));
}

void ExpectBox(const BoundingBox& box, const Vector3& min, const Vector3& max, const char* what) {
    constexpr float kTolerance = 1e-5f;
    EXPECT_NEAR(box.mMin.x, min.x, kTolerance) << what;
    EXPECT_NEAR(box.mMin.y, min.y, kTolerance) << what;
    EXPECT_NEAR(box.mMin.z, min.z, kTolerance) << what;
    EXPECT_NEAR(box.mMax.x, max.x, kTolerance) << what;
    EXPECT_NEAR(box.mMax.y, max.y, kTolerance) << what;
    EXPECT_NEAR(box.mMax.z, max.z, kTolerance) << what;
}

// A frame at (10,0,0) turned 90 degrees about +y (its +z axis points along world +x). Node tree:
// root (12,0,0) with children a (10,3,0) then b (10,0,-4); a has a child c (10,0,1); root has a later
// sibling s (10,0,5). Offsets from the frame, turned back by its rotation (world +x is the
// frame's +z, world -z is the frame's +x):
//   root (2,0,0) -> (0,0,2); a (0,3,0) -> (0,3,0); b (0,0,-4) -> (4,0,0); c (0,0,1) -> (-1,0,0);
//   s (0,0,5) -> (-5,0,0).
TEST_F(SceneCameraQueriesTest, NodeTreeBoundsInTheFrame) {
    Node* const frame = MakeNode("frame", Vector3(10, 0, 0), nullptr);
    const float half = std::sqrt(0.5f);
    frame->SetWorldRotation(Quaternion(0, half, 0, half));
    Node* const holder = MakeNode("holder", Vector3(0, -50, 0), nullptr);
    Node* const s = MakeNode("s", Vector3(10, 0, 5), holder);
    Node* const root = MakeNode("root", Vector3(12, 0, 0), holder); // first child, s after it
    Node* const b = MakeNode("b", Vector3(10, 0, -4), root);
    Node* const a = MakeNode("a", Vector3(10, 3, 0), root); // first child, b after it
    MakeNode("c", Vector3(10, 0, 1), a);
    ASSERT_EQ(root->GetNextSibling(), s);
    ASSERT_EQ(a->GetNextSibling(), b);

    struct Case {
        const char* what;
        Node* node;
        bool recursive;
        Vector3 min;
        Vector3 max;
    };
    const Case cases[] = {
        {"root alone", root, false, Vector3(0, 0, 0), Vector3(0, 0, 2)},
        {"root family", root, true, Vector3(-5, 0, 0), Vector3(4, 3, 2)},
        {"a family: a, its later sibling b, c", a, true, Vector3(-1, 0, 0), Vector3(4, 3, 0)},
        {"b family: b alone", b, true, Vector3(0, 0, 0), Vector3(4, 0, 0)},
        {"the frame itself", frame, false, Vector3(0, 0, 0), Vector3(0, 0, 0)},
        {"no node", nullptr, true, Vector3(0, 0, 0), Vector3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        BoundingBox box;
        box.SetToPoint(Vector3(0, 0, 0));
        Scene::AddNodeTreeToBounds(box, frame, c.node, c.recursive);
        ExpectBox(box, c.min, c.max, c.what);
    }
    BoundingBox untouched;
    untouched.SetToPoint(Vector3(1, 1, 1));
    Scene::AddNodeTreeToBounds(untouched, nullptr, root, true);
    ExpectBox(untouched, Vector3(1, 1, 1), Vector3(1, 1, 1), "no frame");
}

} // namespace
} // namespace cvtest
