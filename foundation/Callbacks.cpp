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
namespace {
// Every callback kind of one family has the same size on a platform, so one cached pool per
// family serves all its instantiations; a differing size looks its pool up afresh.
struct PoolCache {
    std::size_t mBytes = 0;
    SizeClassPool* mpPool = nullptr;
};

SizeClassPool* SizedPool(std::size_t bytes) {
    static PoolCache cache;
    if (cache.mBytes != bytes || !cache.mpPool) {
        cache.mpPool = SizeClassPool::FindForSize(static_cast<int>(bytes));
        cache.mBytes = bytes;
    }
    return cache.mpPool;
}

SizeClassPool* FunctionBasePool(std::size_t bytes) {
    static PoolCache cache;
    if (cache.mBytes != bytes || !cache.mpPool) {
        SizeClassPool* pool = SizeClassPool::FindByName("FunctionBase");
        // The typed pool was sized for the callbacks of another pointer width; never overrun it.
        if (!pool || pool->GetElementSize() < static_cast<int>(bytes))
            pool = SizeClassPool::FindForSize(static_cast<int>(bytes));
        cache.mpPool = pool;
        cache.mBytes = bytes;
    }
    return cache.mpPool;
}
} // namespace

void* AllocSized(std::size_t bytes, const char* label) noexcept {
    SizeClassPool* const pool = SizedPool(bytes);
    return pool ? pool->Alloc(static_cast<int>(bytes), label) : nullptr;
}
void FreeSized(void* p, std::size_t bytes) noexcept {
    if (p)
        SizedPool(bytes)->Free(p);
}
void* AllocFunctionBase(std::size_t bytes, const char* label) noexcept {
    SizeClassPool* const pool = FunctionBasePool(bytes);
    return pool ? pool->Alloc(static_cast<int>(bytes), label) : nullptr;
}
void FreeFunctionBase(void* p, std::size_t bytes) noexcept {
    if (p)
        FunctionBasePool(bytes)->Free(p);
}
} // namespace callback_detail
