// Type descriptions: one record per described type, linked into the global registry.
#pragma once
#include <cstdint>

#include "foundation/Symbol.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaOperation.h"

class String;
struct SerializedVersionInfo;
struct MetaSerializeAccel;

// Description flag bits. Bits without a consumer in this layer are carried unchanged.
enum MetaFlag : uint32_t {
    eMetaFlag_NotSerialized = 0x1,   // default serialiser and version operation answer 2
    eMetaFlag_NoBlock = 0x2,         // members of this type carry no sized block
    eMetaFlag_PlainValue = 0x4,      // intrinsic values, String, every Handle<T>
    eMetaFlag_EnumWrapper = 0x8,     // with 0x8000 on enumeration wrappers
    eMetaFlag_EnumBase = 0x20,       // with 0x1 on EnumBase
    eMetaFlag_Container = 0x100,     // DCArray, List, Map, Set...
    eMetaFlag_ScriptEnum = 0x200,    // with 0x400, 0x8000, 0x8, 0x4 on script enumerations
    eMetaFlag_HeapAllocated = 0x400, // description and name made at run time
    eMetaFlag_RuleKind = 0x800,
    eMetaFlag_SkipStateCheck = 0x2000, // skipped by the state check (operation 15)
    eMetaFlag_EnumKind = 0x8000,
    eMetaFlag_Handle = 0x20000,          // Handle<T>
    eMetaFlag_RenderResource = 0x200000, // texture, mesh, font, precompiled effects
    eMetaFlag_SymbolKind = 0x400000,     // Symbol (and ToolProps)
    eMetaFlag_Initialized = 0x20000000,  // Initialize has run
};

// The six object functions of a type; any may be null.
struct MetaObjectFunctionTable {
    void* (*New)() = nullptr;
    void (*Delete)(void* obj) = nullptr;
    void (*Construct)(void* storage) = nullptr;
    void (*CopyConstruct)(void* storage, const void* source) = nullptr;
    void (*Destroy)(void* obj) = nullptr;
    // Polymorphic types only: moves *pObj to the most-derived object and answers its description.
    MetaClassDescription* (*CastToConcrete)(void** pObj, MetaClassDescription** outDesc) = nullptr;
};

// Used from the main thread only: lookups reorder the registry and the operation lists.
class MetaClassDescription {
public:
    constexpr MetaClassDescription() noexcept = default;

    const char* mpExt = nullptr;          // file extension of resource types, compared without case
    const char* mpTypeInfoName = nullptr; // the registered type name, normalised on demand
    Symbol mHash;                         // Symbol of the normalised name
    uint32_t mFlags = 0;
    uint32_t mClassSize = 0;
    SerializedVersionInfo* mpCompiledVersionInfo = nullptr;
    MetaMemberDescription* mpFirstMember = nullptr;
    MetaOperation* mpFirstOperation = nullptr;
    MetaClassDescription* mpNext = nullptr;
    const MetaObjectFunctionTable* mpVTable = nullptr;
    MetaSerializeAccel* mpSerializeAccel = nullptr;
    // Operation ids below 64 that a lookup found missing from the list (bit id), so that asking again for
    // an operation the type lacks (a lock or unlock on every handle lock, say) does not walk the whole
    // list again; adding an operation clears its bit.
    uint64_t mAbsentOperations = 0;

    // Stores the type name (kept by pointer: it must outlive the description), computes the type
    // symbol, marks the description initialised and links it at the head of the registry.
    // A second call changes nothing.
    void Initialize(const char* typeName);
    bool IsInitialized() const { return (mFlags & eMetaFlag_Initialized) != 0; }

    String GetTypeName() const;
    Symbol GetTypeSymbol() const { return mHash; }
    bool MatchesSymbol(uint64_t value) const { return mHash.GetCRC() == value; }

    // The first registration of an id wins; adding the same record again is harmless.
    void AddOperation(MetaOperation* op);
    // The callback for `id` or null; a hit moves its record to the head of the list.
    MetaOperationFn GetOperation(int32_t id);

    // Runs operation `id` on every member (object + offset) with the member's type and record;
    // a member type without it gets `fallback`, or counts as 2 when that is null. True when
    // every call answered non-zero.
    static bool PerformOperationOnMembers(void* obj, MetaClassDescription* desc,
                                          MetaMemberDescription* member, int32_t id, MetaOperationFn fallback,
                                          void* userData);

    void* FindBaseSubobject(void* obj, const MetaClassDescription* wanted);
    bool IsDerivedFrom(const MetaClassDescription* desc);
    MetaMemberDescription* GetMemberDescription(const String& name) const;
    MetaMemberDescription* GetMemberDescription(const char* name) const;

    // The object functions; New answers null without a table or slot, the others do nothing then.
    void* New() const;
    void Delete(void* obj) const;
    void Construct(void* storage) const;
    void CopyConstruct(void* storage, const void* source) const;
    void Destroy(void* obj) const;
    MetaClassDescription* CastToConcrete(void** pObj, MetaClassDescription** outDesc) const;

    // The layout summary is computed by the serialised-version unit, which defines GetVersionInfo.
    SerializedVersionInfo* GetVersionInfo();
    void SetVersionInfo(SerializedVersionInfo* info) { mpCompiledVersionInfo = info; }

    // Registry lookups; null when absent. A hit moves the description to the head.
    static MetaClassDescription* FindBySymbol(uint64_t value);
    static MetaClassDescription* FindBySymbolRef(const Symbol& symbol) {
        return FindBySymbol(symbol.GetCRC());
    }
    // By type name, spelled either way ("class Handle<class Animation>" or "Handle<Animation>");
    // names compare as symbols, so without regard to ASCII case.
    static MetaClassDescription* FindByName(const char* typeName);
    static MetaClassDescription* FindByExtension(const char* extension);
    static MetaClassDescription* FindByExtension(const String& extension);
    static MetaClassDescription* GetRegistryHead();

    // A type named in older stored data: the name as written, then normalised, then with old renderer
    // names replaced. Null when none is registered; outSymbol (when given) holds the last form tried.
    static MetaClassDescription* FindByStoredName(const String& name, uint64_t* outSymbol = nullptr);
    // A copy of a type name with the first occurrence of each old renderer type name replaced.
    static String TranslateLegacyTypeName(const String& name);
    // The normalised form of a type name: "class ", "struct ", "std::" and then spaces removed.
    static String NormalizeTypeName(const char* name);

    // A description made at run time (script enumerations): zeroed, flagged 0x400, name copied.
    static MetaClassDescription* CreateOnHeap(const char* typeName);

    // Releases every description once at shutdown: cached version records, run-time records and
    // names are freed, static records cleared to zero, the registry emptied.
    static void ShutdownAll();
    // Hooks of the units that own the version records and the serialise plans.
    static void SetShutdownHooks(void (*releaseVersionInfo)(SerializedVersionInfo*),
                                 void (*releaseSerializePlans)());
};
