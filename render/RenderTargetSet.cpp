// Render-target sets: their slots and size.
#include "render/RenderTargetSet.h"

#include "render/C3RenderTarget.h"

#include <algorithm>

// The size starts at 0 x 0, so widening by the first target yields exactly its size; a null target
// leaves 0 x 0.
RenderTargetSet::RenderTargetSet(C3RenderTarget* color0) {
    SetColorTarget(color0, 0);
}

void RenderTargetSet::SetColorTarget(C3RenderTarget* target, int32_t slot) {
    if (slot < 0 || slot >= kColorSlots)
        return;
    mColor[slot] = target;
    Widen(target);
}

void RenderTargetSet::SetDepthTarget(C3RenderTarget* target) {
    mDepth = target;
    Widen(target);
}

C3RenderTarget* RenderTargetSet::GetColorTarget(int32_t slot) const {
    return slot >= 0 && slot < kColorSlots ? mColor[slot].get() : nullptr;
}

C3RenderTarget* RenderTargetSet::GetDepthTarget() const {
    return mDepth.get();
}

// Width and height grow separately: 1024 x 512 and then 512 x 1024 give 1024 x 1024. Emptying or
// replacing a slot does not shrink the size.
void RenderTargetSet::Widen(const C3RenderTarget* target) {
    if (!target)
        return;
    mWidth = std::max(mWidth, target->GetWidth());
    mHeight = std::max(mHeight, target->GetHeight());
}
