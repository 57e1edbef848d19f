// Type descriptions and operations of the engine containers: serialise, state check, equivalence, text.
// Included by the units that describe a container type; the getter is MetaClassDescriptionOf<C>::Get().
#pragma once
#include <exception>
#include <string>

#include "foundation/DArray.h"
#include "foundation/DCArray.h"
#include "foundation/Deque.h"
#include "foundation/List.h"
#include "foundation/Map.h"
#include "foundation/MetaTypeSeam.h"
#include "foundation/Set.h"
#include "object/MetaClassDescription.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"

MetaClassDescription* GetMetaClassDescription_ContainerInterface();

// Descriptions by C++ type: intrinsic and user types through GetMetaClassDescription<T>, containers below.
template <class T> struct MetaClassDescriptionOf {
    static MetaClassDescription* Get() { return GetMetaClassDescription<T>(); }
};

namespace meta_container {

// One element, key or value through its type's operation (or the default).
bool Serialize(void* obj, MetaClassDescription* type, MetaStream& s);
bool CheckState(void* obj, MetaClassDescription* type, MetaCheckState& c);
bool Equivalent(const void* a, const void* b, MetaClassDescription* type);
bool FromString(void* obj, MetaClassDescription* type, const String& text);
// Reads a count and checks it against what the stream still holds (each element takes at least a byte).
bool ReadCount(MetaStream& s, uint32_t& count);

// Fills a container description: kind flags, name, size, object functions, the container base member
// and, for arrays, "mSize" and "mCapacity".
struct ContainerLayout {
    const char* mName;
    uint32_t mSize;
    const MetaObjectFunctionTable* mpFunctions;
    bool mContainerBase;
    bool mSizeMembers;
    uint32_t mSizeOffset; // of mSize; mCapacity follows
};
void Build(MetaClassDescription& d, MetaMemberDescription* members, const ContainerLayout& layout);

// "class String" inside a template argument list.
std::string ArgumentName(MetaClassDescription* d);

int ToStringNothing(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);

template <class C> int SerializeSequence(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaStream& s = *static_cast<MetaStream*>(ud);
    C& c = *static_cast<C*>(obj);
    using T = typename C::value_type;
    MetaClassDescription* type = MetaClassDescriptionOf<T>::Get();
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
            if (!ReadCount(s, count))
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
    MetaClassDescription* type = MetaClassDescriptionOf<T>::Get();
    bool ok = true;
    try {
        if (s.IsWrite()) {
            uint32_t count = uint32_t(a.GetSize());
            s.Serialize(count);
            for (int i = 0; i < a.GetSize(); ++i)
                ok = Serialize(&a[i], type, s) && ok;
        } else {
            uint32_t count = 0;
            if (!ReadCount(s, count) || count > 0x7FFFFFFFu - uint32_t(a.GetCapacity()))
                return (s.SetError(), eMetaOp_Fail);
            // A damaged count within the file's size could still ask for (bytes left x element size):
            // reserve no more than the bytes left can hold, and let real elements grow the rest.
            const uint64_t affordable = (uint64_t(s.GetRemaining()) + 4096) / sizeof(T);
            a.Reserve(a.GetCapacity() + int(count < affordable ? count : affordable));
            for (uint32_t i = 0; i < count && !s.HasError(); ++i) {
                if constexpr (requires { a.PushBackDefault(); }) {
                    ok = Serialize(&a.PushBackDefault(), type, s) && ok;
                } else {
                    T temp{};
                    ok = Serialize(&temp, type, s) && ok;
                    a.PushBack(temp);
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
    MetaClassDescription* kt = MetaClassDescriptionOf<K>::Get();
    MetaClassDescription* vt = MetaClassDescriptionOf<V>::Get();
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
            if (!ReadCount(s, count))
                return eMetaOp_Fail;
            for (uint32_t i = 0; i < count && !s.HasError(); ++i) {
                K key{};
                ok = Serialize(&key, kt, s) && ok;
                ok = Serialize(&m[key], vt, s) && ok;
            }
        }
    } catch (const std::exception&) {
        s.SetError();
    }
    return ok && !s.HasError() ? eMetaOp_Succeed : eMetaOp_Fail;
}

// Arrays add 1 per element to the checksum; lists and maps do not.
template <class C, bool kCountElements>
int CheckStateSequence(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaCheckState& cs = *static_cast<MetaCheckState*>(ud);
    C& c = *static_cast<C*>(obj);
    using T = std::remove_cvref_t<decltype(*c.begin())>;
    MetaClassDescription* type = MetaClassDescriptionOf<T>::Get();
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
    MetaClassDescription* kt = MetaClassDescriptionOf<typename M::key_type>::Get();
    MetaClassDescription* vt = MetaClassDescriptionOf<typename M::mapped_type>::Get();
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
    MetaClassDescription* type = MetaClassDescriptionOf<T>::Get();
    e.mbEqual = a.GetSize() == b.GetSize();
    for (int i = 0; e.mbEqual && i < a.GetSize(); ++i)
        e.mbEqual = Equivalent(&a[i], &b[i], type);
    return eMetaOp_Succeed;
}

template <class M> int EquivalenceMap(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaEquivalence& e = *static_cast<MetaEquivalence*>(ud);
    const M& a = *static_cast<const M*>(obj);
    const M& b = *static_cast<const M*>(e.mpOther);
    MetaClassDescription* kt = MetaClassDescriptionOf<typename M::key_type>::Get();
    MetaClassDescription* vt = MetaClassDescriptionOf<typename M::mapped_type>::Get();
    e.mbEqual = a.size() == b.size();
    for (auto ia = a.begin(), ib = b.begin(); e.mbEqual && ia != a.end(); ++ia, ++ib)
        e.mbEqual = Equivalent(&ia->first, &ib->first, kt) && Equivalent(&ia->second, &ib->second, vt);
    return eMetaOp_Succeed;
}

// Arrays from text: emptied, then one element per comma-separated piece through the element's
// operation 10 (pieces it cannot read are dropped).
template <class A> int FromStringArray(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    A& a = *static_cast<A*>(obj);
    const String& text = *static_cast<const String*>(ud);
    using T = std::remove_reference_t<decltype(a[0])>;
    MetaClassDescription* type = MetaClassDescriptionOf<T>::Get();
    try {
        a.Clear();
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

template <class T> struct MetaClassDescriptionOf<DCArray<T>> {
    static MetaClassDescription* Get() {
        static MetaClassDescription d;
        static MetaMemberDescription members[3];
        static std::string name;
        if (!d.IsInitialized()) {
            name = "class DCArray<" + meta_container::ArgumentName(MetaClassDescriptionOf<T>::Get()) + ">";
            meta_container::Build(d, members,
                                  {name.c_str(), uint32_t(sizeof(DCArray<T>)),
                                   &MetaClassObjectFunctions<DCArray<T>>::kTable, true, true,
                                   uint32_t(sizeof(ContainerInterface))});
            AddStaticMetaOperation(&d, eMetaOp_Serialize, meta_container::SerializeArray<DCArray<T>>);
            AddStaticMetaOperation(&d, eMetaOp_CheckState,
                                   meta_container::CheckStateSequence<DCArray<T>, true>);
            AddStaticMetaOperation(&d, eMetaOp_Equivalence, meta_container::EquivalenceArray<DCArray<T>>);
            AddStaticMetaOperation(&d, eMetaOp_FromString, meta_container::FromStringArray<DCArray<T>>);
            AddStaticMetaOperation(&d, eMetaOp_ToString, meta_container::ToStringNothing);
            MetaTypeSeam<DCArray<T>>::spGetDescription = &Get;
        }
        return &d;
    }
};

template <class T> struct MetaClassDescriptionOf<DArray<T>> {
    static MetaClassDescription* Get() {
        static MetaClassDescription d;
        static MetaMemberDescription members[2];
        static std::string name;
        if (!d.IsInitialized()) {
            name = "class DArray<" + meta_container::ArgumentName(MetaClassDescriptionOf<T>::Get()) + ">";
            meta_container::Build(d, members,
                                  {name.c_str(), uint32_t(sizeof(DArray<T>)),
                                   &MetaClassObjectFunctions<DArray<T>>::kTable, false, true, 0});
            AddStaticMetaOperation(&d, eMetaOp_Serialize, meta_container::SerializeArray<DArray<T>>);
            AddStaticMetaOperation(&d, eMetaOp_CheckState,
                                   meta_container::CheckStateSequence<DArray<T>, false>);
            MetaTypeSeam<DArray<T>>::spGetDescription = &Get;
        }
        return &d;
    }
};

template <class T> struct MetaClassDescriptionOf<List<T>> {
    static MetaClassDescription* Get() {
        static MetaClassDescription d;
        static MetaMemberDescription members[1];
        static std::string name;
        if (!d.IsInitialized()) {
            name = "class List<" + meta_container::ArgumentName(MetaClassDescriptionOf<T>::Get()) + ">";
            meta_container::Build(d, members,
                                  {name.c_str(), uint32_t(sizeof(List<T>)),
                                   &MetaClassObjectFunctions<List<T>>::kTable, true, false, 0});
            AddStaticMetaOperation(&d, eMetaOp_Serialize, meta_container::SerializeSequence<List<T>>);
            AddStaticMetaOperation(&d, eMetaOp_CheckState,
                                   meta_container::CheckStateSequence<List<T>, false>);
            MetaTypeSeam<List<T>>::spGetDescription = &Get;
        }
        return &d;
    }
};

template <class T> struct MetaClassDescriptionOf<Deque<T>> {
    static MetaClassDescription* Get() {
        static MetaClassDescription d;
        static MetaMemberDescription members[1];
        static std::string name;
        if (!d.IsInitialized()) {
            name = "class Deque<" + meta_container::ArgumentName(MetaClassDescriptionOf<T>::Get()) + ">";
            meta_container::Build(d, members,
                                  {name.c_str(), uint32_t(sizeof(Deque<T>)),
                                   &MetaClassObjectFunctions<Deque<T>>::kTable, true, false, 0});
            AddStaticMetaOperation(&d, eMetaOp_Serialize, meta_container::SerializeSequence<Deque<T>>);
            AddStaticMetaOperation(&d, eMetaOp_CheckState,
                                   meta_container::CheckStateSequence<Deque<T>, false>);
            MetaTypeSeam<Deque<T>>::spGetDescription = &Get;
        }
        return &d;
    }
};

template <class T, class L> struct MetaClassDescriptionOf<Set<T, L>> {
    static MetaClassDescription* Get() {
        static MetaClassDescription d;
        static MetaMemberDescription members[1];
        static std::string name;
        if (!d.IsInitialized()) {
            const std::string t = meta_container::ArgumentName(MetaClassDescriptionOf<T>::Get());
            name = "class Set<" + t + ",struct std::less<" + t + "> >";
            meta_container::Build(d, members,
                                  {name.c_str(), uint32_t(sizeof(Set<T, L>)),
                                   &MetaClassObjectFunctions<Set<T, L>>::kTable, true, false, 0});
            AddStaticMetaOperation(&d, eMetaOp_Serialize, meta_container::SerializeSequence<Set<T, L>>);
            AddStaticMetaOperation(&d, eMetaOp_CheckState,
                                   meta_container::CheckStateSequence<Set<T, L>, false>);
            MetaTypeSeam<Set<T, L>>::spGetDescription = &Get;
        }
        return &d;
    }
};

template <class K, class V, class L> struct MetaClassDescriptionOf<Map<K, V, L>> {
    static MetaClassDescription* Get() {
        static MetaClassDescription d;
        static MetaMemberDescription members[1];
        static std::string name;
        if (!d.IsInitialized()) {
            const std::string k = meta_container::ArgumentName(MetaClassDescriptionOf<K>::Get());
            const std::string v = meta_container::ArgumentName(MetaClassDescriptionOf<V>::Get());
            name = "class Map<" + k + "," + v + ",struct std::less<" + k + "> >";
            meta_container::Build(d, members,
                                  {name.c_str(), uint32_t(sizeof(Map<K, V, L>)),
                                   &MetaClassObjectFunctions<Map<K, V, L>>::kTable, true, false, 0});
            AddStaticMetaOperation(&d, eMetaOp_Serialize, meta_container::SerializeMap<Map<K, V, L>>);
            AddStaticMetaOperation(&d, eMetaOp_CheckState, meta_container::CheckStateMap<Map<K, V, L>>);
            AddStaticMetaOperation(&d, eMetaOp_Equivalence, meta_container::EquivalenceMap<Map<K, V, L>>);
            MetaTypeSeam<Map<K, V, L>>::spGetDescription = &Get;
        }
        return &d;
    }
};
