// A small test scene drawn by the renderer's own frame driver on a headless OpenGL device, for the
// reference-image test and the frame benchmark: the engine's preferences over a bare engine, a window of
// the headless window system, the render device on the OpenGL backend, the demo's effects built from
// their texts, and one scene whose stand-in draw lists (through gFrameSeams and gShadowPassSeams) draw
// textured quads with the demo's mesh effect. The post effects run with a stand-in full-screen draw.
// One scene at a time; main thread only. Needs no test framework, so the benchmarks use it as well.
//
//   ReferenceFrameScene scene;
//   if (!scene.Start(160, 90, error)) ...   // error says why (no OpenGL context: nothing to test)
//   scene.DrawFrame(true);                  // with the post-effect chain
//   std::vector<uint32_t> pixels = scene.ReadBackBuffer();
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cvtest {

class ReferenceFrameScene {
public:
    ReferenceFrameScene();
    ~ReferenceFrameScene();
    ReferenceFrameScene(const ReferenceFrameScene&) = delete;
    ReferenceFrameScene& operator=(const ReferenceFrameScene&) = delete;

    // The engine, the device with a width x height back buffer, the effects and the scene; false with the
    // reason when any of them cannot be made. IsGlMissing() then tells whether OpenGL itself was absent.
    bool Start(uint32_t width, uint32_t height, std::string& error);
    bool IsGlMissing() const { return mbGlMissing; }
    // Draws one frame through the frame driver: with the post-effect chain (the scene is the main scene,
    // its glow step and the glow chain run) or without it (the scene is drawn straight to the back buffer).
    void DrawFrame(bool postEffects);
    // Waits until the device has drawn everything asked of it (for timing).
    void Finish();
    // The back buffer's pixels, A << 24 | R << 16 | G << 8 | B, top row first; empty when it cannot be read.
    std::vector<uint32_t> ReadBackBuffer() const;
    // Everything made by Start undone; also by the destructor.
    void Stop();

    // The scene's own parts (public only so that its stand-in hooks reach them).
    struct Parts;

private:
    std::unique_ptr<Parts> mpParts;
    bool mbGlMissing = false;
};

} // namespace cvtest
