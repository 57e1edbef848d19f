// The agent keys' names.
#include "scene/AgentKeys.h"

const Symbol kAgentKeyRuntimeVisible("Runtime: Visible");

const Symbol kSceneKeyStartPosition("Scene: Start Position");
// The string is the key itself: respelling it here would make a different symbol, and values
// stored under this one would no longer be found.
const Symbol kSceneKeyStartQuaterion("Scene: Start Quaterion");
const Symbol kSceneKeyStartVisibility("Scene: Start Visibility");
const Symbol kSceneKeyTransient("Scene: Transient");
const Symbol kSceneKeyAttached("Scene: Attached");
const Symbol kSceneKeyAttachAgent("Scene: Attach Agent");
const Symbol kSceneKeyAttachNode("Scene: Attach Node");
