// Installs the scene's agent-shape seams (mesh bounds, head bone) from the render objects and skeletons.
#pragma once

void InstallAgentShapeSeams();
