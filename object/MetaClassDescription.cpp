// The type registry: initialisation, move-to-front lookups by symbol and extension, operations, members.
#include "object/MetaClassDescription.h"

#include "foundation/String.h"

#include <cstring>

namespace {
// The list runs through mpNext, and its order is not stable: successful lookups by symbol or
// extension move the found type to the front. Code that walks from the head must not run such a
// lookup in mid-walk, or it may skip or repeat types.
MetaClassDescription* gRegistryHead = nullptr;
void (*gReleaseVersionInfo)(SerializedVersionInfo*) = nullptr;
void (*gReleaseSerializePlans)() = nullptr;

// The symbol of an older name of the phoneme map type, which stored data may still carry.
constexpr uint64_t kPhonemeMapAlias = (uint64_t(0x864794AAu) << 32) | 0x58A0278Bu;
// Hashed as written, without NormalizeTypeName, so it has to be spelled in normalised form already
// to match the mHash that Initialize computes.
constexpr const char* kPhonemeMapName = "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>";

// Sound files of every kind resolve to one type; matched as written, lower case only.
constexpr const char* kSoundExtensions[] = {"wav", "vox", "aud", "mp3", "ogg",
                                            "aif", "wma", "wmv", "mid", "mod"};

// Needs the node before the hit because the list is singly linked; a null prev means the hit is
// the head already. With A, B, C and a hit on C, B is linked to the end and the order becomes C,
// A, B.
void MoveToFront(MetaClassDescription* prev, MetaClassDescription* hit) {
    if (!prev)
        return;
    prev->mpNext = hit->mpNext;
    hit->mpNext = gRegistryHead;
    gRegistryHead = hit;
}

// Folds only ASCII letters, whatever the locale. Texts of different length differ at the shorter
// one's zero byte, so neither is read past its end.
bool EqualsNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        const unsigned char la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
        const unsigned char lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
        if (la != lb)
            return false;
        if (!ca)
            return true;
    }
}
} // namespace

void MetaClassDescription::Initialize(const char* typeName) {
    // Linking twice would make the registry a cycle.
    if (mFlags & eMetaFlag_Initialized)
        return;
    // The pointer is kept, not copied: the text must stay valid as long as the type is registered,
    // since GetTypeName normalises it afresh on each call.
    mpTypeInfoName = typeName;
    mHash = Symbol(NormalizeTypeName(typeName));
    // Or-ed in rather than assigned, so that the heap bit from CreateOnHeap survives for
    // ShutdownAll.
    mFlags |= eMetaFlag_Initialized;
    mpNext = gRegistryHead;
    gRegistryHead = this;
}

String MetaClassDescription::GetTypeName() const {
    return NormalizeTypeName(mpTypeInfoName);
}

namespace {
// One bit per id in a 64-bit mask. The range check also keeps the shifts defined: a negative id or
// one from 64 up must not be shifted by.
constexpr int32_t kAbsentOperationBits = 64;
inline bool TracksAbsence(int32_t id) {
    return id >= 0 && id < kAbsentOperationBits;
}
} // namespace

// The first operation registered for an id wins; a later one with the same id is ignored. The node
// itself is linked in, not copied, so it must outlive its use here.
void MetaClassDescription::AddOperation(MetaOperation* op) {
    if (!op)
        return;
    for (const MetaOperation* o = mpFirstOperation; o; o = o->mpNext)
        if (o->id == op->id)
            return;
    op->mpNext = mpFirstOperation;
    mpFirstOperation = op;
    // An earlier GetOperation may have noted this id as absent. Were the bit left set, the new
    // operation would be linked but never found.
    if (TracksAbsence(op->id))
        mAbsentOperations &= ~(uint64_t(1) << op->id);
}

// Looks like a query but writes: a hit moves to the front of the list, and a miss is remembered,
// so asking again for a missing id from 0 to 63 costs one bit test. Other ids walk the whole list
// each time.
MetaOperationFn MetaClassDescription::GetOperation(int32_t id) {
    if (TracksAbsence(id) && (mAbsentOperations >> id & 1u))
        return nullptr;
    MetaOperation* prev = nullptr;
    for (MetaOperation* o = mpFirstOperation; o; prev = o, o = o->mpNext) {
        if (o->id != id)
            continue;
        if (prev) {
            prev->mpNext = o->mpNext;
            o->mpNext = mpFirstOperation;
            mpFirstOperation = o;
        }
        return o->mpOpFn;
    }
    if (TracksAbsence(id))
        mAbsentOperations |= uint64_t(1) << id;
    return nullptr;
}

// Visits every member even after one fails, and returns false if any answered eMetaOp_Fail. A
// member with neither an operation nor a fallback does not count as failed, and a type without
// members gives true. The fallback may receive a null type.
bool MetaClassDescription::PerformOperationOnMembers(void* obj, MetaClassDescription* desc,
                                                     MetaMemberDescription*, int32_t id,
                                                     MetaOperationFn fallback, void* userData) {
    if (!desc)
        return false;
    bool allDone = true;
    for (MetaMemberDescription* m = desc->mpFirstMember; m; m = m->mpNextMember) {
        MetaClassDescription* type = m->GetMemberType();
        void* memberObj = static_cast<char*>(obj) + m->mOffset;
        MetaOperationFn fn = type ? type->GetOperation(id) : nullptr;
        if (!fn)
            fn = fallback;
        const int result = fn ? fn(memberObj, type, m, userData) : eMetaOp_Invalid;
        if (result == eMetaOp_Fail)
            allDone = false;
    }
    return allDone;
}

// Searches depth first through the base-class members, adding offsets on the way: a base at 16
// whose own base lies at 8 gives obj + 24. The first match in member order wins. Null means not
// found, so obj itself must not be null.
void* MetaClassDescription::FindBaseSubobject(void* obj, const MetaClassDescription* wanted) {
    if (this == wanted)
        return obj;
    for (MetaMemberDescription* m = mpFirstMember; m; m = m->mpNextMember) {
        if (!(m->mFlags & eMemberFlag_BaseClass))
            continue;
        MetaClassDescription* base = m->GetMemberType();
        if (!base)
            continue;
        if (void* hit = base->FindBaseSubobject(static_cast<char*>(obj) + m->mOffset, wanted))
            return hit;
    }
    return nullptr;
}

// The same walk without an object; a type counts as derived from itself.
bool MetaClassDescription::IsDerivedFrom(const MetaClassDescription* desc) {
    if (!desc)
        return false;
    if (this == desc)
        return true;
    for (MetaMemberDescription* m = mpFirstMember; m; m = m->mpNextMember) {
        if (!(m->mFlags & eMemberFlag_BaseClass))
            continue;
        MetaClassDescription* base = m->GetMemberType();
        if (base && base->IsDerivedFrom(desc))
            return true;
    }
    return false;
}

// Looks only at this type's own member list. Members of a base are not searched; the base appears
// here as one member.
MetaMemberDescription* MetaClassDescription::GetMemberDescription(const String& name) const {
    for (MetaMemberDescription* m = mpFirstMember; m; m = m->mpNextMember)
        if (m->mpName && name.View() == m->mpName)
            return m;
    return nullptr;
}

MetaMemberDescription* MetaClassDescription::GetMemberDescription(const char* name) const {
    return GetMemberDescription(String(name));
}

void* MetaClassDescription::New() const {
    return (mpVTable && mpVTable->New) ? mpVTable->New() : nullptr;
}

void MetaClassDescription::Delete(void* obj) const {
    if (obj && mpVTable && mpVTable->Delete)
        mpVTable->Delete(obj);
}

// Without a constructor entry the storage is left untouched, and the caller is not told.
void MetaClassDescription::Construct(void* storage) const {
    if (mpVTable && mpVTable->Construct)
        mpVTable->Construct(storage);
}

void MetaClassDescription::CopyConstruct(void* storage, const void* source) const {
    if (mpVTable && mpVTable->CopyConstruct)
        mpVTable->CopyConstruct(storage, source);
}

void MetaClassDescription::Destroy(void* obj) const {
    if (obj && mpVTable && mpVTable->Destroy)
        mpVTable->Destroy(obj);
}

MetaClassDescription* MetaClassDescription::CastToConcrete(void** pObj,
                                                           MetaClassDescription** outDesc) const {
    if (mpVTable && mpVTable->CastToConcrete)
        return mpVTable->CastToConcrete(pObj, outDesc);
    return nullptr;
}

MetaClassDescription* MetaClassDescription::FindBySymbol(uint64_t value) {
    MetaClassDescription* prev = nullptr;
    for (MetaClassDescription* d = gRegistryHead; d; prev = d, d = d->mpNext) {
        if (d->mHash.GetCRC() == value) {
            MoveToFront(prev, d);
            return d;
        }
    }
    // Tried only after the walk has failed, so a type registered under the old symbol itself would
    // win. The second call carries the current name's symbol and gives null if that type is not
    // registered.
    if (value == kPhonemeMapAlias)
        return FindBySymbol(Symbol(kPhonemeMapName).GetCRC());
    return nullptr;
}

MetaClassDescription* MetaClassDescription::FindByName(const char* typeName) {
    if (!typeName || !*typeName)
        return nullptr;
    return FindBySymbol(Symbol(NormalizeTypeName(typeName)).GetCRC());
}

// A type's registered extension, in any letter case, comes before the sound list. If two types
// share an extension, the one nearer the front wins, which depends on earlier lookups.
MetaClassDescription* MetaClassDescription::FindByExtension(const char* extension) {
    if (!extension || !*extension)
        return nullptr;
    MetaClassDescription* prev = nullptr;
    for (MetaClassDescription* d = gRegistryHead; d; prev = d, d = d->mpNext) {
        if (d->mpExt && EqualsNoCase(d->mpExt, extension)) {
            MoveToFront(prev, d);
            return d;
        }
    }
    for (const char* sound : kSoundExtensions)
        if (std::strcmp(sound, extension) == 0)
            return FindBySymbol(Symbol("SoundData").GetCRC());
    return nullptr;
}

MetaClassDescription* MetaClassDescription::FindByExtension(const String& extension) {
    // An embedded zero would end the text early; such a name has no extension of ours.
    if (extension.View().find('\0') != std::string_view::npos)
        return nullptr;
    return FindByExtension(extension.c_str());
}

MetaClassDescription* MetaClassDescription::GetRegistryHead() {
    return gRegistryHead;
}

// The result is not in the registry and has no hash until Initialize runs. ShutdownAll frees a
// heap record's mpTypeInfoName with delete[], so Initialize must be given this record's own copy
// of the name.
MetaClassDescription* MetaClassDescription::CreateOnHeap(const char* typeName) {
    auto* d = new MetaClassDescription;
    const size_t n = typeName ? std::strlen(typeName) : 0;
    char* name = new char[n + 1];
    if (n)
        std::memcpy(name, typeName, n);
    name[n] = '\0';
    d->mpTypeInfoName = name;
    d->mFlags = eMetaFlag_HeapAllocated;
    return d;
}

void MetaClassDescription::SetShutdownHooks(void (*releaseVersionInfo)(SerializedVersionInfo*),
                                            void (*releaseSerializePlans)()) {
    gReleaseVersionInfo = releaseVersionInfo;
    gReleaseSerializePlans = releaseSerializePlans;
}

namespace {
// A record made at run time goes with its copied name; a static one is reset for a fresh registration.
template <class Record> void FreeOrReset(Record* record, bool onHeap, const char* name) {
    if (onHeap) {
        delete[] name;
        delete record;
    } else {
        *record = Record{};
    }
}

void ReleaseValues(MetaMemberDescription* m) {
    // The next pointer is read first, because freeing or resetting the entry loses it.
    for (MetaEnumDescription* e = m->mpEnumDescriptions; e;) {
        MetaEnumDescription* next = e->mpNext;
        FreeOrReset(e, e->mFlags & eMemberFlag_HeapAllocated, e->mpEnumName);
        e = next;
    }
    for (MetaFlagDescription* f = m->mpFlagDescriptions; f;) {
        MetaFlagDescription* next = f->mpNext;
        *f = MetaFlagDescription{};
        f = next;
    }
}
} // namespace

void MetaClassDescription::ShutdownAll() {
    for (MetaClassDescription* d = gRegistryHead; d;) {
        MetaClassDescription* nextDesc = d->mpNext;
        // Runs while this type and its members are intact, but types earlier in the list are
        // already freed or reset and the head still points at them: the hook must not search the
        // registry.
        if (d->mpCompiledVersionInfo && gReleaseVersionInfo)
            gReleaseVersionInfo(d->mpCompiledVersionInfo);
        d->mpCompiledVersionInfo = nullptr;
        for (MetaMemberDescription* m = d->mpFirstMember; m;) {
            MetaMemberDescription* nextMember = m->mpNextMember;
            ReleaseValues(m);
            FreeOrReset(m, m->mFlags & eMemberFlag_HeapAllocated, m->mpName);
            m = nextMember;
        }
        // Comes after the members, which are reached through d. Resetting a static type also
        // clears its initialised bit, so Initialize can link it again.
        FreeOrReset(d, d->mFlags & eMetaFlag_HeapAllocated, d->mpTypeInfoName);
        d = nextDesc;
    }
    gRegistryHead = nullptr;
    // Called last, when the registry is already empty and lookups find nothing.
    if (gReleaseSerializePlans)
        gReleaseSerializePlans();
}
