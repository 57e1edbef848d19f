// Installation of the game-state library into the seams below it: the scene's agent-shape questions,
// which need both the render objects and the skeletons. Every other seam keeps the default that lets
// the engine run without this library.
#include "game/InstallGameSeams.h"

#include "game/AgentShapeSeams.h"

void InstallGameSeams() {
    InstallAgentShapeSeams();
}
