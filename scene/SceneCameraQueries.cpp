// Scene camera queries: the cameras of a scene's agents, the names of the records that are or will be
// cameras, the cameras that see an agent's face, and the bounds of a node family seen from a frame node.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/BoundingBox.h"
#include "foundation/Ptr.h"
#include "foundation/Set.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/AgentShapeSeams.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

AgentShapeSeams gAgentShapeSeams;

namespace {

// Margin around a head's bones, so a face at the edge of the view still counts as in it.
constexpr float kHeadBoundsMargin = 0.05f;
const Vector3 kForwardAxis(0.0f, 0.0f, 1.0f);
const Vector3 kUnitScale(1.0f, 1.0f, 1.0f);
const Symbol kHeadNodeName("head");

Vector3 Forward(Node* node) {
    return node->GetGlobalTransform().mRot.Rotate(kForwardAxis);
}

// Whether the head of the agent turns towards the camera and its whole family of bones is in view.
bool SeesHead(Camera& camera, Node* cameraNode, Node* agentNode, Node* head) {
    if (Forward(cameraNode).Dot(Forward(head)) > 0.0f)
        return false;
    const Transform frame = agentNode->GetGlobalTransform();
    BoundingBox box;
    box.SetToPoint(frame.ToLocal(head->GetGlobalTransform().mTrans));
    Node* const family = head->GetParent() ? head->GetParent()->GetFirstChild() : head;
    Scene::AddNodeTreeToBounds(box, agentNode, family, true);
    const Vector3 margin(kHeadBoundsMargin, kHeadBoundsMargin, kHeadBoundsMargin);
    box.mMin = box.mMin - margin;
    box.mMax = box.mMax + margin;
    return camera.IsBoundingBoxInside(box, agentNode->GetGlobalTransform(), kUnitScale);
}

Camera* CameraOf(const Agent* agent) {
    Node* const node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

} // namespace

Camera* Scene::FindAgentCamera(const Symbol& agentName) {
    const AgentInfo* const info = FindAgentInfo(agentName);
    return info ? CameraOf(info->mpAgent) : nullptr;
}

void Scene::GetCameras(Set<Ptr<Camera>>& cameras) {
    for (AgentInfo* info = mAgentList.GetHead(); info; info = AgentList::GetNext(info))
        if (Camera* const camera = CameraOf(info->mpAgent))
            cameras.insert(Ptr<Camera>(camera));
}

void Scene::GetCameraAgentNames(Set<String>& names) {
    const Handle<PropertySet>& module = AgentModules::GetModuleProps(AgentModules::eSlot_Camera);
    for (AgentInfo* info = mAgentList.GetHead(); info; info = AgentList::GetNext(info)) {
        const bool isCamera = info->mpAgent
                                  ? CameraOf(info->mpAgent) != nullptr
                                  : !module.IsEmpty() && info->mAgentSceneProps.IsMyParent(module, true);
        if (isCamera)
            names.insert(info->mAgentName);
    }
}

void Scene::AddNodeTreeToBounds(BoundingBox& box, Node* frame, Node* node, bool recursive) {
    if (!frame)
        return;
    // Siblings in a loop, descendants by recursion: the depth stays that of the tree, not its width.
    for (; node; node = recursive ? node->GetNextSibling() : nullptr) {
        const Transform frameWorld = frame->GetGlobalTransform();
        const Vector3 offset = node->GetGlobalTransform().mTrans - frameWorld.mTrans;
        box.Extend(frameWorld.mRot.Conjugate().Rotate(offset));
        if (recursive)
            AddNodeTreeToBounds(box, frame, node->GetFirstChild(), true);
    }
}

void Scene::GetCamerasViewingAgent(Agent* agent, DCArray<Ptr<Camera>>& cameras) {
    Node* const agentNode = agent ? agent->GetNode() : nullptr;
    BoundingBox meshBounds;
    if (!agentNode || !gAgentShapeSeams.GetMeshBounds(*agent, meshBounds))
        return;
    Set<Ptr<Camera>> candidates;
    GetCameras(candidates);
    Node* const head = gAgentShapeSeams.GetHeadNode(*agent);
    const Vector3 agentPosition = agentNode->GetGlobalTransform().mTrans;
    std::vector<std::pair<float, Camera*>> seeing;
    for (const Ptr<Camera>& camera : candidates) {
        Agent* const cameraAgent = camera->GetAgent();
        Node* const cameraNode = cameraAgent ? cameraAgent->GetNode() : nullptr;
        if (!cameraNode ||
            !camera->IsBoundingBoxVisible(meshBounds, agentNode->GetGlobalTransform(), kUnitScale))
            continue;
        const bool faces = head ? SeesHead(*camera, cameraNode, agentNode, head)
                                : Forward(cameraNode).Dot(Forward(agentNode)) <= 0.0f;
        if (faces)
            seeing.emplace_back((cameraNode->GetGlobalTransform().mTrans - agentPosition).Length(),
                                camera.get());
    }
    // Stable: cameras at the same distance keep the set's order. A position that is not a number (a
    // script may set one; a camera that does not cull sees from there) gives no distance: those cameras
    // come last, and the order stays strict, as the sort needs it.
    std::stable_sort(seeing.begin(), seeing.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (!std::isnan(a.first) && std::isnan(b.first));
    });
    for (const auto& entry : seeing)
        cameras.PushBack(Ptr<Camera>(entry.second));
}
