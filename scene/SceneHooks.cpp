// The scene library's hook lists.
#include "scene/SceneHooks.h"

SceneHooks gSceneHooks;
