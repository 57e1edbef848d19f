// RenderTargetSet: what a pass binds at once: up to four colour targets and a depth-stencil target, held
// weakly (a target the pool destroys reads as empty), with the set's size: the largest width and the
// largest height of the targets put in. Binding is the render device's (RenderDevice::Bind*).
#pragma once
#include <cstdint>

#include "foundation/WeakPointer.h"

class C3RenderTarget;

class RenderTargetSet {
public:
    static constexpr int32_t kColorSlots = 4;

    RenderTargetSet() = default;
    // An optional first colour target, whose size the set takes.
    explicit RenderTargetSet(C3RenderTarget* color0);

    // Each stores the target (null empties the slot) and widens the set to its size. A slot outside
    // 0..3 is ignored.
    void SetColorTarget(C3RenderTarget* target, int32_t slot);
    void SetDepthTarget(C3RenderTarget* target);

    // The size as a binding records it: the size of the set it bound.
    void SetSize(uint32_t width, uint32_t height) {
        mWidth = width;
        mHeight = height;
    }

    C3RenderTarget* GetColorTarget(int32_t slot) const;
    C3RenderTarget* GetDepthTarget() const;
    uint32_t GetWidth() const { return mWidth; }
    uint32_t GetHeight() const { return mHeight; }

private:
    void Widen(const C3RenderTarget* target);

    WeakPtr<C3RenderTarget> mColor[kColorSlots];
    WeakPtr<C3RenderTarget> mDepth;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
};
