// Periodic: the base of per-frame updaters, all kept in one global intrusive list.
#pragma once
#include "foundation/LinkedList.h"

class Periodic : public ListNode<Periodic, 0> {
public:
    Periodic();
    virtual ~Periodic();
    Periodic(const Periodic&) = delete;
    Periodic& operator=(const Periodic&) = delete;

    virtual void Update() = 0;

    // Every live updater; the newest is at the head.
    static LinkedList<Periodic, 0>& GetList();

    // Calls Update on every updater from the head (newest first). An updater may destroy itself
    // or any other updater during the walk; updaters created during the walk wait for the next one.
    static void UpdateAll();
};
