// The process's window system and message boxes: SDL2 on a display, headless otherwise or when
// asked. Chosen once by the process entry, before anything shows.
#pragma once
#include <string>
#include <vector>

// The SDL video drivers to start, in order, for the display the environment names: empty (SDL picks, as
// SDL_VIDEODRIVER says) when a driver is named; else "x11" for DISPLAY, then "wayland" for WAYLAND_DISPLAY.
// Drivers for no named display are never tried: SDL's probe of them prints complaints of its own.
// Null or empty texts are unset variables.
std::vector<std::string> ChooseVideoDrivers(const char* videoDriver, const char* display,
                                            const char* waylandDisplay);

// SDL2 unless `headless`, on the drivers ChooseVideoDrivers gives for this process's environment; when
// none starts, the headless system, with one start-up line that says why. The message boxes follow the
// choice.
void ChooseWindowSystem(bool headless);
// Whether SDL2 was chosen (and started).
bool IsSdlWindowSystemChosen();
// Back to the headless system and boxes, releasing SDL2 when it was chosen (tests).
void ReleaseWindowSystem();
