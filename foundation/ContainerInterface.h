// ContainerInterface: the polymorphic face of every engine container, for code that knows no element type.
#pragma once
#include "foundation/ContainersFwd.h"
#include "foundation/MetaTypeSeam.h"

// An iteration in progress: a state cell (an index or a node) and the function that frees it.
struct ContainerIterator {
    void* mpState = nullptr;
    void (*mpFree)(void*) = nullptr;

    ContainerIterator() = default;
    ContainerIterator(const ContainerIterator&) = delete;
    ContainerIterator& operator=(const ContainerIterator&) = delete;
    ~ContainerIterator() { Release(); }
    // Frees the state when one is set and clears both words.
    void Release();
};

// Keys, values and elements pass as untyped pointers to objects of the container's own key and
// element (value) types; a null value means a default element. Indices come from scripts and data,
// so every operation checks them: out of range reads give null or an empty name and out of range
// changes change nothing, unless stated otherwise.
class ContainerInterface {
public:
    ContainerInterface() = default;
    ContainerInterface(const ContainerInterface&) = default;
    ContainerInterface& operator=(const ContainerInterface&) = default;
    virtual ~ContainerInterface();

    virtual MetaClassDescription* GetElementType() const = 0; // for a map, the value's
    virtual int GetNumElements() const = 0;
    virtual String GetElementName(int index) const = 0;
    virtual void* GetElement(int index) = 0;

    // Iteration; the base walks indices. The caller releases the iterator when done.
    virtual ContainerIterator* IteratorBegin(ContainerIterator* it);
    virtual void* IteratorReset(ContainerIterator* it);
    virtual bool IteratorIsAtEnd(ContainerIterator* it);
    virtual bool IteratorNext(ContainerIterator* it);
    virtual String IteratorGetName(ContainerIterator* it);
    virtual void* IteratorGetElement(ContainerIterator* it);
    virtual void* IteratorGetKey(ContainerIterator* it);

    virtual bool IsKeyed() const;
    virtual void* GetKey(int index);
    virtual MetaClassDescription* GetKeyType() const;
    virtual bool IsContainer() const;
    virtual void Resize(int delta);
    // Empties the container (every kind).
    virtual void ClearElements();
    virtual void RemoveElement(int index) = 0;
    virtual void AddElement(int index, const void* key, const void* value,
                            MetaClassDescription* valueType) = 0;
    virtual void SetElement(int index, const void* key, const void* value,
                            MetaClassDescription* valueType) = 0;

    const void* GetElement(int index) const {
        return const_cast<ContainerInterface*>(this)->GetElement(index);
    }

    // The text of a map key comes from its type's to-text operation, which the type registry
    // supplies; without it (or for a type without one) the name is empty.
    using KeyToText = String (*)(const void* key, MetaClassDescription* keyType);
    static void SetKeyToTextHook(KeyToText hook);
    static String KeyText(const void* key, MetaClassDescription* keyType);
    // "%d" of an index: the name of element i in unkeyed containers.
    static String IndexName(int index);

protected:
    // A state cell holding one word (an index or a node); freed by the iterator.
    static void* NewStateCell();
    static intptr_t& StateWord(ContainerIterator* it) { return *static_cast<intptr_t*>(it->mpState); }
};
