// The agent's calls into its scene: the scene's own answers.
#include "scene/AgentSceneLink.h"

#include "scene/Agent.h"
#include "scene/Scene.h"

namespace {

// Builds the table through which an agent calls its scene, each entry a captureless lambda that
// forwards to the Scene method. The struct's defaults are all replaced before the global below
// takes the result, so agents get real answers.
AgentSceneLink MakeSceneLink() {
    AgentSceneLink link;
    link.RenameAgentRecord = [](Scene& scene, Agent& agent, const Symbol& oldKey, const String& newName) {
        scene.RenameAgentRecord(agent, oldKey, newName);
    };
    link.GetSceneAgent = [](Scene& scene) { return scene.GetSceneAgent(); };
    link.SetSceneHidden = [](Scene& scene, bool hidden) { scene.SetHidden(hidden); };
    link.Get2DShadowDistances = [](Scene& scene, float& nearDistance, float& farDistance) {
        scene.Get2DShadowDistances(nearDistance, farDistance);
    };
    return link;
}

} // namespace

AgentSceneLink gAgentSceneLink = MakeSceneLink();
