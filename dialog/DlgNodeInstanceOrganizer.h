// DlgNodeInstanceOrganizer: the part of container and jump node instances that runs a chain of nodes as a
// nested dialog instance on an executor of its own, stepped once per update of the container.
#pragma once
#include <cstdint>

#include "dialog/DlgExecutor.h"

class DlgNodeInstance;

class DlgNodeInstanceOrganizer {
public:
    DlgNodeInstanceOrganizer() = default;
    DlgNodeInstanceOrganizer(const DlgNodeInstanceOrganizer&) = delete;
    DlgNodeInstanceOrganizer& operator=(const DlgNodeInstanceOrganizer&) = delete;
    virtual ~DlgNodeInstanceOrganizer() = default;

    // The node the next nested chain starts at (the null id: none). The element the chain belongs to goes
    // to outElement; the resource the chain lies in to outDlg when given (it starts as the container's).
    // Visitors are told of the element, and its begin callback and dies-off mark run, as the flags say.
    virtual DlgObjID GetNextChildID(DlgObjID& outStart, int32_t mode, DlgObjID& outElement,
                                    bool notifyVisitors, bool runBeginCallbacks, Handle<Dlg>* outDlg) = 0;

    // The update body of the container: the first call counts the container's node and starts the next
    // chain on the executor; while that chain waits, each call steps the executor once. Answers the
    // container's state.
    int32_t Advance(DlgNodeInstance& container);
    // The single dialog instance the executor runs; null when it runs none or several.
    Ptr<DlgInstance> GetNestedInstance() const;
    // The leaf instance of the node the nested instance plays; null when it runs none or several.
    Ptr<DlgNodeInstance> GetNestedLeafInstance() const;

    DlgExecutor& GetExecutor() { return mExecutor; }

private:
    DlgExecutor mExecutor;
};
