// Property keys an agent reads and writes in its own property sets.
#pragma once
#include "foundation/Symbol.h"

// bool, in the runtime set: whether the agent is shown.
extern const Symbol kAgentKeyRuntimeVisible;
