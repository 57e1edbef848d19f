// The Dlg kind registry: the records of the seventeen node kinds and six child kinds, their start-up
// registration in its fixed order, and the kind-name table of the scripts.
#include <memory>

#include "dialog/DlgClassInfo.h"
#include "dialog/DlgNode.h"
#include "foundation/String.h"

namespace {

// Collects what each kind installs and turns it into the records that the class lists point to.
// Factories and prototypes are first stored in per-type slots; RegisterDlgClasses then copies them
// into the records, so they have to be set before it runs. Instance makers are read straight from
// their slots and need no registration. Registering again without ClearDlgClassRegistry in between
// would list each kind twice.
struct NodeKind {
    const char* mpName;
    int32_t mTypeID;
    uint32_t mClassFlags;
};
// In registration order.
constexpr NodeKind kNodeKinds[] = {
    {"Cancel Choices", 15, 0x01}, {"Choices", 1, 0x61},   {"Conditional", 2, 0x62}, {"Chore", 3, 0x01},
    {"Exchange", 4, 0x51},        {"Exit", 5, 0x01},      {"Idle", 6, 0x01},        {"Jump", 7, 0x02},
    {"Logic", 8, 0x01},           {"Notes", 14, 0x48},    {"Marker", 17, 0x01},     {"Script", 9, 0x01},
    {"Sequence", 10, 0x62},       {"Parallel", 16, 0x62}, {"Start", 11, 0x42},      {"Text", 12, 0x54},
    {"Wait", 13, 0x01},
};

// The parent is the type id of the node kind that holds such children: Case (104) names 2, the
// Conditional node, and Element (103) names 10, the Sequence node.
struct ChildKind {
    const char* mpName;
    int32_t mTypeID;
    int32_t mParentTypeID;
};
// In registration order.
constexpr ChildKind kChildKinds[] = {
    {"Choice", 100, 1}, {"Pre-Choice", 101, 1}, {"Post-Choice", 102, 1},
    {"Case", 104, 2},   {"Element", 103, 10},   {"PElement", 106, 16},
};

// Tried in this order; the first whole match (case ignored) answers.
struct KindName {
    const char* mpName;
    int32_t mTypeID;
};
// Ids 21 and 22 lie outside the node and child id ranges, so the record and maker lookups answer
// null for them.
constexpr KindName kKindNames[] = {
    {"choices", 1},
    {"conditional", 2},
    {"chore", 3},
    {"exchange", 4},
    {"exit", 5},
    {"idle", 6},
    {"jump", 7},
    {"logic", 8},
    {"script", 9},
    {"sequence", 10},
    {"parallel", 16},
    {"start", 11},
    {"text", 12},
    {"wait", 13},
    {"cancel choices", 15},
    {"notes", 14},
    {"marker", 17},
    {"choices child", 21},
    {"conditional child", 22},
    {"all", kDlgTypeIDAll},
};

// Node arrays are indexed by the type id itself, which leaves entry 0 unused. Child arrays are
// indexed by the id minus 100; id 105 has a slot but no row in the child table, so registration
// never fills its record.
struct KindSlots {
    DlgNodeClassInfo mNodeRecords[kDlgLastNodeTypeID + 1];
    DlgChildClassInfo mChildRecords[kDlgLastChildTypeID - kDlgFirstChildTypeID + 1];
    DlgNodeFactory* mpFactories[kDlgLastNodeTypeID + 1] = {};
    DlgNode* mpNodePrototypes[kDlgLastNodeTypeID + 1] = {};
    DlgChild* mpChildPrototypes[kDlgLastChildTypeID - kDlgFirstChildTypeID + 1] = {};
    DlgNodeInstanceMaker mNodeMakers[kDlgLastNodeTypeID + 1] = {};
    DlgChildInstanceMaker mChildMakers[kDlgLastChildTypeID - kDlgFirstChildTypeID + 1] = {};
};

KindSlots& Slots() {
    static KindSlots slots;
    return slots;
}

// These two checks guard every index into the slot arrays that comes from a caller.
bool IsNodeType(int32_t typeID) {
    return typeID >= 1 && typeID <= kDlgLastNodeTypeID;
}
bool IsChildType(int32_t typeID) {
    return typeID >= kDlgFirstChildTypeID && typeID <= kDlgLastChildTypeID;
}

} // namespace

DlgNodeClassInfo* GetDlgNodeKindRecord(int32_t typeID) {
    // The address is not null even before registration; the record is simply still empty then. It
    // stays valid for the life of the process, so the lists can point at it.
    return IsNodeType(typeID) ? &Slots().mNodeRecords[typeID] : nullptr;
}

DlgChildClassInfo* GetDlgChildKindRecord(int32_t typeID) {
    return IsChildType(typeID) ? &Slots().mChildRecords[typeID - kDlgFirstChildTypeID] : nullptr;
}

void SetDlgNodeKind(int32_t typeID, DlgNodeFactory* factory, DlgNode* prototype) {
    if (!IsNodeType(typeID))
        return;
    // Only the pointers are kept, and the kind's record does not change until the next
    // RegisterDlgClasses.
    Slots().mpFactories[typeID] = factory;
    Slots().mpNodePrototypes[typeID] = prototype;
}

void SetDlgChildKind(int32_t typeID, DlgChild* prototype) {
    if (IsChildType(typeID))
        Slots().mpChildPrototypes[typeID - kDlgFirstChildTypeID] = prototype;
}

void SetDlgNodeInstanceMaker(int32_t typeID, DlgNodeInstanceMaker maker) {
    if (IsNodeType(typeID))
        Slots().mNodeMakers[typeID] = maker;
}

void SetDlgChildInstanceMaker(int32_t typeID, DlgChildInstanceMaker maker) {
    if (IsChildType(typeID))
        Slots().mChildMakers[typeID - kDlgFirstChildTypeID] = maker;
}

DlgNodeInstanceMaker GetDlgNodeInstanceMaker(int32_t typeID) {
    return IsNodeType(typeID) ? Slots().mNodeMakers[typeID] : nullptr;
}

DlgChildInstanceMaker GetDlgChildInstanceMaker(int32_t typeID) {
    return IsChildType(typeID) ? Slots().mChildMakers[typeID - kDlgFirstChildTypeID] : nullptr;
}

uint32_t DlgNodeKindFlags(int32_t typeID) {
    // Searched by id because the rows stand in registration order: the first row is type 15, not
    // type 1.
    for (const NodeKind& kind : kNodeKinds)
        if (kind.mTypeID == typeID)
            return kind.mClassFlags;
    return 0;
}

void RegisterDlgClasses() {
    KindSlots& slots = Slots();
    for (const NodeKind& kind : kNodeKinds) {
        DlgNodeClassInfo& record = slots.mNodeRecords[kind.mTypeID];
        record.mName = Symbol(kind.mpName);
        record.mTypeID = kind.mTypeID;
        record.mpFactory = slots.mpFactories[kind.mTypeID];
        // The table's flags stand unless the factory delivers a node to ask.
        record.mClassFlags = kind.mClassFlags;
        if (record.mpFactory) {
            // This node is made only to read its class flags and is deleted at the end of the
            // block; the prototype is a separate object.
            const std::unique_ptr<DlgNode> made(record.mpFactory->Create());
            if (made)
                record.mClassFlags = made->GetClassFlags();
        }
        record.mpPrototype = slots.mpNodePrototypes[kind.mTypeID];
        GetDlgNodeClassInfoList().PushBack(Ptr<DlgNodeClassInfo>(&record));
    }
    for (const ChildKind& kind : kChildKinds) {
        // For example, PElement (106) goes to slot 6.
        const int32_t slot = kind.mTypeID - kDlgFirstChildTypeID;
        DlgChildClassInfo& record = slots.mChildRecords[slot];
        record.mpPrototype = slots.mpChildPrototypes[slot];
        record.mName = Symbol(kind.mpName);
        record.mTypeID = kind.mTypeID;
        record.mParentTypeID = kind.mParentTypeID;
        GetDlgChildClassInfoList().PushBack(Ptr<DlgChildClassInfo>(&record));
    }
}

int32_t DlgTypeIDFromName(const String& name) {
    // Names are compared whole, so "choices child" gives 21 and is not caught by the earlier
    // "choices". An empty name matches no entry and gives the unknown id.
    for (const KindName& entry : kKindNames)
        if (name.EqualsIgnoreCase(entry.mpName))
            return entry.mTypeID;
    return kDlgTypeIDUnknown;
}
