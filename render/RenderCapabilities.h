// The render capability bits the device sets at creation (never cleared while the process runs); the
// fixed render targets, the frame driver, the shadows and the texture formats test them.
#pragma once

enum RenderCapability : int {
    // D16 and D24X8 both usable as depth textures: hardware shadow-map comparison.
    eRenderCap_HardwareShadowMaps = 0,
    // Some readable depth texture: INTZ, or DF16 and DF24 both.
    eRenderCap_ReadableDepth = 1,
    // INTZ usable as a depth texture: the scene depth can be read back.
    eRenderCap_DepthReadBack = 2,
    // The "NULL" colour format renders and matches the D16 and D24X8 depth surfaces.
    eRenderCap_NullColorTarget = 3,
    // The "NVDB" depth-bounds test.
    eRenderCap_DepthBounds = 4,
    // Bit 0 or bit 1: some depth texture exists.
    eRenderCap_DepthTexture = 5,
    // Vertex and pixel shaders of version 3.0 or later.
    eRenderCap_ShaderModel3 = 6,
    // Set on every device.
    eRenderCap_Always = 7,
    // Linear filtering between mip levels.
    eRenderCap_MipLinearFilter = 8,
    // Shader model 3 and anisotropic minification.
    eRenderCap_Anisotropic = 9,
};
