// The renderer's built-in resources that no file supplies: the white, black and spot-light textures,
// toon ramps made on demand, the shared quad and text-box index buffers, the two default vertex streams
// of meshes that lack them, the unit and full-screen quads and the debug shapes with their arrays; and
// the lookup textures read from the game's files by name on first use. Made with the device (and again
// with each new device), released before it goes. Main thread only.
#pragma once
#include <cstdint>

class C3IndexBuffer;
class C3Texture;
class C3VertexArray;
class C3VertexBuffer;

namespace BuiltInDrawResources {

// A quad: four vertices, drawn as a fan of two triangles (or as two triangles of a list).
inline constexpr int32_t kQuadVertices = 4;
inline constexpr uint32_t kQuadTriangles = 2;
inline constexpr uint32_t kQuadLastVertex = 3;

// Quads the shared index buffer covers: any batch of text or debug quads up to this size draws from it.
inline constexpr int32_t kQuadCount = 16384;
// Indices of a text background: 14 triangles over its 12 corner points.
inline constexpr int32_t kBevelIndexCount = 42;
// Vertices of the two default streams: any 16-bit indexed mesh can borrow them.
inline constexpr int32_t kDefaultStreamVertices = 65535;

// The built-in vertex arrays: the quads, then the debug shapes (unit-sized; the wire box, solid box
// and sphere with their index buffers).
enum BuiltInVertexArray : int32_t {
    eArray_UnitQuad = 0,       // x, y and u, v: (0,0), (0,1), (1,1), (1,0)
    eArray_FullScreenQuad = 1, // clip-space corners at depth 0.5, u, v and the corner number
    eArray_WireBox = 2,        // the cube [-1, 1]^3 as four line strips
    eArray_SolidBox = 3,       // the same corners as 12 triangles
    eArray_WireSphere = 4,     // 400 lines on the unit sphere
    eArray_Arrow = 5,          // a shaft along +z to 0.75, a pyramid head to 1
    eArray_Axis = 6,           // three unit lines with vertex colours
};
inline constexpr int32_t kVertexArrayCount = 7;

// Makes what is missing; rewrites the full-screen quad for the current viewport size on every call.
void Create();
// Everything made by Create and every toon ramp goes; lookup textures are let go.
void Release();

// One of the BuiltInTexture kinds (render/BuiltInTextures.h); null when not made or unknown.
C3Texture* GetTexture(int32_t kind);
// The ramp "ToonTexture_<n>" of n shades, made on first request (n below 1 counts as 1).
C3Texture* GetToonTexture(int32_t shades);
// Quad q holds 4q, 4q+1, 4q+2, 4q+2, 4q+3, 4q.
C3IndexBuffer* GetQuadIndexBuffer();
// The text background's triangles (0,1,3), (3,1,4), (2,3,6), (6,3,7), (7,3,4), (7,4,8), (8,4,5), (8,5,9),
// (7,8,10), (8,11,10), (2,0,3), (4,1,5), (6,7,10), (11,8,9).
C3IndexBuffer* GetBevelIndexBuffer();
// 0: every vertex opaque black (one packed colour); 1: every vertex 1.0 (one float).
C3VertexBuffer* GetDefaultStream(int32_t which);
// The unit quad (x, y, u, v) and the full-screen quad (x, y, z, u, v, corner number).
C3VertexBuffer* GetUnitQuad();
C3VertexBuffer* GetFullScreenQuad();
// One of BuiltInVertexArray; null when not made or unknown.
C3VertexArray* GetVertexArray(int32_t which);
// The 14 triangles of the bevelled box behind text.
C3IndexBuffer* GetTextBoxIndexBuffer();

} // namespace BuiltInDrawResources
