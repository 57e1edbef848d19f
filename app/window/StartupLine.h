// The one start-up line the terminal always shows: where the game appears (a window or the full screen
// of that size on its window system, or headless) and what draws it; headless also the time a frame plays.
#pragma once

class GameWindow;

// Reported once the window's device exists (its size and mode as the device made them).
void ReportStartupLine(const GameWindow* window);
