// The hooks to the built-in textures, empty until the render objects' library installs them.
#include "render/BuiltInTextures.h"

BuiltInTextureHooks gBuiltInTextureHooks;
