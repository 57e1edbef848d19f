// Object-function tables by kind: the functions every 4-byte value and every plain kind shares.
#include "object/MetaObjectFunctions.h"

#include <cstring>

namespace {
constexpr std::size_t kWordBytes = 4;
} // namespace

void meta_functions::Nothing(void*) {}

void meta_functions::CopyWord(void* storage, const void* source) {
    if (storage && source)
        std::memcpy(storage, source, kWordBytes);
}

void* MetaNewZeroWord() {
    void* const p = meta_functions::Allocate(kWordBytes, kWordBytes);
    MetaConstructZeroWord(p);
    return p;
}

void MetaConstructZeroWord(void* storage) {
    if (storage)
        std::memset(storage, 0, kWordBytes);
}
