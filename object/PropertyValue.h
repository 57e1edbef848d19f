// PropertyValue: one value of any described type, held inline when it fits, else in a heap block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "object/MetaClassGetter.h"

// The value is made and destroyed through its type's object functions (Construct, CopyConstruct,
// Destroy), so any described type with them can be held. An empty value has no type.
class PropertyValue {
public:
    // Inline storage: big enough for String and the engine containers on this platform (a Set or Map is
    // 56 bytes here), so every value the 32-bit layout held inline needs no block here either.
    static constexpr size_t kInlineBytes = 56;
    // Blocks for larger values: aligned for any value a description can hold.
    static constexpr uint32_t kBlockAlignment = 16;

    PropertyValue() = default;
    PropertyValue(const PropertyValue& other) { CopyFrom(other); }
    PropertyValue& operator=(const PropertyValue& other) {
        CopyFrom(other);
        return *this;
    }
    ~PropertyValue() { Clear(); }

    // Replaces the value with a copy of `source` of `type` (a default value when source is null). False,
    // leaving the value as it was, for a type without the object functions to make one (New among them),
    // or when no block could be had. `source` may be this value itself.
    bool Set(const void* source, MetaClassDescription* type);
    // As Set, for a value of a trivially copyable type (a number, a flag) that `type` describes: a value
    // of that type held already takes the new bytes in place, all that destroying it and copying the new
    // one would do.
    template <class T> bool SetPlain(const T& value, MetaClassDescription* type) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kInlineBytes,
                      "bytes replaced in place");
        if (type != mpDataDescription || !FitsInline(type))
            return Set(&value, type);
        std::memcpy(mStorage, &value, sizeof value);
        return true;
    }
    // Empties the value; whatever stands for it from above hears of it first (ScriptHostCalls).
    void Clear();
    void CopyFrom(const PropertyValue& other);

    MetaClassDescription* GetType() const { return mpDataDescription; }
    bool IsEmpty() const { return mpDataDescription == nullptr; }
    // The value, or null when empty.
    void* Get() { return mpDataDescription ? Storage() : nullptr; }
    const void* Get() const { return mpDataDescription ? Storage() : nullptr; }
    // A type whose values fit the inline storage.
    static bool FitsInline(const MetaClassDescription* type);

private:
    void* Storage() const;
    // Clear, telling the layers above only when `announce` is set: a value replaced by one of its own
    // type in the same place is still there for what refers to it.
    void Release(bool announce);

    MetaClassDescription* mpDataDescription = nullptr;
    // The value itself, or (for a larger one) the pointer to its block in the first word.
    alignas(8) unsigned char mStorage[kInlineBytes];
};

template <> MetaClassDescription* GetMetaClassDescription<PropertyValue>();
