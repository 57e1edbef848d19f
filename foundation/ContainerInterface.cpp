// ContainerInterface: the polymorphic face of every engine container, for code that knows no element type.
#include "foundation/ContainerInterface.h"

#include "foundation/GlobalHeap.h"
#include "foundation/String.h"

#include <new>

namespace {
ContainerInterface::KeyToText gKeyToText = nullptr;

void FreeStateCell(void* cell) {
    GlobalHeap::Free(cell);
}
} // namespace

// Frees the state with the function stored beside it. Clearing both pointers makes a second
// Release harmless.
void ContainerIterator::Release() {
    if (mpState && mpFree)
        mpFree(mpState);
    mpState = nullptr;
    mpFree = nullptr;
}

ContainerInterface::~ContainerInterface() = default;

void ContainerInterface::SetKeyToTextHook(KeyToText hook) {
    gKeyToText = hook;
}

// Gives an empty String for a null key, a null type, or while no hook is set.
String ContainerInterface::KeyText(const void* key, MetaClassDescription* keyType) {
    if (!key || !keyType || !gKeyToText)
        return String();
    return gKeyToText(key, keyType);
}

String ContainerInterface::IndexName(int index) {
    return String(index);
}

// Throws instead of returning null, so a reset that returns always leaves a state; the cell holds
// the element index, starting at 0.
void* ContainerInterface::NewStateCell() {
    void* const cell = GlobalHeap::Alloc(sizeof(intptr_t), alignof(intptr_t));
    if (!cell)
        throw std::bad_alloc();
    return new (cell) intptr_t(0);
}

ContainerIterator* ContainerInterface::IteratorBegin(ContainerIterator* it) {
    IteratorReset(it);
    return it;
}

void* ContainerInterface::IteratorReset(ContainerIterator* it) {
    // Frees the cell of an earlier walk first, so an iterator can be restarted without leaking it.
    it->Release();
    it->mpState = NewStateCell();
    it->mpFree = &FreeStateCell;
    return it->mpState;
}

// An iterator without state counts as at its end, which the three getters below rely on. The count
// is asked afresh, so a container that shrinks ends the walk.
bool ContainerInterface::IteratorIsAtEnd(ContainerIterator* it) {
    return !it->mpState || StateWord(it) >= GetNumElements();
}

bool ContainerInterface::IteratorNext(ContainerIterator* it) {
    if (!it->mpState)
        return false;
    // Steps first, then tests: with 3 elements the calls give true, true, false.
    return ++StateWord(it) < GetNumElements();
}

String ContainerInterface::IteratorGetName(ContainerIterator* it) {
    return IteratorIsAtEnd(it) ? String() : GetElementName(static_cast<int>(StateWord(it)));
}

void* ContainerInterface::IteratorGetElement(ContainerIterator* it) {
    return IteratorIsAtEnd(it) ? nullptr : GetElement(static_cast<int>(StateWord(it)));
}

void* ContainerInterface::IteratorGetKey(ContainerIterator* it) {
    return IteratorIsAtEnd(it) ? nullptr : GetKey(static_cast<int>(StateWord(it)));
}

// The defaults from here on describe a container without keys whose size cannot be changed through
// this interface.
bool ContainerInterface::IsKeyed() const {
    return false;
}
void* ContainerInterface::GetKey(int) {
    return nullptr;
}
MetaClassDescription* ContainerInterface::GetKeyType() const {
    return nullptr;
}
bool ContainerInterface::IsContainer() const {
    return true;
}
void ContainerInterface::Resize(int) {}
void ContainerInterface::ClearElements() {}
