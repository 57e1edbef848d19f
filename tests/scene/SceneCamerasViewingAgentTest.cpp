// The cameras that see an agent's face: the mesh in view, the face (or the head, with a head bone)
// turned towards the camera and the head's bones all in view; nearest camera first.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "foundation/BoundingBox.h"
#include "foundation/Ptr.h"
#include "scene/AgentShapeSeams.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

const Quaternion kTurned(0.0f, 1.0f, 0.0f, 0.0f); // half a turn about the up axis
Node* gHead = nullptr;

class SceneCamerasViewingAgentTest : public SceneTest {
protected:
    SceneCamerasViewingAgentTest() : mSavedSeams(gAgentShapeSeams) {
        gHead = nullptr;
        gAgentShapeSeams.GetMeshBounds = [](const Agent& agent, BoundingBox& box) {
            if (agent.GetName() != String("hero"))
                return false;
            box = BoundingBox(Vector3(-0.5f, 0.0f, -0.5f), Vector3(0.5f, 2.0f, 0.5f));
            return true;
        };
        gAgentShapeSeams.GetHeadNode = [](const Agent&) { return gHead; };
        mpScene = MakeScene("a.scene");
        mpScene->Open();
        mpHero = Make("hero", Vector3(), Quaternion());
    }
    ~SceneCamerasViewingAgentTest() override { gAgentShapeSeams = mSavedSeams; }

    Agent* Make(const char* name, const Vector3& position, const Quaternion& rotation) {
        Agent* const agent =
            mpScene->CreateAgent(String(name), Handle<PropertySet>(), position, rotation, false);
        EXPECT_NE(agent, nullptr);
        return agent;
    }
    Agent* MakeCamera(const char* name, const Vector3& position, const Quaternion& rotation) {
        Agent* const agent = Make(name, position, rotation);
        Camera* const camera = agent->GetNode()->GetObjData<Camera>(Symbol(), true);
        camera->SetAgent(agent);
        camera->SetFOV(60.0f);
        camera->SetAspectRatio(4.0f / 3.0f);
        camera->SetNearClip(0.1f);
        camera->SetFarClip(100.0f);
        camera->SetCullObjects(true);
        return agent;
    }
    std::vector<std::string> Viewing() {
        DCArray<Ptr<Camera>> cameras;
        mpScene->GetCamerasViewingAgent(mpHero, cameras);
        std::vector<std::string> names;
        for (const Ptr<Camera>& camera : cameras)
            names.push_back(camera->GetAgent()->GetName().StdString());
        return names;
    }

    AgentShapeSeams mSavedSeams;
    Scene* mpScene = nullptr;
    Agent* mpHero = nullptr;
};

// Cameras in front that look at the hero see its face, nearest first; one behind it sees its back and
// one that looks away does not see it at all.
TEST_F(SceneCamerasViewingAgentTest, FacingCamerasNearestFirst) {
    MakeCamera("far", Vector3(0.0f, 1.0f, 12.0f), kTurned);
    MakeCamera("near", Vector3(0.0f, 1.0f, 6.0f), kTurned);
    MakeCamera("behind", Vector3(0.0f, 1.0f, -6.0f), Quaternion());
    MakeCamera("away", Vector3(0.0f, 1.0f, 6.0f), Quaternion());
    EXPECT_EQ(Viewing(), (std::vector<std::string>{"near", "far"}));
}

// With a head bone the head decides: turned away it hides the face even from a camera the body faces;
// a camera so close that the head's bones leave the view does not count.
TEST_F(SceneCamerasViewingAgentTest, HeadBoneDecides) {
    MakeCamera("near", Vector3(0.0f, 1.7f, 6.0f), kTurned);
    MakeCamera("close", Vector3(0.0f, 1.7f, 0.6f), kTurned);
    Agent* const head = Make("head", Vector3(0.0f, 1.7f, 0.0f), Quaternion());
    ASSERT_TRUE(head->GetNode()->AttachTo(mpHero->GetNode(), true));
    Make("jaw", Vector3(0.0f, 1.5f, 0.1f), Quaternion())->GetNode()->AttachTo(mpHero->GetNode(), true);
    gHead = head->GetNode();
    EXPECT_EQ(Viewing(), (std::vector<std::string>{"near"}));
    head->GetNode()->SetLocalRotation(kTurned);
    EXPECT_EQ(Viewing(), (std::vector<std::string>{}));
}

// A position that is not a number (a script may set one) has no distance to sort by. A camera that culls
// does not see an agent from there, and an agent placed there is seen by none; a camera that does not
// cull sees it, and comes after every camera that has a distance, which stay nearest first.
TEST_F(SceneCamerasViewingAgentTest, CamerasWithoutADistanceComeLast) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MakeCamera("nine", Vector3(0.0f, 1.0f, 9.0f), kTurned);
    MakeCamera("lost", Vector3(nan, 1.0f, 8.0f), kTurned);
    MakeCamera("three", Vector3(0.0f, 1.0f, 3.0f), kTurned);
    MakeCamera("six", Vector3(0.0f, 1.0f, 6.0f), kTurned);
    EXPECT_EQ(Viewing(), (std::vector<std::string>{"three", "six", "nine"}));
    mpHero->GetNode()->SetLocalPosition(Vector3(0.0f, nan, 0.0f));
    EXPECT_EQ(Viewing(), (std::vector<std::string>{}));
    mpHero->GetNode()->SetLocalPosition(Vector3());

    const struct {
        const char* name;
        float depth;
    } uncul[] = {{"u9", 9.0f}, {"u1", 1.0f},   {"blank1", nan}, {"u12", 12.0f}, {"u2", 2.0f}, {"blank2", nan},
                 {"u6", 6.0f}, {"u15", 15.0f}, {"blank3", nan}, {"u4", 4.0f},   {"u5", 5.0f}, {"u7", 7.0f}};
    for (const auto& c : uncul)
        MakeCamera(c.name, Vector3(0.0f, 1.0f, c.depth), kTurned)
            ->GetNode()
            ->GetObjData<Camera>(Symbol(), false)
            ->SetCullObjects(false);
    const std::vector<std::string> seen = Viewing();
    const std::vector<std::string> nearestFirst = {"u1", "u2", "three", "u4", "u5",  "six",
                                                   "u6", "u7", "nine",  "u9", "u12", "u15"};
    ASSERT_EQ(seen.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 12), nearestFirst);
    std::vector<std::string> last(seen.begin() + 12, seen.end());
    std::sort(last.begin(), last.end());
    EXPECT_EQ(last, (std::vector<std::string>{"blank1", "blank2", "blank3"}));
}

// Without a mesh nothing is asked of the cameras and the result keeps what it held.
TEST_F(SceneCamerasViewingAgentTest, NoMeshLeavesTheResult) {
    Agent* const camera = MakeCamera("near", Vector3(0.0f, 1.0f, 6.0f), kTurned);
    Agent* const plain = Make("crate", Vector3(), Quaternion());
    DCArray<Ptr<Camera>> cameras;
    cameras.PushBack(Ptr<Camera>(camera->GetNode()->GetObjData<Camera>(Symbol(), false)));
    mpScene->GetCamerasViewingAgent(plain, cameras);
    mpScene->GetCamerasViewingAgent(nullptr, cameras);
    EXPECT_EQ(cameras.GetSize(), 1);
}

} // namespace
} // namespace cvtest
