// ObjOwner: typed, named objects attached to an owner (an agent's node carries its modules this way),
// found by type and name and destroyed through their type descriptions when the owner goes.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"
#include "foundation/Symbol.h"
#include "object/MetaClassGetter.h"

class MetaClassDescription;

// One attachment: the name it was attached under, the object's type description and the object, which
// the entry owns. Entries come from the shared size-class pool that fits them, tagged "ObjData".
struct ObjData : ListNode<ObjData> {
    Symbol mName;
    MetaClassDescription* mpType = nullptr;
    void* mpObject = nullptr;
};

// Entries stay in order of attachment; an owner holds a handful, so lookups walk them. Main thread only.
class ObjOwner {
public:
    ObjOwner() = default;
    ObjOwner(const ObjOwner&) = delete;
    ObjOwner& operator=(const ObjOwner&) = delete;
    // Deletes every attached object, newest first.
    virtual ~ObjOwner();

    // The object of type T attached under `name` (the oldest such entry); with create and none attached,
    // a new default T made through T's description and attached. Null when nothing is attached and create
    // is clear, or when T's description makes no objects (nothing is attached then).
    template <class T> T* GetObjData(const Symbol& name, bool create) {
        return static_cast<T*>(GetObjData(GetMetaClassDescription<T>(), name, create));
    }
    // Attaches `object` as a T under `name`, after any entry of the same type and name; returns it. From
    // then on the owner deletes it. Null (nothing attached, the object stays the caller's) for a null
    // object or type, or when no entry can be had.
    template <class T> T* AddObjData(T* object, const Symbol& name) {
        return static_cast<T*>(AddObjData(object, GetMetaClassDescription<T>(), name));
    }

    // Deletes the object of type T attached under `name` (the oldest such entry) through its type
    // description, after its entry left the owner; nothing when there is none.
    template <class T> void DeleteObjData(const Symbol& name) {
        DeleteObjData(GetMetaClassDescription<T>(), name);
    }
    // The same with the type description given.
    void* GetObjData(MetaClassDescription* type, const Symbol& name, bool create);
    void* AddObjData(void* object, MetaClassDescription* type, const Symbol& name);
    void DeleteObjData(MetaClassDescription* type, const Symbol& name);
    // Deletes every entry and its object through the entry's type description, newest first: a module
    // attached later may still use an earlier one while it goes.
    void DeleteAllObjData();
    int32_t GetObjDataCount() const { return mObjData.GetCount(); }
    // The oldest entry (null when none); the others follow along LinkedList<ObjData>::GetNext.
    const ObjData* GetFirstObjData() const { return mObjData.GetHead(); }

private:
    LinkedList<ObjData> mObjData;
};
