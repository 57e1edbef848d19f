// Immediate drawing that belongs to no render object: shapes queued for one frame into a set of draw
// lists. A screen object draws textured quads in pixel coordinates of its target (y downwards) through
// an orthographic camera of its own. Items and their blocks live in the frame heap until its reset, so
// a shape must be queued again every frame to stay visible. Main thread only.
//
//   DebugDrawScreenObject o;  o.mpTexture = texture;  o.mScreenWidth = 1280;  o.mScreenHeight = 720;
//   DrawBillboad(lists, o, Vector2(0.5f, 0.5f), Vector2(32.0f, 32.0f));
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "render/C3RenderStateBlock.h"

class C3Texture;
class SceneDrawLists;
struct Vector2;

// The default pass kind of debug items: the overlay pass.
inline constexpr int32_t kDebugDrawPassKind = 3;
// All bits set: drawn after everything else of its pass.
inline constexpr uint64_t kDebugDrawLastSortKey = ~uint64_t(0);

// Screen-space quads: blended with source alpha, no alpha test, no culling.
struct DebugDrawScreenObject {
    const char* mName = "Object";
    uint64_t mSortKey = kDebugDrawLastSortKey;
    int32_t mPass = kDebugDrawPassKind;
    uint32_t mEffectFeatures = 0;
    Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
    C3Texture* mpTexture = nullptr;
    C3RenderStateBlock mRenderStates = DefaultRenderStates();
    int32_t mScreenWidth = 0;
    int32_t mScreenHeight = 0;

    static C3RenderStateBlock DefaultRenderStates();
};

// A textured quad of `size` pixels whose top left corner sits at `position`, given as fractions of the
// screen width and height, through "SceneSimple_Texture". False (nothing queued) when the effect does
// not load, the frame heap is full or the pass kind is not one of the lists'.
bool DrawBillboad(SceneDrawLists& lists, const DebugDrawScreenObject& object, const Vector2& position,
                  const Vector2& size);
