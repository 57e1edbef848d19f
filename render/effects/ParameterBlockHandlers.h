// Installs the handlers of the parameter groups whose blocks the renderer core owns: view (0), textures
// (3) and post effects (7). The other groups' owners install theirs.
#pragma once

void InstallParameterBlockHandlers();
