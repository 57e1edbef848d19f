// ComputedValueDerived<T>: the least of the animation mixers' computed values that the script host's
// own handle type makes (operation 48 of Handle<DialogResource>): two values of T, an integer and a
// weight. The mixers own the family; they replace this shape when they arrive.
#pragma once
#include <cstddef>
#include <cstdint>

// What a computed value is deleted through.
class ComputedValueBase {
public:
    virtual ~ComputedValueBase() = default;
};

// From the pool "ComputedValueDerived", made on first use and kept for the process.
void* AllocComputedValue(std::size_t bytes) noexcept;
void FreeComputedValue(void* p);

template <class T> class ComputedValueDerived final : public ComputedValueBase {
public:
    T mValue;
    T mAdditiveValue;
    int32_t mInt = 0;
    float mWeight = 1.0f;

    static void* operator new(std::size_t bytes) noexcept { return AllocComputedValue(bytes); }
    static void operator delete(void* p) { FreeComputedValue(p); }
};
