// Installation of the render-object library into the seams below it. Until its first part arrives it fills
// nothing, and every seam keeps the default that lets the engine run without it.
#include "render/objects/InstallRenderObjectSeams.h"

void InstallRenderObjectSeams() {}
