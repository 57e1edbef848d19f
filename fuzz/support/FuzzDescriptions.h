// The engine's class descriptions, registered once for the whole fuzzing run rather than once an input.
#pragma once
#include "object/RegisterMetaClassDescriptions.h"

inline void EnsureMetaClassDescriptions() {
    static const bool sRegistered = (RegisterMetaClassDescriptions(), true);
    static_cast<void>(sRegistered);
}
