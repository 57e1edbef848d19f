// Handles: HandleBase (one pointer to a resource record), Handle<T> (bound by name with T's type) and
// HandleLock<T> (a handle that also keeps its record locked, so the cache cannot unload the object).
#pragma once
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

class HandleObjectInfo;
class MetaClassDescription;
template <class T> class Ptr;

// Every copy and release adjusts the record's handle count: new record first, old one after. Used on
// the main thread only.
class HandleBase {
public:
    HandleBase() = default;
    explicit HandleBase(HandleObjectInfo* info) { InitFromInfo(info); }
    explicit HandleBase(const Ptr<HandleObjectInfo>& info) { InitFromPtr(info); }
    HandleBase(const HandleBase& other) { InitFromInfo(other.mpHandleObjectInfo); }
    HandleBase& operator=(const HandleBase& other) {
        AssignInfo(other.mpHandleObjectInfo);
        return *this;
    }
    ~HandleBase() { Release(); }

    void InitFromInfo(HandleObjectInfo* info);
    void InitFromPtr(const Ptr<HandleObjectInfo>& info);
    void SetObject(HandleObjectInfo* info) { AssignInfo(info); }
    void AssignInfo(HandleObjectInfo* info);
    void AssignPtr(const Ptr<HandleObjectInfo>& info);
    void Clear() { Release(); }
    void Release();
    // Binds to the cache's record of the name and type (the null record when the name fits no type);
    // empty when there is no cache yet.
    void SetObjectByName(const String& name, MetaClassDescription* description);
    // Binds to a new record (outside the cache's names) for an object that lives in memory and stays its
    // owner's: the record never loads or deletes it. Empty when no record can be had.
    void SetObjectInMemory(const String& name, MetaClassDescription* description, void* object);

    HandleObjectInfo* GetHandleObjectInfo() const { return mpHandleObjectInfo; }
    bool IsEmpty() const { return mpHandleObjectInfo == nullptr; }
    // The object, loaded on first use (a failed load is not retried until Reload); null when empty.
    // Stamps the record's last use.
    void* GetObject() const;
    bool HasObject() const { return GetObject() != nullptr; }
    // Whether the object is there or can be had without a failed load; never loads.
    bool IsLoaded() const;
    const String& GetObjectName() const;
    MetaClassDescription* GetTypeDescription() const;
    // Writes the object back under its name; false when empty.
    bool SaveObject() const;
    // Loads the object again (from alternateName when given); false when empty.
    bool Reload(const String& alternateName = String()) const;

    // Equal when both are empty, or both records have objects and they are the same object, or the
    // records are the same.
    bool operator==(const HandleBase& other) const;
    bool operator!=(const HandleBase& other) const { return !(*this == other); }
    // By name, byte-wise; an empty handle orders as the empty name (Set<Handle<T>> uses it).
    bool operator<(const HandleBase& other) const;

    // Lock counts of a record, null ignored (for HandleLock).
    static void ModifyLockCount(HandleObjectInfo* info, int delta);
    // How a handle that keeps its record locked (HandleLock<T>, and the operations of its description)
    // takes another record: the old record is unlocked, the handle moves, the new record is locked.
    // Taking the record it holds changes nothing.
    void AssignLocked(HandleObjectInfo* info);

private:
    HandleObjectInfo* mpHandleObjectInfo = nullptr;
};

template <class T> class Handle : public HandleBase {
public:
    Handle() = default;
    explicit Handle(HandleObjectInfo* info) : HandleBase(info) {}
    explicit Handle(const String& name) { SetObjectByName(name, GetMetaClassDescription<T>()); }

    // A handle to an object made in memory (not loaded from a file); see SetObjectInMemory.
    static Handle CreateForObject(const String& name, MetaClassDescription* description, T* object) {
        Handle handle;
        handle.SetObjectInMemory(name, description, object);
        return handle;
    }

    T* GetObject() const { return static_cast<T*>(HandleBase::GetObject()); }
};

template <class T> class HandleLock : public Handle<T> {
public:
    HandleLock() = default;
    explicit HandleLock(HandleObjectInfo* info) { SetObjectInfo(info); }
    HandleLock(const HandleLock& other) : Handle<T>() { SetObjectInfo(other.GetHandleObjectInfo()); }
    HandleLock& operator=(const HandleLock& other) {
        SetObjectInfo(other.GetHandleObjectInfo());
        return *this;
    }
    ~HandleLock() { HandleBase::ModifyLockCount(this->GetHandleObjectInfo(), -1); }

    // Unlocks the old record, takes the new one as a handle does, locks it.
    void SetObjectInfo(HandleObjectInfo* info) { HandleBase::AssignLocked(info); }

    // Every way a handle takes or drops its record moves the lock with it: a lock left on a record
    // this handle no longer holds would keep its object from ever being unloaded.
    void SetObject(HandleObjectInfo* info) { SetObjectInfo(info); }
    void AssignInfo(HandleObjectInfo* info) { SetObjectInfo(info); }
    void Clear() { SetObjectInfo(nullptr); }
    void Release() { SetObjectInfo(nullptr); }
    void AssignPtr(const Ptr<HandleObjectInfo>& info) {
        Handle<T> held;
        held.HandleBase::AssignPtr(info);
        SetObjectInfo(held.GetHandleObjectInfo());
    }
    void SetObjectByName(const String& name, MetaClassDescription* description) {
        Handle<T> named;
        named.HandleBase::SetObjectByName(name, description);
        SetObjectInfo(named.GetHandleObjectInfo());
    }
};
