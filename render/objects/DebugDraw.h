// Immediate drawing that belongs to no render object: shapes queued for one frame into a set of draw
// lists. A screen object draws textured quads in pixel coordinates of its target (y downwards) through
// an orthographic camera of its own. Items and their blocks live in the frame heap until its reset, so
// a shape must be queued again every frame to stay visible. Main thread only.
//
//   DebugDrawScreenObject o;  o.mpTexture = texture;  o.mScreenWidth = 1280;  o.mScreenHeight = 720;
//   DrawBillboad(lists, o, Vector2(0.5f, 0.5f), Vector2(32.0f, 32.0f));
//   DrawString(lists, o, Vector2(0.05f, 0.05f), String("frame 12"));
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Matrix4.h"
#include "render/C3RenderStateBlock.h"

class C3Texture;
class RenderCamera;
class SceneDrawLists;
class String;
class TextLayoutFont;
struct Vector2;
struct Vector3;

// What the debug drawing reaches in a library above this one, installed at start-up by its owner: the
// default font ("default.font" of the game's files); null, or unset, when the game has none.
struct DebugDrawHooks {
    const TextLayoutFont* (*GetDefaultFont)() = nullptr;
};
extern DebugDrawHooks gDebugDrawHooks;

// The default pass kind of debug items: the overlay pass.
inline constexpr int32_t kDebugDrawPassKind = 3;
// All bits set: drawn after everything else of its pass.
inline constexpr uint64_t kDebugDrawLastSortKey = ~uint64_t(0);

// The debug objects' render states: the defaults with alpha blending (source alpha, inverse source
// alpha, no alpha test) and no culling.
C3RenderStateBlock DebugDrawRenderStates();
// A fresh version for each placement block, so that the effect applies every one.
uint32_t NextDebugPlacementVersion();

// World-space shapes through "SceneSimple", placed by the world matrix and seen through the camera (none:
// the camera of the pass); blended with source alpha, no alpha test, no culling.
struct DebugDrawObject {
    const char* mName = "Object";
    uint64_t mSortKey = kDebugDrawLastSortKey;
    int32_t mPass = kDebugDrawPassKind;
    uint32_t mEffectFeatures = 0;
    Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
    C3RenderStateBlock mRenderStates = DebugDrawRenderStates();
    Matrix4 mWorldMatrix;
    RenderCamera* mpCamera = nullptr;
};

// The modes of boxes, arcs and spheres; any other mode queues an item that draws nothing.
enum DebugDrawMode : int32_t { eDebugDraw_Solid = 0, eDebugDraw_Wire = 1 };
// Floats of one line (start, end, start colour, end colour) and of one triangle (three corners, colour).
inline constexpr int32_t kDebugLineFloats = 14;
inline constexpr int32_t kDebugTriangleFloats = 13;
// Points of an arc line; a filled arc adds its centre first.
inline constexpr int32_t kDebugArcPoints = 33;

// Each queues one item into pass mPass and answers whether it did; nothing without the effect, with a
// full frame heap or a pass kind outside the lists'.
// Mode 0 solid, 1 wire; the box spans the two corners.
bool DrawBox(SceneDrawLists& lists, const DebugDrawObject& object, int32_t mode, const Vector3& minimum,
             const Vector3& maximum);
// In the x-z plane from +z, turning towards -x; angles in degrees in either order. Mode 0 a filled
// sector, 1 the arc line.
bool DrawArc(SceneDrawLists& lists, const DebugDrawObject& object, int32_t mode, float radius, float start,
             float end);
// Mode 1 a wire sphere.
bool DrawSphere(SceneDrawLists& lists, const DebugDrawObject& object, int32_t mode, float radius);
// Along +z.
bool DrawArrow(SceneDrawLists& lists, const DebugDrawObject& object, float length);
// Red x, green y, blue z.
bool DrawAxis(SceneDrawLists& lists, const DebugDrawObject& object, float size);
// kDebugLineFloats per line, kDebugTriangleFloats per triangle; nothing for a count of 0 or less.
bool DrawLines(SceneDrawLists& lists, const DebugDrawObject& object, const float* lines, int32_t count);
bool DrawTriangles(SceneDrawLists& lists, const DebugDrawObject& object, const float* triangles,
                   int32_t count);

// The arc's points (x, y, z each), the centre first when filled: kDebugArcPoints points (one more when
// filled) for every arc, however narrow. Answers the count.
int32_t ComputeArcPoints(float start, float end, bool filled, float* out);
// A vertex colour: each channel clamped to [0, 1] and scaled to a byte (truncated), red in the low byte.
uint32_t PackDebugColor(float r, float g, float b, float a);

// Screen-space quads: blended with source alpha, no alpha test, no culling.
struct DebugDrawScreenObject {
    const char* mName = "Object";
    uint64_t mSortKey = kDebugDrawLastSortKey;
    int32_t mPass = kDebugDrawPassKind;
    uint32_t mEffectFeatures = 0;
    Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
    C3Texture* mpTexture = nullptr;
    C3RenderStateBlock mRenderStates = DebugDrawRenderStates();
    int32_t mScreenWidth = 0;
    int32_t mScreenHeight = 0;
};

// A textured quad of `size` pixels whose top left corner sits at `position`, given as fractions of the
// screen width and height, through "SceneSimple_Texture". False (nothing queued) when the effect does
// not load, the frame heap is full or the pass kind is not one of the lists'.
bool DrawBillboad(SceneDrawLists& lists, const DebugDrawScreenObject& object, const Vector2& position,
                  const Vector2& size);
// The text's bytes (each one a character code of 0 to 255) in the default font, one quad a glyph with the
// font's own metrics in pixels, its top left corner at `position` (fractions of the screen), line feeds
// and carriage returns starting a new line one font height lower; through "SceneSimple_Texture" with the
// font's first texture page. At most the dynamic quad buffer's capacity of characters is drawn. False
// (nothing queued) without the effect or the font, for a text without a glyph to draw, with a full frame
// heap or a pass kind outside the lists'.
bool DrawString(SceneDrawLists& lists, const DebugDrawScreenObject& object, const Vector2& position,
                const char* text, int32_t length);
bool DrawString(SceneDrawLists& lists, const DebugDrawScreenObject& object, const Vector2& position,
                const String& text);
