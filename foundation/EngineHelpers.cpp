// Tiny helpers shared across the engine: the empty body, the word reset and the engine delete.
#include "foundation/EngineHelpers.h"

#include "foundation/GlobalHeap.h"

#include <cstdint>
#include <cstring>

void EmptyFunction() {}

void ResetWord(void* object) {
    const uint32_t zero = 0;
    std::memcpy(object, &zero, sizeof zero);
}

void EngineOperatorDelete(void* block) {
    if (block)
        GlobalHeap::Free(block);
}
