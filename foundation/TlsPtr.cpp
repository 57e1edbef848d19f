// Per-thread pointer slots: one global intrusive list of slots, cleared by every new engine thread.
#include "foundation/TlsPtr.h"

namespace {
// The list of slots: count, head, tail.
uint32_t sCount = 0;
TlsPtrBase* sHead = nullptr;
TlsPtrBase* sTail = nullptr;
} // namespace

TlsPtrBase::TlsPtrBase() {
    mpPrev = sTail;
    if (sTail)
        sTail->mpNext = this;
    else
        sHead = this;
    sTail = this;
    ++sCount;
}

TlsPtrBase::~TlsPtrBase() {
    if (mpPrev)
        mpPrev->mpNext = mpNext;
    else
        sHead = mpNext;
    if (mpNext)
        mpNext->mpPrev = mpPrev;
    else
        sTail = mpPrev;
    --sCount;
}

void* TlsPtrBase::GetValue() const { return __atomic_load_n(&mpValue, __ATOMIC_ACQUIRE); }
void TlsPtrBase::SetValue(void* value) { __atomic_store_n(&mpValue, value, __ATOMIC_RELEASE); }

uint32_t TlsPtrBase::GetSlotCount() { return sCount; }

void TlsPtrBase::ClearAllValues() {
    for (TlsPtrBase* slot = sHead; slot; slot = slot->mpNext)
        slot->SetValue(nullptr);
}
