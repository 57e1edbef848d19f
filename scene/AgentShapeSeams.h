// What the scene asks of an agent's shape (the bounds of its mesh, the head of its skeleton) for the
// camera queries. The mesh and the skeleton live in libraries above the scene; a library that sees both
// installs these at start-up. Until then an agent has no shape and no camera sees its face.
#pragma once

class Agent;
class Node;
struct BoundingBox;

struct AgentShapeSeams {
    // The local bounds of the agent's drawn mesh; false when the agent has no mesh object or its mesh
    // resource is not loaded.
    bool (*GetMeshBounds)(const Agent& agent, BoundingBox& box) = [](const Agent&, BoundingBox&) {
        return false;
    };
    // The node named "head" of the agent's skeleton; null without a skeleton or such a bone.
    Node* (*GetHeadNode)(const Agent& agent) = [](const Agent&) -> Node* { return nullptr; };
};
extern AgentShapeSeams gAgentShapeSeams;
