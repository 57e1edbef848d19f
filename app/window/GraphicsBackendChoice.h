// The process's graphics backend: the recording one unless OpenGL was asked for. Chosen once by the
// process entry, after the window system (OpenGL draws into SDL's windows when SDL2 was chosen,
// headless through EGL otherwise).
#pragma once

enum class GraphicsChoice;

void ChooseGraphicsBackend(GraphicsChoice choice);
