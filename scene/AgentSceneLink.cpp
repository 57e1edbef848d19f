// The agent's calls into its scene, with the defaults of an agent whose scene keeps no records.
#include "scene/AgentSceneLink.h"

AgentSceneLink gAgentSceneLink;
