// The process's window system and message boxes: SDL2 on a display, headless otherwise or when
// asked. Chosen once by the process entry, before anything shows.
#pragma once

// SDL2 unless `headless`; when SDL2 cannot start, the headless system, with a console notice that
// says why. The message boxes follow the choice.
void ChooseWindowSystem(bool headless);
// Whether SDL2 was chosen (and started).
bool IsSdlWindowSystemChosen();
// Back to the headless system and boxes, releasing SDL2 when it was chosen (tests).
void ReleaseWindowSystem();
