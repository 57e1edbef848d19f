// The pool's list of render targets, exact-match reuse and the idle purge.
#include "render/RenderTargetPool.h"

#include "foundation/EngineFunctions.h"
#include "render/C3RenderTarget.h"

namespace {

// The list is a function-local static, built on the first call, so use from another file's static
// initialiser still finds it constructed.
LinkedList<C3RenderTarget>& Pool() {
    static LinkedList<C3RenderTarget> pool;
    return pool;
}

} // namespace

C3RenderTarget* RenderTargetPool::Acquire(uint32_t width, uint32_t height, int32_t kind) {
    LinkedList<C3RenderTarget>& pool = Pool();
    // New targets go to the tail, so the scan meets older ones first and the oldest free match is
    // reused.
    for (C3RenderTarget* t = pool.GetHead(); t; t = LinkedList<C3RenderTarget>::GetNext(t))
        if (!t->IsInUse() && t->GetWidth() == width && t->GetHeight() == height &&
            t->GetFormatKind() == kind) {
            t->Acquire();
            return t;
        }
    C3RenderTarget* const target = new C3RenderTarget;
    if (!target->CreateTargetTexture(width, height, kind)) {
        delete target;
        return nullptr;
    }
    // A target joins the list once its texture exists, so the failure path above can delete it
    // without unlinking.
    pool.PushTail(target);
    target->Acquire();
    return target;
}

bool RenderTargetPool::Release(C3RenderTarget* target) {
    return target && target->Release();
}

void RenderTargetPool::PurgeUnused(int32_t frames) {
    LinkedList<C3RenderTarget>& pool = Pool();
    const int64_t now = GetFrameNumber();
    for (C3RenderTarget* t = pool.GetHead(); t;) {
        // The successor is read before the purge, because deleting t destroys the links that lead
        // to it.
        C3RenderTarget* const next = LinkedList<C3RenderTarget>::GetNext(t);
        // With frames = 10 and a last use in frame 100, the target stays through frame 109 and
        // goes in frame 110.
        if (!t->IsInUse() && now - t->GetLastUsed() >= frames) {
            pool.Remove(t);
            delete t;
        }
        t = next;
    }
}

bool RenderTargetPool::EndFramePurge() {
    PurgeUnused(kIdleFrames);
    // Free targets still waiting out their idle frames stay in the list without making the result
    // false.
    for (C3RenderTarget* t = Pool().GetHead(); t; t = LinkedList<C3RenderTarget>::GetNext(t))
        if (t->IsInUse())
            return false;
    return true;
}

void RenderTargetPool::PurgeAll() {
    Pool().DeleteAll();
}

int32_t RenderTargetPool::GetCount() {
    return Pool().GetCount();
}
