// Property keys an agent reads and writes in its own property sets, and the start keys of its scene
// record.
#pragma once
#include "foundation/Symbol.h"

// bool, in the runtime set: whether the agent is shown.
extern const Symbol kAgentKeyRuntimeVisible;

// The start keys of an agent's scene property set, written into every new record in this order with
// the defaults beside them.
extern const Symbol kSceneKeyStartPosition;   // Vector3 (0, 0, 0)
extern const Symbol kSceneKeyStartQuaterion;  // Quaternion (0, 0, 0, 1); the key is spelled so
extern const Symbol kSceneKeyStartVisibility; // bool true
extern const Symbol kSceneKeyTransient;       // bool false: true for records made at run time
extern const Symbol kSceneKeyAttached;        // bool false
extern const Symbol kSceneKeyAttachAgent;     // String "": the agent whose node it hangs from
extern const Symbol kSceneKeyAttachNode;      // Symbol (empty): that node's name
