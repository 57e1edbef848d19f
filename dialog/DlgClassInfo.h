// The records of the Dlg node and child kinds and the two process-wide lists of registered kinds, with
// their lookups. The kinds fill and list their records at start-up; this file only keeps and searches.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/Ptr.h"
#include "foundation/Symbol.h"

class DlgNode;
class DlgChild;

// Class flags of node kinds (a kind's GetClassFlags).
enum DlgClassFlag : uint32_t {
    eDlgClassFlag_Action = 0x01,    // a chain reaching it is of the action type
    eDlgClassFlag_Data = 0x04,      // without the action bit: a chain reaching it is of the data type
    eDlgClassFlag_Container = 0x20, // its child sets hold children the resource indexes
};

// Makes a new node of one kind.
class DlgNodeFactory {
public:
    virtual ~DlgNodeFactory() = default;
    virtual DlgNode* Create() = 0;
};

// One record per node kind; empty until the kind is registered.
struct DlgNodeClassInfo {
    Symbol mName;
    int32_t mTypeID = 0;
    uint32_t mClassFlags = 0;
    DlgNodeFactory* mpFactory = nullptr;
    DlgNode* mpPrototype = nullptr;
};

// One record per child kind; empty until the kind is registered.
struct DlgChildClassInfo {
    DlgChild* mpPrototype = nullptr;
    Symbol mName;
    int32_t mTypeID = 0;
    int32_t mParentTypeID = 0;
};

// The registered kinds in registration order; the pointers own nothing.
DCArray<Ptr<DlgNodeClassInfo>>& GetDlgNodeClassInfoList();
DCArray<Ptr<DlgChildClassInfo>>& GetDlgChildClassInfoList();
// Empties both lists (and the type-id map); the records keep their content.
void ClearDlgClassInfoLists();

// Null when no listed record matches.
DlgNodeClassInfo* FindDlgNodeClassInfo(const Symbol& name);
// Through a map filled on use: a miss there searches the list and keeps what it finds.
DlgNodeClassInfo* FindDlgNodeClassInfoByTypeID(int32_t typeID);
DlgChildClassInfo* FindDlgChildClassInfoByTypeID(int32_t typeID);
