// SceneRenderDirty: the render-dirty bits a changed scene setting hands to the scene's render objects
// (masks of RenderObjectInterface::RenderDirty).
#pragma once
#include "scene/RenderObjectInterface.h"

#include <cstdint>

namespace SceneRenderDirty {

inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kParameters = RenderObjectInterface::eRenderDirty_Parameters;
inline constexpr uint32_t kColors = RenderObjectInterface::eRenderDirty_Colors;
inline constexpr uint32_t kParametersAndEffect =
    RenderObjectInterface::eRenderDirty_Parameters | RenderObjectInterface::eRenderDirty_Effect;
inline constexpr uint32_t kParametersAndColors =
    RenderObjectInterface::eRenderDirty_Parameters | RenderObjectInterface::eRenderDirty_Colors;

} // namespace SceneRenderDirty
