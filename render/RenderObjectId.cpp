// The counter behind renderer object identities.
#include "render/RenderObjectId.h"

uint32_t NextRenderObjectId() {
    static uint32_t next = 0;
    // Wrapping past 0xFFFFFFFF skips 0, which keys an empty slot.
    if (++next == 0)
        ++next;
    return next;
}
