// The progress lines a scene writes when it is first drawn after opening: its fog and ambient settings
// and its active camera's view and projection, so that a run's console shows what the frame draws with.
#pragma once

class Scene;

void LogSceneFrameSettings(Scene& scene);
