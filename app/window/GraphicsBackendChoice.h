// The process's graphics backend, chosen once by the process entry after the window system: OpenGL
// draws into SDL's windows when SDL2 was chosen, headless through EGL otherwise; the recording backend
// draws nothing.
#pragma once
#include <string>

enum class GraphicsChoice;

// Installs the backend of the choice (the default resolved by whether SDL2 was chosen) and answers the
// backend it installed.
GraphicsChoice ChooseGraphicsBackend(GraphicsChoice choice);
// The chosen backend as the start-up line names it: "OpenGL on <GL renderer>" once its device exists,
// else "the recording backend (no picture)".
std::string DescribeGraphicsBackend();
