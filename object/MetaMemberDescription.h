// Member records of a type description, and the value names of enumeration and flag-word members.
#pragma once
#include <cstdint>
#include <string_view>

class MetaClassDescription;
class String;

// Member flag bits.
enum MetaMemberFlag : uint32_t {
    eMemberFlag_NotSerialized = 0x1, // left out of serialise plans and layout checksums
    eMemberFlag_NoBlock = 0x2,       // serialised without a sized block around it
    eMemberFlag_BaseClass = 0x10,    // the base-class sub-object at the offset
    // Carried by a few members of resources (a texture's version, tool data and toon regions, a mesh's
    // tool data); serialised like a member without flags, and nothing reads it.
    eMemberFlag_Tagged = 0x20,
    eMemberFlag_Enum = 0x40,               // values list holds MetaEnumDescription records
    eMemberFlag_ScriptEnumValues = 0x80,   // values of a script enumeration (released like 0x40)
    eMemberFlag_HeapAllocated = 0x400,     // the record was made on the heap
    eMemberFlag_SkipStateCheck = 0x2000,   // skipped by the state check (operation 15)
    eMemberFlag_FlagWord = 0x40000,        // values list holds MetaFlagDescription records
    eMemberFlag_TypeResolved = 0x10000000, // the type getter has run and its answer is cached
};

// One named value of an enumeration member; builders link each new record at the head.
struct MetaEnumDescription {
    const char* mpEnumName = nullptr;
    uint32_t mFlags = 0; // 0x400: made on the heap with its name
    int32_t mEnumIntValue = 0;
    MetaEnumDescription* mpNext = nullptr;
};

// One named bit mask of a flag-word member; linked like the enumeration values.
struct MetaFlagDescription {
    const char* mpFlagName = nullptr;
    uint32_t mFlagValue = 0;
    MetaFlagDescription* mpNext = nullptr;
};

using MetaClassDescriptionGetter = MetaClassDescription* (*)();

class MetaMemberDescription {
public:
    const char* mpName = nullptr; // "mName"; a base class is "Baseclass_" + the base's name
    uint32_t mOffset = 0;         // byte offset inside the host object
    uint32_t mFlags = 0;
    MetaClassDescription* mpHostClass = nullptr;
    MetaMemberDescription* mpNextMember = nullptr;
    MetaEnumDescription* mpEnumDescriptions = nullptr; // with eMemberFlag_Enum / ScriptEnumValues
    MetaFlagDescription* mpFlagDescriptions = nullptr; // with eMemberFlag_FlagWord
    MetaClassDescriptionGetter mpGetMemberType = nullptr;
    MetaClassDescription* mpMemberDesc = nullptr; // cached answer of mpGetMemberType

    // The member's type, asking the getter once and caching the answer.
    MetaClassDescription* GetMemberType();
    // The member's type when streams carry the member; null when the member or its type is marked not
    // serialised, or the type is unknown.
    MetaClassDescription* GetSerializedType();

    // Value names: the name of `value` (null when unnamed) and the value of `name`. A name matches the
    // whole of `name`, never a prefix of it (a view may hold more than its first NUL).
    const char* FindEnumName(int32_t value) const;
    bool FindEnumValue(const char* name, int32_t* outValue) const;
    bool FindEnumValue(std::string_view name, int32_t* outValue) const;
    const char* FindFlagName(uint32_t mask) const;

    // Links a value record at the head of the member's list, as builders do.
    void AddEnumValue(MetaEnumDescription* value);
    void AddFlagValue(MetaFlagDescription* value);

    // Records made at run time (script enumerations): the name is copied; ShutdownAll frees them.
    static MetaMemberDescription* CreateOnHeap(const char* name);
    static MetaEnumDescription* CreateEnumOnHeap(const char* name, int32_t value);
};
