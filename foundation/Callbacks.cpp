// Callback objects: one callable target (free function or method) taking one argument, pooled.
#include "foundation/Callbacks.h"

#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"

FunctionBase::~FunctionBase() = default;

const void* FunctionBase::GetTargetObject() const {
    return nullptr;
}
MetaClassDescription* FunctionBase::GetArg1Type() const {
    return nullptr;
}
MetaClassDescription* FunctionBase::GetArg2Type() const {
    return nullptr;
}
MetaClassDescription* FunctionBase::GetArg3Type() const {
    return nullptr;
}
MetaClassDescription* FunctionBase::GetArg4Type() const {
    return nullptr;
}
void FunctionBase::Call(const void*, MetaClassDescription*, const void*, MetaClassDescription*, const void*,
                        MetaClassDescription*, const void*, MetaClassDescription*) {}
void FunctionBase::Call(const void*, MetaClassDescription*, const void*, MetaClassDescription*, const void*,
                        MetaClassDescription*) {}
void FunctionBase::Call(const void*, MetaClassDescription*, const void*, MetaClassDescription*) {}

void* FunctionBase::operator new(std::size_t bytes) noexcept {
    return GlobalHeap::Alloc(static_cast<uint32_t>(bytes), GlobalHeap::kDefaultAlignment);
}
void FunctionBase::operator delete(void* p) {
    if (p)
        GlobalHeap::Free(p);
}

namespace callback_detail {
namespace {
// The general pool for a callback's size. Looked up on every call (a walk over ten pools that takes
// no lock): a cache shared by the kinds of different sizes would race between threads.
SizeClassPool* SizedPool(std::size_t bytes) {
    return SizeClassPool::FindForSize(static_cast<int>(bytes));
}

// Method callbacks all have the pool's element size (asserted with the class), so they always fit.
SizeClassPool* FunctionBasePool(std::size_t) {
    static SizeClassPool* const pool = SizeClassPool::FindByName("FunctionBase");
    return pool;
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
