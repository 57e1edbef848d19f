// The adapter's display modes as the engine sees them.
#include "render/RenderDevice.h"

#include "foundation/DCArray.h"
#include "foundation/Vector.h"
#include "platform/graphics/GraphicsDevice.h"

using namespace platform;

namespace {

constexpr uint32_t kModeAdapter = 0;

// Calls visit(width, height) for each X8R8G8B8 mode of adapter 0 in enumeration order.
template <class Visit> void ForEachDisplayMode(Visit visit) {
    GraphicsSystem* const system = RenderDevice::GetSystem();
    if (!system)
        return;
    const uint32_t count = system->GetAdapterModeCount(kModeAdapter, D3DFMT_X8R8G8B8);
    for (uint32_t i = 0; i < count; ++i) {
        GraphicsDisplayMode mode;
        if (Succeeded(system->EnumAdapterModes(kModeAdapter, D3DFMT_X8R8G8B8, i, &mode)))
            visit(mode.Width, mode.Height);
    }
}

} // namespace

void RenderDevice::GetDisplayResolutions(DCArray<Vector2>& list) {
    ForEachDisplayMode([&](uint32_t width, uint32_t height) {
        const Vector2 size{float(width), float(height)};
        // Refresh rates aside, a size comes once.
        for (const Vector2& known : list)
            if (known.IsEquivalent(size))
                return;
        list.PushBack(size);
    });
}

bool RenderDevice::IsDisplayMode(int32_t width, int32_t height) {
    bool found = false;
    ForEachDisplayMode(
        [&](uint32_t w, uint32_t h) { found = found || (int64_t(w) == width && int64_t(h) == height); });
    return found;
}
