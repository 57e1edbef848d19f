// The renderer takes its place in the application: the application's render seams (the device, the
// frame, the viewport, clear, profiler, display-mode and current-target-size calls of the render surface
// metrics), the object cache's release of idle pooled render targets, and the calls the application
// makes into later renderer parts routed through the device's hooks (so each later part fills one
// place). The cursors' drawing keeps the application's default until cursor drawing arrives.
#pragma once

void InstallRenderSeams();
