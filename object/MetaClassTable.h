// Type tables: the one declarative form of a type description, from which its getter fills it once.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "foundation/MetaTypeSeam.h"
#include "object/MetaClassDescription.h"
#include "object/MetaClassGetter.h"
#include "object/MetaObjectFunctions.h"

// A table describes type T; every item but the name may be left out:
//
//   template <> struct MetaTypeTable<Color> {
//       static constexpr const char* kName = "class Color";  // templates: static const char* Name()
//       static constexpr uint32_t kFlags = eMetaFlag_NoBlock | eMetaFlag_PlainValue;
//       static constexpr const char* kExtension = "clr";     // resource types only
//       static constexpr const MetaObjectFunctionTable* kFunctions = &...; // default: T's own
//       static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_ToString, ColorToString}};
//       static constexpr MetaMemberEntry kMembers[] = {MetaMember<&Color::r>("r"), ...};
//   };
//   template <> MetaClassDescription* GetMetaClassDescription<Color>() {
//       return MetaClassDescriptionFromTable<Color>();
//   }
//
// with the getter declared in the type's header (MetaClassGetter.h). The object functions are one of the
// kinds of MetaObjectFunctions.h (plain values, enumeration holders, objects only their owners make...);
// without kFunctions a type gets its own constructors and destructor. A table kept in a header (the
// container and handle templates, test types) needs no getter of its own: the family's definition uses
// it. The records the getter fills are static, one set per type; members are linked in the table's
// order, which is the serialisation order.
template <class T> struct MetaTypeTable;

// One operation of a type: the id (MetaOperation.h) and its callback.
struct MetaOperationEntry {
    int32_t mId;
    MetaOperationFn mpFn;
};

// A named value of an enumeration member, or a named mask of a flag-word member.
struct MetaValueEntry {
    const char* mpName;
    int64_t mValue; // the enumeration's int32 value or the flag's uint32 mask
};

// One member record: name, place in the host, member flags, type getter and value names.
struct MetaMemberEntry {
    const char* mpName = nullptr;
    uint32_t (*mpOffset)() = nullptr;
    uint32_t mFlags = 0;
    MetaClassDescriptionGetter mpType = nullptr;
    const MetaValueEntry* mpValues = nullptr;
    uint32_t mValueCount = 0;
    const void* mpHost = nullptr; // the class whose places the offset counts from (meta_table::kHost)

    // Member flags added: eMemberFlag_NotSerialized, eMemberFlag_NoBlock, eMemberFlag_SkipStateCheck.
    constexpr MetaMemberEntry With(uint32_t memberFlags) const {
        MetaMemberEntry s = *this;
        s.mFlags |= memberFlags;
        return s;
    }
    // An enumeration (flag 0x40) whose values have no names.
    constexpr MetaMemberEntry Enum() const { return With(eMemberFlag_Enum); }
    template <size_t N> constexpr MetaMemberEntry EnumValues(const MetaValueEntry (&values)[N]) const {
        MetaMemberEntry s = With(eMemberFlag_Enum);
        s.mpValues = values;
        s.mValueCount = uint32_t(N);
        return s;
    }
    // A flag word (flag 0x40000) and the names of its masks.
    template <size_t N> constexpr MetaMemberEntry FlagValues(const MetaValueEntry (&values)[N]) const {
        MetaMemberEntry s = With(eMemberFlag_FlagWord);
        s.mpValues = values;
        s.mValueCount = uint32_t(N);
        return s;
    }
};

namespace meta_table {

template <class P> struct MemberPointer;
template <class Host, class M> struct MemberPointer<M Host::*> {
    using HostType = Host;
    using Type = M;
};

// One address per class, naming the class a member entry's offset counts from.
template <class Host> inline constexpr char kHost = 0;

// The byte offset a data-member pointer holds: this compiler's ABI (g++, Itanium) stores exactly that
// offset in the pointer for classes without virtual bases, standard-layout or not, so no object of the
// host is needed to measure it. The offset counts from the class that declares the member.
template <auto MP> uint32_t MemberOffset() {
    static_assert(sizeof(MP) == sizeof(std::ptrdiff_t), "a data-member pointer holds a plain offset");
    const auto member = MP;
    std::ptrdiff_t offset = 0;
    std::memcpy(&offset, &member, sizeof offset);
    return uint32_t(offset);
}

// Where Base lies inside Host: the (non-virtual) base conversion is a fixed adjustment, measured on
// storage shaped for a Host without making one.
template <class Host, class Base> uint32_t BaseOffset() {
    alignas(Host) unsigned char storage[sizeof(Host)];
    Host* const host = reinterpret_cast<Host*>(storage);
    return uint32_t(reinterpret_cast<unsigned char*>(static_cast<Base*>(host)) - storage);
}

// The table's items, with their defaults when the table leaves them out.
template <class Table> constexpr size_t OperationCount() {
    if constexpr (requires { Table::kOperations; })
        return std::size(Table::kOperations);
    else
        return 0;
}
template <class Table> constexpr const MetaOperationEntry* Operations() {
    if constexpr (requires { Table::kOperations; })
        return std::data(Table::kOperations);
    else
        return nullptr;
}
template <class Table> constexpr size_t MemberCount() {
    if constexpr (requires { Table::kMembers; })
        return std::size(Table::kMembers);
    else
        return 0;
}
template <class Table> constexpr const MetaMemberEntry* Members() {
    if constexpr (requires { Table::kMembers; })
        return std::data(Table::kMembers);
    else
        return nullptr;
}
// Whether every member of T's table counts its offset from T. A member that a base declares counts from
// that base, which need not lie at T's start: the base's members are reached through its base-class
// member instead.
template <class T, class Table> constexpr bool MembersCountFrom() {
    for (size_t i = 0; i < MemberCount<Table>(); ++i)
        if (Members<Table>()[i].mpHost != &kHost<T>)
            return false;
    return true;
}

// How many value names the members of one kind (enumeration or flag word) carry together.
template <class Table> constexpr size_t ValueCount(uint32_t kind) {
    size_t n = 0;
    for (size_t i = 0; i < MemberCount<Table>(); ++i)
        if (Members<Table>()[i].mFlags & kind)
            n += Members<Table>()[i].mValueCount;
    return n;
}

// What the getter sets before the operations and members.
struct Header {
    const char* mpName;
    uint32_t mFlags;
    uint32_t mSize;
    const char* mpExtension;
    const MetaObjectFunctionTable* mpFunctions;
};

template <class T, class Table> Header HeaderOf() {
    Header h{};
    if constexpr (requires { Table::kName; })
        h.mpName = Table::kName;
    else
        h.mpName = Table::Name();
    if constexpr (requires { Table::kFlags; })
        h.mFlags = Table::kFlags;
    h.mSize = uint32_t(sizeof(T));
    if constexpr (requires { Table::kExtension; })
        h.mpExtension = Table::kExtension;
    if constexpr (requires { Table::kFunctions; })
        h.mpFunctions = Table::kFunctions;
    else
        h.mpFunctions = &MetaClassObjectFunctions<T>::kTable;
    return h;
}

// The static records one type's getter fills.
struct Records {
    MetaOperation* mpOperations;
    MetaMemberDescription* mpMembers;
    MetaEnumDescription* mpEnums;
    MetaFlagDescription* mpFlags;
};

// Fills and links a description: kind flags, registration, size, object functions, extension, then the
// operations and the members (value names linked at the head of each member's list, as builders do).
void Fill(MetaClassDescription& d, const Header& header, const MetaOperationEntry* operations,
          size_t operationCount, const MetaMemberEntry* members, size_t memberCount, const Records& records);

// Set before main for every type whose getter the program holds, so that foundation code naming the type
// (a callback's argument, a container's element) reaches the getter, which builds the description on
// first use.
template <class T>
inline const bool kSeamInstalled = (MetaTypeSeam<T>::spGetDescription = &GetMetaClassDescription<T>, true);

} // namespace meta_table

// A data member described by its own C++ type, or as `Described` when the engine gives that
// representation a type of its own (a uint32_t flag word described as ULong32).
template <auto MP, class Described = typename meta_table::MemberPointer<decltype(MP)>::Type>
constexpr MetaMemberEntry MetaMember(const char* name) {
    static_assert(sizeof(Described) == sizeof(typename meta_table::MemberPointer<decltype(MP)>::Type),
                  "a member is described as a type of its own size");
    return MetaMemberEntry{name,
                           &meta_table::MemberOffset<MP>,
                           0,
                           &GetMetaClassDescription<Described>,
                           nullptr,
                           0,
                           &meta_table::kHost<typename meta_table::MemberPointer<decltype(MP)>::HostType>};
}

// A base-class sub-object: the member "Baseclass_" + the base's name, flag 0x10.
template <class Host, class Base> constexpr MetaMemberEntry MetaBaseClass(const char* name) {
    static_assert(std::is_base_of_v<Base, Host>, "a base-class member names a base of its host");
    return MetaMemberEntry{name,
                           &meta_table::BaseOffset<Host, Base>,
                           eMemberFlag_BaseClass,
                           &GetMetaClassDescription<Base>,
                           nullptr,
                           0,
                           &meta_table::kHost<Host>};
}

template <class T> MetaClassDescription* MetaClassDescriptionFromTable() {
    using Table = MetaTypeTable<T>;
    static_assert(meta_table::MembersCountFrom<T, Table>(),
                  "every member of a type's table is declared by that type: reach a base's members "
                  "through its base-class member");
    static MetaClassDescription sDescription;
    static std::array<MetaOperation, meta_table::OperationCount<Table>()> sOperations;
    static std::array<MetaMemberDescription, meta_table::MemberCount<Table>()> sMembers;
    static std::array<MetaEnumDescription, meta_table::ValueCount<Table>(eMemberFlag_Enum)> sEnums;
    static std::array<MetaFlagDescription, meta_table::ValueCount<Table>(eMemberFlag_FlagWord)> sFlags;
    static_cast<void>(meta_table::kSeamInstalled<T>);
    if (!sDescription.IsInitialized()) {
        meta_table::Fill(sDescription, meta_table::HeaderOf<T, Table>(), meta_table::Operations<Table>(),
                         sOperations.size(), meta_table::Members<Table>(), sMembers.size(),
                         {sOperations.data(), sMembers.data(), sEnums.data(), sFlags.data()});
        MetaTypeSeam<T>::spGetDescription = &GetMetaClassDescription<T>;
    }
    return &sDescription;
}
