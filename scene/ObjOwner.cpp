// ObjOwner: attaching, finding and deleting typed, named objects; entries from a shared size-class pool.
#include "scene/ObjOwner.h"

#include <new>

#include "foundation/Console.h"
#include "foundation/SizeClassPool.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "scene/SceneConsole.h"

namespace {
constexpr const char* kObjDataTag = "ObjData";

SizeClassPool* EntryPool() {
    static SizeClassPool* const pool = SizeClassPool::FindForSize(static_cast<int>(sizeof(ObjData)));
    return pool;
}
} // namespace

ObjOwner::~ObjOwner() {
    DeleteAllObjData();
}

void* ObjOwner::GetObjData(MetaClassDescription* type, const Symbol& name, bool create) {
    for (ObjData* entry = mObjData.GetHead(); entry; entry = LinkedList<ObjData>::GetNext(entry)) {
        if (entry->mpType == type && entry->mName == name)
            return entry->mpObject;
    }
    if (!create || !type)
        return nullptr;
    // A type that makes no objects attaches nothing: an empty entry would only pile up on every lookup.
    void* const object = type->New();
    if (!object)
        return nullptr;
    if (!AddObjData(object, type, name)) {
        type->Delete(object);
        return nullptr;
    }
    return object;
}

void* ObjOwner::AddObjData(void* object, MetaClassDescription* type, const Symbol& name) {
    // Without its type an entry could never delete its object.
    if (!object || !type)
        return nullptr;
    void* const storage = EntryPool()->Alloc(static_cast<int>(sizeof(ObjData)), kObjDataTag);
    if (!storage) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel)
            << "no room to attach an object of type " << type->GetTypeName().c_str();
        return nullptr;
    }
    ObjData* const entry = ::new (storage) ObjData();
    entry->mName = name;
    entry->mpType = type;
    entry->mpObject = object;
    mObjData.PushTail(entry);
    return object;
}

void ObjOwner::DeleteObjData(MetaClassDescription* type, const Symbol& name) {
    for (ObjData* entry = mObjData.GetHead(); entry; entry = LinkedList<ObjData>::GetNext(entry)) {
        if (entry->mpType != type || entry->mName != name)
            continue;
        // The object's destructor may look this owner up again: the entry leaves first.
        mObjData.Remove(entry);
        if (entry->mpObject)
            entry->mpType->Delete(entry->mpObject);
        entry->~ObjData();
        EntryPool()->Free(entry);
        return;
    }
}

void ObjOwner::DeleteAllObjData() {
    // An object's destructor may attach or look up entries of this owner: each entry leaves the list
    // before its object goes.
    while (ObjData* const entry = mObjData.GetTail()) {
        mObjData.Remove(entry);
        if (entry->mpObject)
            entry->mpType->Delete(entry->mpObject);
        entry->~ObjData();
        EntryPool()->Free(entry);
    }
}
