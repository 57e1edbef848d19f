// The records of the Dlg node and child kinds, the two process-wide lists of registered kinds with their
// lookups, the start-up registration that fills and lists the records, and kind names for the scripts.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/Ptr.h"
#include "foundation/Symbol.h"

class Dlg;
class DlgChild;
class DlgChildInstance;
class DlgContext;
class DlgNode;
class DlgNodeInstance;
class DlgObjID;
class String;
template <class T> class Handle;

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

// Node kind type ids run from 1 to this; child kinds from 100 to 106.
inline constexpr int32_t kDlgLastNodeTypeID = 17;
inline constexpr int32_t kDlgFirstChildTypeID = 100;
inline constexpr int32_t kDlgLastChildTypeID = 106;
// DlgTypeIDFromName of a name no kind has, and of "all".
inline constexpr int32_t kDlgTypeIDUnknown = 19;
inline constexpr int32_t kDlgTypeIDAll = 20;

// The one flags value of a kind (every node of it answers the same object): set back to the kind's
// flags whenever it is found zero.
inline uint32_t& DlgKindClassFlags(uint32_t& value, uint32_t flags) {
    if (value == 0)
        value = flags;
    return value;
}

// The process-wide record of a node kind (1 to 17) or child kind (100 to 106); null for another id.
// A kind's GetClassInfo answers its record.
DlgNodeClassInfo* GetDlgNodeKindRecord(int32_t typeID);
DlgChildClassInfo* GetDlgChildKindRecord(int32_t typeID);
// A kind hands the registry its factory and prototype when it is installed; registration copies them into
// the kind's record. A kind without them is registered with its table's class flags.
void SetDlgNodeKind(int32_t typeID, DlgNodeFactory* factory, DlgNode* prototype);
void SetDlgChildKind(int32_t typeID, DlgChild* prototype);

// The runtime's makers of instances, one per kind: a node's or child's CreateInstance hands itself and
// its arguments to the maker of its type id, which builds the instance into `out` and initialises it.
using DlgNodeInstanceMaker = void (*)(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                                      const Handle<Dlg>& dlg);
using DlgChildInstanceMaker = void (*)(DlgChild& child, Ptr<DlgChildInstance>& out,
                                       const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                       DlgNode* ownerNode, const DlgObjID& childID);
// Installed by the runtime at start-up; null removes; another id is ignored (and answers null).
void SetDlgNodeInstanceMaker(int32_t typeID, DlgNodeInstanceMaker maker);
void SetDlgChildInstanceMaker(int32_t typeID, DlgChildInstanceMaker maker);
DlgNodeInstanceMaker GetDlgNodeInstanceMaker(int32_t typeID);
DlgChildInstanceMaker GetDlgChildInstanceMaker(int32_t typeID);

// The class flags of a node kind (1 to 17) as the kind table gives them; 0 for another id.
uint32_t DlgNodeKindFlags(int32_t typeID);

// Fills each node kind's record (name, type id, factory, the class flags of a node its factory makes, the
// prototype) and lists it, in the fixed registration order; then the six child kinds.
void RegisterDlgClasses();
// Empties both lists (and the type-id map); the records keep their content.
void ClearDlgClassRegistry();
// The type id of a kind name (case ignored, compared whole): node kinds 1 to 17, "choices child" 21,
// "conditional child" 22, "all" 20, anything else 19.
int32_t DlgTypeIDFromName(const String& name);

// The registered kinds in registration order; the pointers own nothing.
DCArray<Ptr<DlgNodeClassInfo>>& GetDlgNodeClassInfoList();
DCArray<Ptr<DlgChildClassInfo>>& GetDlgChildClassInfoList();

// Null when no listed record matches.
DlgNodeClassInfo* FindDlgNodeClassInfo(const Symbol& name);
// Through a map filled on use: a miss there searches the list and keeps what it finds.
DlgNodeClassInfo* FindDlgNodeClassInfoByTypeID(int32_t typeID);
DlgChildClassInfo* FindDlgChildClassInfoByTypeID(int32_t typeID);
