// The renderer takes its place in the application: the application's render seams, the device-reset
// request the frame step reads, and the calls the application makes into later renderer parts routed
// through the device's hooks (so each later part fills one place).
#pragma once

void InstallRenderSeams();
