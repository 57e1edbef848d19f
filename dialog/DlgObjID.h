// Dlg object identity: DlgObjID (the case-blind Symbol of a text, with its own null value), its order and
// table hash, the owner bases that carry an id or a task id, and the id together with its resource.
#pragma once
#include <cstdint>

#include "foundation/Symbol.h"
#include "object/Handle.h"

class Dlg;
class MetaMemberDescription;
class String;
template <class L> struct MetaComparatorName;

// The console channel of the Dlg graph.
inline constexpr const char* kDlgChannel = "Dlg System";

// Operation 31: gives an object and everything it holds fresh ids (DlgResetIDs below).
inline constexpr int32_t kMetaOp_DlgResetIDs = 31;

class DlgObjID {
public:
    // The null id, never 0: an unset link, owner or result holds it, and every "is it set" test compares
    // with it.
    DlgObjID();
    explicit DlgObjID(const String& text);
    explicit DlgObjID(const char* text);
    constexpr explicit DlgObjID(Symbol id) : mID(id) {}

    // The id of "_*_**_TheEnd_**_*_". A function-local constant: ids built during static initialisation
    // (node prototypes) already see it.
    static const DlgObjID& Null();
    // Stores a fresh id: the id of the text the id-text source gives, which is the empty text, so every
    // fresh id is 0 (not the null id).
    static void Generate(DlgObjID& id);

    bool IsNull() const { return mID == Null().mID; }
    uint64_t GetValue() const { return mID.GetCRC(); }

    friend bool operator==(const DlgObjID& a, const DlgObjID& b) { return a.mID == b.mID; }
    friend bool operator!=(const DlgObjID& a, const DlgObjID& b) { return a.mID != b.mID; }

    Symbol mID;
};

// Unsigned 64-bit order: high words first, then low words, both unsigned.
struct DlgObjIDLess {
    bool operator()(const DlgObjID& a, const DlgObjID& b) const { return a.mID.GetCRC() < b.mID.GetCRC(); }
};
template <> struct MetaComparatorName<DlgObjIDLess> {
    static constexpr const char* kName = "struct DlgObjIDLess";
};

// The resource's unordered tables hash an id (or a Symbol) to its low 32-bit word, unsigned.
struct DlgObjIDHash {
    size_t operator()(const DlgObjID& id) const { return id.mID.GetLow(); }
    size_t operator()(const Symbol& symbol) const { return symbol.GetLow(); }
};

// Carries the id of a Dlg object; the polymorphic root of reflection for every Dlg data class: the
// most-derived class answers its description and its whole object.
class DlgObjIDOwner {
public:
    DlgObjIDOwner() = default;
    explicit DlgObjIDOwner(const DlgObjID& id) : mDlgObjID(id) {}
    DlgObjIDOwner(const DlgObjIDOwner&) = default;
    DlgObjIDOwner& operator=(const DlgObjIDOwner&) = default;
    virtual ~DlgObjIDOwner() = default;
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetObject() { return this; }
    // Reflection's name for the whole object (MetaOwnerMadeFunctions).
    void* GetMetaObject() { return GetObject(); }

    DlgObjID& GetID() { return mDlgObjID; }
    const DlgObjID& GetID() const { return mDlgObjID; }
    void SetID(const DlgObjID& id) { mDlgObjID = id; }

    DlgObjID mDlgObjID;
};

// Carries the id of a tool task (0: none).
class TaskOwner {
public:
    TaskOwner() = default;
    TaskOwner(const TaskOwner&) = default;
    TaskOwner& operator=(const TaskOwner&) = default;
    virtual ~TaskOwner() = default;
    // No class of the graph has a task in progress.
    virtual bool IsTaskInProgress() const { return false; }
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetObject() { return this; }
    // Reflection's name for the whole object (MetaOwnerMadeFunctions).
    void* GetMetaObject() { return GetObject(); }

    uint32_t mTaskID = 0;
};

// An id together with the resource that holds it (the node stack of a run, visitor results).
struct DlgObjIDAndDlg {
    DlgObjIDAndDlg() = default;
    DlgObjIDAndDlg(const DlgObjID& id, const Handle<Dlg>& dlg) : mID(id), mDlg(dlg) {}

    DlgObjID mID;
    Handle<Dlg> mDlg;
};

// Operation 31 on an object of the description: the owner's own id becomes a fresh one, then every member
// in order through its type's operation 31, else member-wise again. Links keep their targets; child and
// condition sets reset each element through its most-derived description. Answers success.
int DlgResetIDs(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
// The member-wise part alone (the default of a type without an operation 31 of its own).
int DlgResetMemberIDs(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
// Applies operation 31 to a whole object given by its description.
void DlgResetObjectIDs(void* obj, MetaClassDescription* desc);

// "class DlgObjID": the member "mID" (Symbol), no operations of its own.
template <> MetaClassDescription* GetMetaClassDescription<DlgObjID>();
// "class DlgObjIDOwner": "mDlgObjID" (flag 0x20) and operation 31.
template <> MetaClassDescription* GetMetaClassDescription<DlgObjIDOwner>();
// "class TaskOwner": "mTaskID" (unsigned long, flag 0x20), operation 4 (does nothing).
template <> MetaClassDescription* GetMetaClassDescription<TaskOwner>();
// "struct DlgObjIDAndDlg": "mID", "mDlg".
template <> MetaClassDescription* GetMetaClassDescription<DlgObjIDAndDlg>();
