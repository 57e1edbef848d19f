// SceneLightGroup: the pooled storage of a scene's light groups.
#include "scene/SceneLightGroup.h"

#include "foundation/SizeClassPool.h"

namespace {
constexpr const char* kLightGroupTag = "LightGroup";

static_assert(sizeof(SceneLightGroup) <= SizeClassPool::kLargestGeneralSize,
              "a light group fits one of the general pools");

// Looked up once, on first use; allocation and release both go through here, so a block returns to
// the pool it came from.
SizeClassPool* GroupPool() {
    static SizeClassPool* const pool = SizeClassPool::FindForSize(static_cast<int>(sizeof(SceneLightGroup)));
    return pool;
}
} // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* SceneLightGroup::operator new(size_t bytes) noexcept {
    return GroupPool()->Alloc(static_cast<int>(bytes), kLightGroupTag);
}

void SceneLightGroup::operator delete(void* p) {
    if (p)
        GroupPool()->Free(p);
}
