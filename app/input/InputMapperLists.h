// The two global mapper lists (active: receiving events, in dispatch order; pending: joining at the
// next frame step) and the place of a dispatch walking the active list. Internal to the mapper files.
#pragma once
#include "app/input/InputMapper.h"

struct InputMapperLists {
    LinkedList<InputMapper> mActive;
    LinkedList<InputMapper> mPending;
    // The mapper a dispatch walking the active list visits next. A mapper leaving the active list
    // while it is this one moves it on first, so that a script deactivating (or a cache destroying)
    // the next mapper never leaves the walk holding a stale link.
    InputMapper* mpDispatchNext = nullptr;

    static InputMapperLists& Get();

    void LinkPending(InputMapper* mapper);
    void LinkActive(InputMapper* mapper);
    // Takes the mapper off whichever list holds it.
    void Unlink(InputMapper* mapper);
};
