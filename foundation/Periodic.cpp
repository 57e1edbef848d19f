// Periodic: the base of per-frame updaters, all kept in one global intrusive list.
#include "foundation/Periodic.h"

namespace {
// The updater a running walk visits next. Walks may nest (an update that runs a walk), so the
// cursors form a chain; a dying updater moves every cursor that points at it past itself.
struct WalkCursor {
    Periodic* mpNext;
    WalkCursor* mpOuter;
};
WalkCursor* gpInnermostWalk = nullptr;
} // namespace

LinkedList<Periodic, 0>& Periodic::GetList() {
    static LinkedList<Periodic, 0> list;
    return list;
}

Periodic::Periodic() {
    GetList().PushHead(this);
}

Periodic::~Periodic() {
    for (WalkCursor* c = gpInnermostWalk; c; c = c->mpOuter)
        if (c->mpNext == this)
            c->mpNext = mpNext;
    GetList().Remove(this);
}

void Periodic::UpdateAll() {
    struct Scope {
        WalkCursor cursor{GetList().GetHead(), gpInnermostWalk};
        Scope() { gpInnermostWalk = &cursor; }
        ~Scope() { gpInnermostWalk = cursor.mpOuter; }
    } scope;
    WalkCursor& cursor = scope.cursor;
    while (Periodic* const current = cursor.mpNext) {
        // Read the next link before the update: current may be gone when Update returns.
        cursor.mpNext = current->mpNext;
        current->Update();
    }
}
