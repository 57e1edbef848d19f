// The console channel of the renderer's reports on its resources: buffers, textures and meshes it cannot
// read, create or fill.
#pragma once

inline constexpr const char* kRenderChannel = "Render";
