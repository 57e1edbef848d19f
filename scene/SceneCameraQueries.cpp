// Scene camera queries: the cameras of a scene's agents, the names of the records that are or will be
// cameras, and the bounds of a node family seen from a frame node.
#include "foundation/BoundingBox.h"
#include "foundation/Ptr.h"
#include "foundation/Set.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

Camera* CameraOf(const Agent* agent) {
    Node* const node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

} // namespace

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
