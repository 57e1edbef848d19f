// A texture drawn at once over the whole bound target (the splash screens, full-screen pictures of the
// scripts), bypassing the draw lists. Main thread, between the device's begin and end of a scene.
#pragma once

class C3HlslEffect_D3D;
class C3Texture;
struct Color;

// The picture's aspect when it keeps its shape: wider viewports show empty bands at the sides,
// narrower ones cut its sides off.
inline constexpr float kFullScreenPictureAspect = 16.0f / 9.0f;

// Through the effect "SceneSimple_Texture": the texture tinted by the colour, as a 16:9 picture with
// keepAspect, upside down with flip; no blending, culling or depth test. False when the effect does not
// load.
bool DrawFullScreenTexture(C3Texture* texture, const Color& colour, bool keepAspect, bool flip);
// The same through the given effect, every pass of it; false without an effect.
bool DrawFullScreenTextureWith(C3HlslEffect_D3D* effect, C3Texture* texture, const Color& colour,
                               bool keepAspect, bool flip);
