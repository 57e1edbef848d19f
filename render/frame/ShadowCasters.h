// The shadow casters of a light: the scene's meshes that cast shadows, are shown and are lit by the light,
// as a null-terminated array from the main thread's scratch buffer, or from the frame's linear heap when
// the scratch buffer is locked or full.
//
//   const int mark = FastTempBuffer::GetMark();
//   const MeshRenderValues* const* casters = CollectShadowCasters(meshes, count, light);
//   ...
//   FastTempBuffer::Release(mark);   // the linear heap empties with the frame
#pragma once
#include <cstdint>

struct MeshRenderValues;
struct RenderLight;

// Null only when no memory could be had at all.
const MeshRenderValues** CollectShadowCasters(const MeshRenderValues* const* meshes, int32_t count,
                                              const RenderLight* light);
// Whether one of the mesh's light groups holds the light.
bool IsLitBy(const MeshRenderValues& mesh, const RenderLight* light);
