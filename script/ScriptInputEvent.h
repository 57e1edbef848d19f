// An input event as the script host hands it to script handlers: the fields of the event table.
#pragma once
#include "foundation/String.h"
#include "script/ScriptObjectFwd.h"

#include <cstdint>

struct ScriptInputEvent {
    int32_t mCode = 0; // the input code
    int32_t mType = 0; // the event type
    float mX = 0.0f;   // the event position
    float mY = 0.0f;
    int32_t mController = 0; // the controller index
    // The script object of the event's agent; null for none. Not counted: the agent's teardown deletes
    // the object whatever counts it, and a counted pointer would then release freed memory.
    ScriptObject* mpAgent = nullptr;
    String mAgentName; // empty when the event has no agent
};
