// The agent keys' names.
#include "scene/AgentKeys.h"

const Symbol kAgentKeyRuntimeVisible("Runtime: Visible");
