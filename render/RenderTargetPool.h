// RenderTargetPool: the render targets passes borrow for a frame, reused by exact size and kind so that
// a steady state creates no texture: a pass asks for the same (width, height, kind) each frame and gets
// its previous target back. A target goes when it has stayed free for kIdleFrames engine frames (or
// when the object cache needs memory, or the device is made again).
//
//   C3RenderTarget* t = RenderTargetPool::Acquire(1024, 768, eTargetKind_ColorSRGB);
//   if (t) { ... draw into it ...; RenderTargetPool::Release(t); }
//
// A target that is never released stays in use and is never purged. Main thread only.
#pragma once
#include <cstdint>

class C3RenderTarget;

class RenderTargetPool {
public:
    // Free frames after which EndFramePurge destroys a target.
    static constexpr int32_t kIdleFrames = 10;

    // The first free target of exactly this size and kind, else a new one; null when it cannot be made
    // (the caller skips its pass).
    static C3RenderTarget* Acquire(uint32_t width, uint32_t height, int32_t kind);
    // False when the target was not in use (also for null).
    static bool Release(C3RenderTarget* target);
    // Destroys every free target whose last use lies at least `frames` engine frames back.
    static void PurgeUnused(int32_t frames);
    // Once per frame: PurgeUnused(kIdleFrames); true when no target is in use.
    static bool EndFramePurge();
    // Destroys every target, in use or not (device re-creation and shutdown).
    static void PurgeAll();
    static int32_t GetCount();
};
