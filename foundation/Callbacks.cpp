// Callback objects: one callable target (free function or method) taking one argument, pooled.
#include "foundation/Callbacks.h"

#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"

FunctionBase::~FunctionBase() = default;

const void* FunctionBase::GetTargetObject() const { return nullptr; }
MetaClassDescription* FunctionBase::GetArg1Type() const { return nullptr; }
MetaClassDescription* FunctionBase::GetArg2Type() const { return nullptr; }
MetaClassDescription* FunctionBase::GetArg3Type() const { return nullptr; }
MetaClassDescription* FunctionBase::GetArg4Type() const { return nullptr; }
void FunctionBase::Call(const void*, MetaClassDescription*, const void*, MetaClassDescription*, const void*,
                        MetaClassDescription*, const void*, MetaClassDescription*) {}
void FunctionBase::Call(const void*, MetaClassDescription*, const void*, MetaClassDescription*, const void*,
                        MetaClassDescription*) {}
void FunctionBase::Call(const void*, MetaClassDescription*, const void*, MetaClassDescription*) {}

void* FunctionBase::operator new(std::size_t bytes) noexcept {
    return GlobalHeap::Alloc(static_cast<uint32_t>(bytes), 4);
}
void FunctionBase::operator delete(void* p) {
    if (p)
        GlobalHeap::Free(p);
}

namespace callback_detail {
SizeClassPool* FindSizedPool(std::size_t bytes) noexcept { return SizeClassPool::FindForSize(static_cast<int>(bytes)); }

SizeClassPool* FindFunctionBasePool(std::size_t bytes) noexcept {
    SizeClassPool* const typed = SizeClassPool::FindByName("FunctionBase");
    // The typed pool was sized for the callbacks of another pointer width; never overrun it.
    if (typed && typed->GetElementSize() >= static_cast<int>(bytes))
        return typed;
    return SizeClassPool::FindForSize(static_cast<int>(bytes));
}

void* PoolAlloc(SizeClassPool* pool, std::size_t bytes, const char* label) noexcept {
    return pool ? pool->Alloc(static_cast<int>(bytes), label) : nullptr;
}

void PoolFree(SizeClassPool* pool, void* p) noexcept {
    if (p && pool)
        pool->Free(p);
}
} // namespace callback_detail
