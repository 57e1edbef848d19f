// The renderer takes its place in the application: the application's render seams (the device, the
// frame, the viewport, clear, profiler and display-mode calls of the render surface metrics), and the
// calls the application makes into later renderer parts routed through the device's hooks (so each
// later part fills one place). The current render target's size and the cursors' drawing keep the
// application's defaults until target binding and cursor drawing arrive.
#pragma once

void InstallRenderSeams();
