// What an agent asks of the scene it belongs to, as calls the scene fills in: an agent knows its scene only
// by a pointer. The defaults below answer as a scene with no records and no scene agent; the scene's own
// calls are in place from the start (tests put recorders in their place).
#pragma once

class Agent;
class Scene;
class String;
class Symbol;

struct AgentSceneLink {
    // The scene's record of `agent`, found under its old key, takes the new name and key, and the scene's
    // agent map files it under the new key (a namesake's record stays where it is). Default: nothing.
    void (*RenameAgentRecord)(Scene& scene, Agent& agent, const Symbol& oldKey,
                              const String& newName) = [](Scene&, Agent&, const Symbol&, const String&) {};
    // The agent that carries the scene's own name and settings. Default: none.
    Agent* (*GetSceneAgent)(Scene& scene) = [](Scene&) -> Agent* { return nullptr; };
    // Hides or shows the whole scene. Default: nothing.
    void (*SetSceneHidden)(Scene& scene, bool hidden) = [](Scene&, bool) {};
    // The scene's 2D-shadow depth range ("2D Shadow Min Z", "2D Shadow Max Z"). Default: both 0.
    void (*Get2DShadowDistances)(Scene& scene, float& nearDistance, float& farDistance) =
        [](Scene&, float& nearDistance, float& farDistance) { nearDistance = farDistance = 0.0f; };
};

extern AgentSceneLink gAgentSceneLink;
