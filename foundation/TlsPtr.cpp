// Per-thread pointer slots: one global intrusive list of slots, cleared by every new engine thread.
#include "foundation/TlsPtr.h"

namespace {
// Not locked: slots come and go while no engine thread is starting (see TlsPtrBase). Constant-
// initialised, so slots that are statics themselves find it whatever the order of construction.
constinit LinkedList<TlsPtrBase, 0> gSlots;
LinkedList<TlsPtrBase, 0>& Slots() {
    return gSlots;
}
} // namespace

TlsPtrBase::TlsPtrBase() {
    Slots().PushTail(this);
}

TlsPtrBase::~TlsPtrBase() {
    Slots().Remove(this);
}

void* TlsPtrBase::CreateValue() {
    return nullptr;
}
void TlsPtrBase::DestroyValue(void*) {}

void* TlsPtrBase::GetValue() const {
    return __atomic_load_n(&mpValue, __ATOMIC_ACQUIRE);
}
void TlsPtrBase::SetValue(void* value) {
    __atomic_store_n(&mpValue, value, __ATOMIC_RELEASE);
}

void* TlsPtrBase::Acquire() {
    void* value = GetValue();
    if (!value) {
        value = CreateValue();
        SetValue(value);
    }
    return value;
}

void TlsPtrBase::Release() {
    void* const value = __atomic_exchange_n(&mpValue, nullptr, __ATOMIC_ACQ_REL);
    if (value)
        DestroyValue(value);
}

uint32_t TlsPtrBase::GetSlotCount() {
    return static_cast<uint32_t>(Slots().GetCount());
}

void TlsPtrBase::ClearAllValues() {
    for (TlsPtrBase* slot = Slots().GetHead(); slot; slot = LinkedList<TlsPtrBase, 0>::GetNext(slot))
        slot->SetValue(nullptr);
}
