// Calling a callback list with an id: the subtitles' and the dialog interface's callbacks take the id of
// the subtitle or dialog instance as an int.
#pragma once
#include <cstdint>

#include "foundation/CallbackList.h"

inline void CallWithID(CallbackList& list, int32_t id) {
    const int value = id;
    list.Call(&value);
}
