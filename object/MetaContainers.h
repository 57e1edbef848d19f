// Type descriptions and operations of the engine containers: serialise, state check, equivalence, text.
// Included by the units that describe a container type; the getter is GetMetaClassDescription<C>().
#pragma once
#include <exception>
#include <string>
#include <type_traits>

#include "foundation/DArray.h"
#include "foundation/DCArray.h"
#include "foundation/Deque.h"
#include "foundation/List.h"
#include "foundation/Map.h"
#include "foundation/SArray.h"
#include "foundation/MetaTypeSeam.h"
#include "foundation/Set.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"
#include "object/MetaStringSerialize.h"
#include "object/SerializedVersionInfo.h"

// The base of every container: no members; New answers null (reflection cannot make one), Delete and
// Destroy run the virtual destructor; operations 18, 19, 28 and 15.
template <> MetaClassDescription* GetMetaClassDescription<ContainerInterface>();

// The name a custom ordering of set elements or map keys carries in its container's type name, given by
// the ordering's owner beside it: template <> struct MetaComparatorName<DlgObjIDLess> { static constexpr
// const char* kName = "struct DlgObjIDLess"; }. Files name the container by that spelling; a container
// with an ordering that has none does not compile.
template <class L> struct MetaComparatorName;

namespace meta_container {

// One element, key or value through its type's operation (or the default).
bool Serialize(void* obj, MetaClassDescription* type, MetaStream& s);
bool CheckState(void* obj, MetaClassDescription* type, MetaCheckState& c);
bool Equivalent(const void* a, const void* b, MetaClassDescription* type);
bool FromString(void* obj, MetaClassDescription* type, const String& text);
// Reads a count and checks it against what the stream still holds (each element takes at least a byte).
bool ReadCount(MetaStream& s, uint32_t& count);
// A container's element count: as ReadCount, except that a negative count (top bit set) reads as an
// empty container and succeeds, as stored files may hold one.
bool ReadElementCount(MetaStream& s, uint32_t& count);

// "class String" inside a template argument list.
std::string ArgumentName(MetaClassDescription* d);
// The platform-style names of the container types: "class DCArray<int>", "class Map<int,float,struct
// std::less<int> >"; built once per container type C, kept until exit.
template <class C, class E> const char* SequenceName(const char* kind) {
    static const std::string name =
        std::string("class ") + kind + "<" + ArgumentName(GetMetaClassDescription<E>()) + ">";
    return name.c_str();
}
// The ordering in a set's or map's name: "struct std::less<class String> " for the key type's own
// less-than, else the name its owner gives a custom ordering (MetaComparatorName below).
template <class K, class L> std::string ComparatorName(const std::string& key) {
    if constexpr (std::is_same_v<L, ContainerLess<K>>)
        return "struct std::less<" + key + "> ";
    else
        return MetaComparatorName<L>::kName;
}
template <class E, class L> const char* SetName() {
    static const std::string name = [] {
        const std::string e = ArgumentName(GetMetaClassDescription<E>());
        return "class Set<" + e + "," + ComparatorName<E, L>(e) + ">";
    }();
    return name.c_str();
}
template <class K, class V, class L> const char* MapName() {
    static const std::string name = [] {
        const std::string k = ArgumentName(GetMetaClassDescription<K>());
        return "class Map<" + k + "," + ArgumentName(GetMetaClassDescription<V>()) + "," +
               ComparatorName<K, L>(k) + ">";
    }();
    return name.c_str();
}
// "class SArray<unsigned short,4>": the element's name and the count.
template <class E, int N> const char* FixedArrayName() {
    static const std::string name =
        "class SArray<" + ArgumentName(GetMetaClassDescription<E>()) + "," + std::to_string(N) + ">";
    return name.c_str();
}
// Every container's first member: its ContainerInterface base.
template <class C> constexpr MetaMemberEntry ContainerBase() {
    return MetaBaseClass<C, ContainerInterface>("Baseclass_ContainerInterface");
}

template <class C> int SerializeSequence(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaStream& s = *static_cast<MetaStream*>(ud);
    C& c = *static_cast<C*>(obj);
    using T = typename C::value_type;
    MetaClassDescription* type = GetMetaClassDescription<T>();
    bool ok = true;
    try {
        if (s.IsWrite()) {
            uint32_t count = uint32_t(c.size());
            s.Serialize(count);
            // Set elements are const; writing does not change them.
            for (auto& e : c)
                ok = Serialize(const_cast<T*>(&e), type, s) && ok;
        } else {
            uint32_t count = 0;
            if (!ReadElementCount(s, count))
                return eMetaOp_Fail;
            for (uint32_t i = 0; i < count && !s.HasError(); ++i) {
                if constexpr (requires {
                                  c.insert(std::declval<T>());
                                  c.key_comp();
                              }) {
                    T temp{};
                    ok = Serialize(&temp, type, s) && ok;
                    c.insert(temp);
                } else {
                    c.push_back(T());
                    ok = Serialize(&c.back(), type, s) && ok;
                }
            }
        }
    } catch (const std::exception&) {
        s.SetError();
    }
    return ok && !s.HasError() ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class A> int SerializeArray(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaStream& s = *static_cast<MetaStream*>(ud);
    A& a = *static_cast<A*>(obj);
    using T = std::remove_reference_t<decltype(a[0])>;
    MetaClassDescription* type = GetMetaClassDescription<T>();
    bool ok = true;
    try {
        if (s.IsWrite()) {
            uint32_t count = uint32_t(a.GetSize());
            s.Serialize(count);
            for (int i = 0; i < a.GetSize(); ++i)
                ok = Serialize(&a[i], type, s) && ok;
        } else {
            uint32_t count = 0;
            if (!ReadElementCount(s, count) || count > 0x7FFFFFFFu - uint32_t(a.GetCapacity()))
                return (s.SetError(), eMetaOp_Fail);
            // A damaged count within the file's size could still ask for (bytes left x element size):
            // reserve no more than the bytes left can hold, and let real elements grow the rest.
            const uint64_t affordable = (uint64_t(s.GetRemaining()) + 4096) / sizeof(T);
            const int spare = int(count < affordable ? count : affordable);
            // Arrays of Strings read their texts in stretches (MetaStringSerialize.h), reserving once.
            if constexpr (std::is_same_v<A, DCArray<String>>) {
                ok = ReadStringRun(s, a, count, type, spare);
            } else {
                a.Reserve(a.GetCapacity() + spare);
                for (uint32_t i = 0; i < count && !s.HasError(); ++i) {
                    if constexpr (requires { a.PushBackDefault(); }) {
                        ok = Serialize(&a.PushBackDefault(), type, s) && ok;
                    } else {
                        T temp{};
                        ok = Serialize(&temp, type, s) && ok;
                        // A plain array answers a growth the heap refused instead of throwing: the read
                        // has lost an element, so it fails as the other arrays' refused growth does.
                        if (!a.PushBack(temp)) {
                            s.SetError();
                            break;
                        }
                    }
                }
            }
        }
    } catch (const std::exception&) {
        s.SetError();
    }
    return ok && !s.HasError() ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class M> int SerializeMap(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaStream& s = *static_cast<MetaStream*>(ud);
    M& m = *static_cast<M*>(obj);
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    MetaClassDescription* kt = GetMetaClassDescription<K>();
    MetaClassDescription* vt = GetMetaClassDescription<V>();
    bool ok = true;
    try {
        if (s.IsWrite()) {
            uint32_t count = uint32_t(m.size());
            s.Serialize(count);
            for (auto& pair : m) {
                K key = pair.first;
                ok = Serialize(&key, kt, s) && ok;
                ok = Serialize(&pair.second, vt, s) && ok;
            }
        } else {
            uint32_t count = 0;
            if (!ReadElementCount(s, count))
                return eMetaOp_Fail;
            for (uint32_t i = 0; i < count && !s.HasError(); ++i) {
                K key{};
                ok = Serialize(&key, kt, s) && ok;
                V& value = m[key];
                // A key read again keeps the value read last alone: a record's own lists and maps are
                // not merged with the earlier value's.
                if constexpr (std::is_move_assignable_v<V>)
                    value = V();
                ok = Serialize(&value, vt, s) && ok;
            }
        }
    } catch (const std::exception&) {
        s.SetError();
    }
    return ok && !s.HasError() ? eMetaOp_Succeed : eMetaOp_Fail;
}

// Fixed arrays: their N elements in order, each through its type, with no count.
template <class A>
int SerializeFixedArray(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaStream& s = *static_cast<MetaStream*>(ud);
    using T = std::remove_reference_t<decltype((*static_cast<A*>(obj))[0])>;
    MetaClassDescription* type = GetMetaClassDescription<T>();
    for (T& e : *static_cast<A*>(obj))
        if (!Serialize(&e, type, s))
            return eMetaOp_Fail;
    return eMetaOp_Succeed;
}

// Arrays add 1 per element to the checksum; lists and maps do not.
template <class C, bool kCountElements>
int CheckStateSequence(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaCheckState& cs = *static_cast<MetaCheckState*>(ud);
    C& c = *static_cast<C*>(obj);
    using T = std::remove_cvref_t<decltype(*c.begin())>;
    MetaClassDescription* type = GetMetaClassDescription<T>();
    bool ok = true;
    for (auto& e : c) {
        ok = CheckState(const_cast<T*>(&e), type, cs) && ok;
        if (kCountElements)
            cs.mChecksum += 1;
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class M> int CheckStateMap(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaCheckState& cs = *static_cast<MetaCheckState*>(ud);
    M& m = *static_cast<M*>(obj);
    MetaClassDescription* kt = GetMetaClassDescription<typename M::key_type>();
    MetaClassDescription* vt = GetMetaClassDescription<typename M::mapped_type>();
    bool ok = true;
    for (auto& pair : m) {
        auto key = pair.first;
        ok = CheckState(&key, kt, cs) && ok;
        ok = CheckState(&pair.second, vt, cs) && ok;
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class A> int EquivalenceArray(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaEquivalence& e = *static_cast<MetaEquivalence*>(ud);
    const A& a = *static_cast<const A*>(obj);
    const A& b = *static_cast<const A*>(e.mpOther);
    using T = std::remove_cv_t<std::remove_reference_t<decltype(a[0])>>;
    MetaClassDescription* type = GetMetaClassDescription<T>();
    e.mbEqual = a.GetSize() == b.GetSize();
    for (int i = 0; e.mbEqual && i < a.GetSize(); ++i)
        e.mbEqual = Equivalent(&a[i], &b[i], type);
    return eMetaOp_Succeed;
}

template <class M> int EquivalenceMap(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaEquivalence& e = *static_cast<MetaEquivalence*>(ud);
    const M& a = *static_cast<const M*>(obj);
    const M& b = *static_cast<const M*>(e.mpOther);
    MetaClassDescription* kt = GetMetaClassDescription<typename M::key_type>();
    MetaClassDescription* vt = GetMetaClassDescription<typename M::mapped_type>();
    e.mbEqual = a.size() == b.size();
    for (auto ia = a.begin(), ib = b.begin(); e.mbEqual && ia != a.end(); ++ia, ++ib)
        e.mbEqual = Equivalent(&ia->first, &ib->first, kt) && Equivalent(&ia->second, &ib->second, vt);
    return eMetaOp_Succeed;
}

// Arrays from text: emptied, then one element per comma-separated piece through the element's
// operation 10 (pieces it cannot read are dropped). The empty text holds no piece: it leaves the array
// empty.
template <class A> int FromStringArray(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    A& a = *static_cast<A*>(obj);
    const String& text = *static_cast<const String*>(ud);
    using T = std::remove_reference_t<decltype(a[0])>;
    MetaClassDescription* type = GetMetaClassDescription<T>();
    try {
        a.Clear();
        if (text.empty())
            return eMetaOp_Succeed;
        size_t start = 0;
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            if (comma == String::npos)
                comma = text.size();
            T value{};
            if (FromString(&value, type, String(text.substr(start, comma - start))))
                a.PushBack(value);
            start = comma + 1;
        }
    } catch (const std::exception&) {
        return eMetaOp_Fail;
    }
    return eMetaOp_Succeed;
}

} // namespace meta_container

template <class T> struct MetaTypeTable<DCArray<T>> {
    static const char* Name() { return meta_container::SequenceName<DCArray<T>, T>("DCArray"); }
    static constexpr uint32_t kFlags = eMetaFlag_Container;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, meta_container::SerializeArray<DCArray<T>>},
        {eMetaOp_CheckState, meta_container::CheckStateSequence<DCArray<T>, true>},
        {eMetaOp_Equivalence, meta_container::EquivalenceArray<DCArray<T>>},
        {eMetaOp_FromString, meta_container::FromStringArray<DCArray<T>>},
        // An array has no text of its own: to-text writes nothing and succeeds.
        {eMetaOp_ToString, MetaOperationAnswerDone},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        meta_container::ContainerBase<DCArray<T>>(),
        MetaMember<&DCArray<T>::mSize>("mSize"),
        MetaMember<&DCArray<T>::mCapacity>("mCapacity"),
    };
};

// Not a container in the reflection's sense: no flag 0x100 and no base member.
template <class T> struct MetaTypeTable<DArray<T>> {
    static const char* Name() { return meta_container::SequenceName<DArray<T>, T>("DArray"); }
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, meta_container::SerializeArray<DArray<T>>},
        {eMetaOp_CheckState, meta_container::CheckStateSequence<DArray<T>, false>},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DArray<T>::mSize>("mSize"),
        MetaMember<&DArray<T>::mCapacity>("mCapacity"),
    };
};

template <class T> struct MetaTypeTable<List<T>> {
    static const char* Name() { return meta_container::SequenceName<List<T>, T>("List"); }
    static constexpr uint32_t kFlags = eMetaFlag_Container;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, meta_container::SerializeSequence<List<T>>},
        {eMetaOp_CheckState, meta_container::CheckStateSequence<List<T>, false>},
    };
    static constexpr MetaMemberEntry kMembers[] = {meta_container::ContainerBase<List<T>>()};
};

template <class T> struct MetaTypeTable<Deque<T>> {
    static const char* Name() { return meta_container::SequenceName<Deque<T>, T>("Deque"); }
    static constexpr uint32_t kFlags = eMetaFlag_Container;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, meta_container::SerializeSequence<Deque<T>>},
        {eMetaOp_CheckState, meta_container::CheckStateSequence<Deque<T>, false>},
    };
    static constexpr MetaMemberEntry kMembers[] = {meta_container::ContainerBase<Deque<T>>()};
};

// Sets register serialise only: their state check and equivalence are the defaults.
template <class T, class L> struct MetaTypeTable<Set<T, L>> {
    static const char* Name() { return meta_container::SetName<T, L>(); }
    static constexpr uint32_t kFlags = eMetaFlag_Container;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, meta_container::SerializeSequence<Set<T, L>>},
    };
    static constexpr MetaMemberEntry kMembers[] = {meta_container::ContainerBase<Set<T, L>>()};
};

template <class K, class V, class L> struct MetaTypeTable<Map<K, V, L>> {
    static const char* Name() { return meta_container::MapName<K, V, L>(); }
    static constexpr uint32_t kFlags = eMetaFlag_Container;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, meta_container::SerializeMap<Map<K, V, L>>},
        {eMetaOp_CheckState, meta_container::CheckStateMap<Map<K, V, L>>},
        {eMetaOp_Equivalence, meta_container::EquivalenceMap<Map<K, V, L>>},
    };
    static constexpr MetaMemberEntry kMembers[] = {meta_container::ContainerBase<Map<K, V, L>>()};
};

// A fixed array: no kind flag and no members; its layout checksum is its name (operation 21). An array of
// plain elements is itself a plain value; one of arrays makes, copies and ends its elements in order.
template <class T, int N> struct MetaTypeTable<SArray<T, N>> {
    static const char* Name() { return meta_container::FixedArrayName<T, N>(); }
    static constexpr const MetaObjectFunctionTable* kFunctions = MetaValueFunctions<SArray<T, N>>();
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, meta_container::SerializeFixedArray<SArray<T, N>>},
        {eMetaOp_GetVersionInfo, SArrayMetaOperation_GetVersionInfo},
    };
};
