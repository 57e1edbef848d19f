// Tiny helpers shared across the engine: the empty body and the word reset.
#include "foundation/EngineHelpers.h"

#include <cstdint>
#include <cstring>

void EmptyFunction() {}

void ResetWord(void* object) {
    const uint32_t zero = 0;
    std::memcpy(object, &zero, sizeof zero);
}
