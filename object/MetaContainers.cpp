// Type descriptions and operations of the engine containers: serialise, state check, equivalence, text.
#include "object/MetaContainers.h"

#include <cstring>

#include "foundation/CRC32.h"
#include "foundation/Console.h"
#include "object/MetaSerialize.h"

namespace meta_container {

// Lets containers handle their elements through type descriptions alone. The operation helpers
// look up the element type's callback and, except for text parsing, fall back to a default; a null
// element type makes them answer false. The ContainerInterface description adds callbacks that
// walk the elements. Conversion finds the ContainerInterface of both sides and adds element by
// element, making temporaries where key or value types differ.
bool Serialize(void* obj, MetaClassDescription* type, MetaStream& s) {
    if (!type) {
        s.SetError();
        return false;
    }
    MetaOperationFn fn = type->GetOperation(eMetaOp_Serialize);
    if (!fn && (type->mFlags & eMetaFlag_NotSerialized) && s.IsWrite()) {
        // An element that is never stored leaves its container a bare count (a map its keys alone): the
        // file would read back as that many empty elements, the data they held lost. The write fails,
        // so the stream produces no such file.
        ConsoleLine(eConsoleError, "MetaStream") << "a container of " << type->GetTypeName().View()
                                                 << " cannot be written: its elements are never "
                                                 << "serialised";
        s.SetError();
        return false;
    }
    if (!fn)
        fn = DefaultMetaOperation_Serialize;
    // Only eMetaOp_Fail counts as failure, so the default serialiser's answer of 2 for a type
    // flagged not-serialised passes when reading.
    return fn(obj, type, nullptr, &s) != eMetaOp_Fail;
}

bool CheckState(void* obj, MetaClassDescription* type, MetaCheckState& c) {
    if (!type)
        return false;
    MetaOperationFn fn = type->GetOperation(eMetaOp_CheckState);
    if (!fn)
        fn = DefaultMetaOperation_CheckState;
    return fn(obj, type, nullptr, &c) != eMetaOp_Fail;
}

bool Equivalent(const void* a, const void* b, MetaClassDescription* type) {
    if (!type)
        return false;
    MetaOperationFn fn = type->GetOperation(eMetaOp_Equivalence);
    if (!fn)
        fn = DefaultMetaOperation_Equivalence;
    // The verdict is read from mbEqual, not from the callback's answer; it starts false, so a
    // callback that never sets it means unequal.
    MetaEquivalence e{false, b};
    fn(const_cast<void*>(a), type, nullptr, &e);
    return e.mbEqual;
}

bool FromString(void* obj, MetaClassDescription* type, const String& text) {
    MetaOperationFn fn = type ? type->GetOperation(eMetaOp_FromString) : nullptr;
    // No default parser stands in: a type without the operation gives false, and so does any
    // answer but eMetaOp_Succeed.
    return fn && fn(obj, type, nullptr, const_cast<String*>(&text)) == eMetaOp_Succeed;
}

bool ReadCount(MetaStream& s, uint32_t& count) {
    s.Serialize(count);
    // Rejects a count larger than what is left to read before a caller can loop by it: 1000 with
    // 200 left marks the stream failed, 200 with 200 left passes.
    if (s.HasError() || count > s.GetRemaining()) {
        s.SetError();
        return false;
    }
    return true;
}

bool ReadElementCount(MetaStream& s, uint32_t& count) {
    s.Serialize(count);
    if (s.HasError())
        return false;
    // A negative count means an empty container, not an error: 0xFFFFFFFF reads as -1 and becomes
    // 0. It is tested before the remaining size, which so large an unsigned value would exceed.
    if (int32_t(count) < 0) {
        count = 0;
        return true;
    }
    if (count > s.GetRemaining()) {
        s.SetError();
        return false;
    }
    return true;
}

std::string ArgumentName(MetaClassDescription* d) {
    return d && d->mpTypeInfoName ? std::string(d->mpTypeInfoName) : std::string("?");
}

} // namespace meta_container

namespace {

void ContainerDelete(void* p) {
    if (!p)
        return;
    // Destructor and release are separate steps because the memory goes back to GlobalHeap; p has
    // to be the address that heap gave out.
    static_cast<ContainerInterface*>(p)->~ContainerInterface();
    GlobalHeap::Free(p);
}
void ContainerDestroy(void* p) {
    if (p)
        static_cast<ContainerInterface*>(p)->~ContainerInterface();
}
// New, Construct, CopyConstruct and CastToConcrete stay null: through this description a container
// can be destroyed or deleted but not made.
constexpr MetaObjectFunctionTable kContainerInterfaceFunctions{nullptr, ContainerDelete,  nullptr,
                                                               nullptr, ContainerDestroy, nullptr};

int ContainerCollectTyped(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    auto* c = static_cast<ContainerInterface*>(obj);
    MetaClassDescription* type = c->GetElementType();
    if (!type)
        return eMetaOp_Succeed;
    ContainerIterator it;
    c->IteratorBegin(&it);
    // IteratorIsAtEnd guards the first pass, so an empty container is not asked for an element;
    // after that IteratorNext decides.
    for (bool more = !c->IteratorIsAtEnd(&it); more; more = c->IteratorNext(&it)) {
        void* e = c->IteratorGetElement(&it);
        MetaOperationFn fn = type->GetOperation(eMetaOp_CollectTyped);
        if (!fn)
            fn = DefaultMetaOperation_CollectTyped;
        if (e)
            fn(e, type, nullptr, ud);
    }
    return eMetaOp_Succeed;
}

// The base's state check folds the first four bytes of every element.
int ContainerCheckState(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    auto* c = static_cast<ContainerInterface*>(obj);
    auto* cs = static_cast<MetaCheckState*>(ud);
    MetaClassDescription* type = c->GetElementType();
    // A type smaller than four bytes folds only its own size, which keeps the read inside the
    // element: 1 byte for a one-byte type, 4 for a 12-byte one.
    const uint32_t bytes = type && type->mClassSize < 4 ? type->mClassSize : 4;
    for (int i = 0; i < c->GetNumElements(); ++i)
        if (const void* e = c->GetElement(i))
            cs->mChecksum = CRC32(cs->mChecksum, e, bytes);
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<ContainerInterface> {
    static constexpr const char* kName = "class ContainerInterface";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kContainerInterfaceFunctions;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_ScriptLock, MetaOperationAnswerDone},
        {eMetaOp_ScriptUnlock, MetaOperationAnswerDone},
        {eMetaOp_CollectTyped, ContainerCollectTyped},
        {eMetaOp_CheckState, ContainerCheckState},
    };
};

template <> MetaClassDescription* GetMetaClassDescription<ContainerInterface>() {
    return MetaClassDescriptionFromTable<ContainerInterface>();
}

namespace {

// A value of `toType` made from `from` of `fromType`: a copy when the types agree (a conversion of a
// type into itself is not registered for most types), else the destination type's conversion.
void* ConvertedCopy(const void* from, MetaClassDescription* fromType, MetaClassDescription* toType) {
    // The caller owns the result and releases it with toType->Delete. A null source yields the
    // value as New made it.
    if (!toType)
        return nullptr;
    void* made = toType->New();
    if (!made || !from)
        return made;
    if (fromType == toType) {
        // New has already constructed a value here, so it is destroyed first; CopyConstruct then
        // builds on raw storage, not over a live object.
        toType->Destroy(made);
        toType->CopyConstruct(made, from);
        return made;
    }
    MetaOperationFn fn = toType->GetOperation(eMetaOp_ConvertFrom);
    if (!fn)
        fn = DefaultMetaOperation_ConvertFrom;
    MetaConvertFrom request{from, fromType};
    fn(made, toType, nullptr, &request);
    return made;
}

} // namespace

int ContainerConvertFrom(void* obj, MetaClassDescription* desc, const MetaConvertFrom& c) {
    MetaClassDescription* base = GetMetaClassDescription<ContainerInterface>();
    // ContainerInterface need not lie at the start of either object, so both pointers are
    // adjusted; -1 reports that a side has no such base.
    auto* dst = static_cast<ContainerInterface*>(desc->FindBaseSubobject(obj, base));
    auto* src = static_cast<ContainerInterface*>(
        c.mpFromDesc->FindBaseSubobject(const_cast<void*>(c.mpFromObject), base));
    if (!dst || !src)
        return -1;
    MetaClassDescription* dstValueType = dst->GetElementType();
    MetaClassDescription* srcValueType = src->GetElementType();
    MetaClassDescription* dstKeyType = dst->GetKeyType();
    MetaClassDescription* srcKeyType = src->GetKeyType();
    // A container converted into itself is already what it would become; and the walk covers the
    // elements there were at the start, so adding to the destination can never make it run on.
    if (dst == src)
        return eMetaOp_Succeed;
    const int count = src->GetNumElements();
    for (int i = 0; i < count && i < src->GetNumElements(); ++i) {
        void* key = src->GetKey(i);
        void* madeKey = nullptr;
        // Equal key types pass the source key straight on. An unkeyed source filling a keyed
        // destination uses the index as key, so its third element gets 2, converted to the key
        // type.
        if (src->IsKeyed() && dst->IsKeyed() && srcKeyType != dstKeyType)
            key = madeKey = ConvertedCopy(key, srcKeyType, dstKeyType);
        else if (!src->IsKeyed() && dst->IsKeyed())
            key = madeKey = ConvertedCopy(&i, GetMetaClassDescription<int32_t>(), dstKeyType);
        void* value = src->GetElement(i);
        void* madeValue = nullptr;
        if (srcValueType != dstValueType)
            value = madeValue = ConvertedCopy(value, srcValueType, dstValueType);
        // The temporaries are deleted right after this call, so pointers to them are dead once it
        // returns.
        dst->AddElement(i, key, value, dstValueType);
        if (madeKey)
            dstKeyType->Delete(madeKey);
        if (madeValue)
            dstValueType->Delete(madeValue);
    }
    return eMetaOp_Succeed;
}
