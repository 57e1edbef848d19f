// Effect binaries: reading and writing the payload list, the variant lookup that makes effects on
// demand, and device loss.
#include "render/effects/C3EffectBinary.h"

#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Map.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3Effect.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/C3EffectManager.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/EffectTypeTable.h"

struct C3EffectBinary::VariantMap {
    Map<uint32_t, C3Effect*> mEffects;
};

namespace {

// The least a stored payload takes: its block length.
constexpr uint64_t kMinPayloadBytes = 4;
// Payload copies take the alignment a new payload gets from the global heap.
constexpr uint32_t kPayloadAlignment = 16;

} // namespace

C3EffectBinary::C3EffectBinary() : mpVariants(new VariantMap) {}

C3EffectBinary::C3EffectBinary(const C3EffectBinary& other)
    : C3RenderResource(), mStateCrc(other.mStateCrc), mVersion(other.mVersion),
      mEffectType(other.mEffectType), mEffectFeatures(other.mEffectFeatures),
      mEffectTechnique(other.mEffectTechnique), mpVariants(new VariantMap) {
    // Payloads are duplicated, so that each binary deletes only its own; the copy makes its effects again
    // when asked for them.
    for (C3EffectBinaryData* p = other.mPayloads.GetHead(); p;
         p = LinkedList<C3EffectBinaryData>::GetNext(p)) {
        MetaClassDescription* const desc = p->GetMetaClassDescription();
        void* const copy = GlobalHeap::Alloc(desc->mClassSize, kPayloadAlignment);
        if (!copy)
            continue;
        desc->CopyConstruct(copy, p->GetSerializeObject());
        if (void* base = desc->FindBaseSubobject(copy, GetMetaClassDescription<C3EffectBinaryData>()))
            mPayloads.PushTail(static_cast<C3EffectBinaryData*>(base));
    }
}

C3EffectBinary::~C3EffectBinary() {
    DeleteEffects();
    DeletePayloads();
    delete mpVariants;
}

void C3EffectBinary::DeleteEffects() {
    mpVariants->mEffects.clear();
    while (C3Effect* effect = mEffects.GetHead()) {
        mEffects.Remove(effect);
        delete effect;
    }
    mGraphicsMemory = 0;
    SetSize(0);
}

void C3EffectBinary::DeletePayloads() {
    while (C3EffectBinaryData* payload = mPayloads.GetHead()) {
        mPayloads.Remove(payload);
        delete payload;
    }
}

void C3EffectBinary::AddPayload(C3EffectBinaryData* payload) {
    if (payload)
        mPayloads.PushTail(payload);
}

int32_t C3EffectBinary::GetEffectCount() const {
    return mEffects.GetCount();
}

void C3EffectBinary::SetHandleObjectInfo(HandleObjectInfo* info) {
    // The record owns the binary, not the other way round: holding a count on it would keep the record
    // alive for as long as the object it frees.
    mpObjectInfo = info;
}

C3Effect* C3EffectBinary::CreateFromPayload(const C3EffectBinaryData& payload, uint32_t variant) {
    C3Effect* const effect = payload.CreateEffect(*this);
    if (!effect)
        return nullptr;
    mEffects.PushHead(effect);
    mpVariants->mEffects[variant] = effect;
    const uint32_t bytes = payload.GetProgramByteTotal();
    mGraphicsMemory += bytes;
    AddSize(bytes);
    return effect;
}

C3Effect* C3EffectBinary::GetEffect(uint32_t variant) {
    Map<uint32_t, C3Effect*>& map = mpVariants->mEffects;
    if (auto hit = map.find(variant); hit != map.end())
        return hit->second;
    uint32_t features = mEffectFeatures;
    uint32_t normalised = variant;
    NormalizeEffectFlags(mEffectType, mEffectTechnique, features, normalised);
    if (auto hit = map.find(normalised); hit != map.end())
        return map[variant] = hit->second;
    if (C3EffectManagerImpl* manager = C3EffectManagerImpl::Get()) {
        if (C3Effect* direct = manager->CreateEffect(mEffectType, mEffectTechnique, features, normalised)) {
            mEffects.PushHead(direct);
            return map[variant] = direct;
        }
    }
    for (C3EffectBinaryData* p = mPayloads.GetHead(); p; p = LinkedList<C3EffectBinaryData>::GetNext(p))
        if (p->mVariance == normalised && p->mPlatform == kPlatform)
            return CreateFromPayload(*p, variant);
    return nullptr;
}

void C3EffectBinary::ReleaseDeviceObjects() {
    if (!mpObjectInfo)
        return;
    DeleteEffects();
    if (mPayloads.IsEmpty())
        mpObjectInfo->Reload(String());
}

bool C3EffectBinary::ReadPayload(MetaStream& s) {
    s.BeginBlock();
    Symbol symbol;
    s.SerializeSymbol(symbol);
    if (s.HasError())
        return false;
    MetaClassDescription* const base = GetMetaClassDescription<C3EffectBinaryData>();
    MetaClassDescription* const desc = MetaClassDescription::FindBySymbol(symbol.GetCRC());
    // A class that is no payload is as unknown here as a class nobody describes: its object must never
    // be taken for a payload.
    void* const object = desc && desc != base && desc->IsDerivedFrom(base) ? desc->New() : nullptr;
    if (!object) {
        ConsoleLine(eConsoleError, "Render")
            << "Effect binary " << s.GetFileName() << ": a payload of an unknown class is skipped\n";
        s.SkipToBlockEnd();
        s.EndBlock();
        return !s.HasError();
    }
    C3EffectBinaryData* const payload =
        static_cast<C3EffectBinaryData*>(desc->FindBaseSubobject(object, base));
    const bool read = PerformMetaSerialize(s, object, desc);
    s.EndBlock();
    if (!read || s.HasError()) {
        delete payload;
        s.SetError();
        return false;
    }
    // Only this platform's payloads are ever made into effects: the registers and samplers of another
    // platform's payload follow that platform's limits, and it is kept as stored.
    const C3EffectBinaryDataCg* const cg =
        payload->mPlatform == kPlatform ? dynamic_cast<const C3EffectBinaryDataCg*>(payload) : nullptr;
    if (const char* fault = cg ? FindEffectPayloadFault(*cg, payload->mPlatform) : nullptr) {
        ConsoleLine(eConsoleError, "Render")
            << "Effect binary " << s.GetFileName() << ": the payload of variant " << payload->mVariance
            << " is refused: " << fault << "\n";
        delete payload;
        s.SetError();
        return false;
    }
    // Effects need the device; without one (tools, a device still to come) they are made on demand.
    if (payload->mPlatform == kPlatform && RenderDevice::GetDevice())
        CreateFromPayload(*payload, payload->mVariance);
    mPayloads.PushTail(payload);
    return true;
}

bool C3EffectBinary::SerializePayloads(MetaStream& s) {
    if (s.IsWrite()) {
        uint32_t count = uint32_t(mPayloads.GetCount());
        s.Serialize(count);
        for (C3EffectBinaryData* p = mPayloads.GetHead(); p; p = LinkedList<C3EffectBinaryData>::GetNext(p)) {
            MetaClassDescription* const desc = p->GetMetaClassDescription();
            s.BeginBlock();
            Symbol symbol = desc->GetTypeSymbol();
            s.SerializeSymbol(symbol);
            PerformMetaSerialize(s, p->GetSerializeObject(), desc);
            s.EndBlock();
        }
        return !s.HasError();
    }
    uint32_t count = 0;
    s.Serialize(count);
    if (s.HasError() || count > kMaxPayloads || count * kMinPayloadBytes > s.GetRemaining()) {
        ConsoleLine(eConsoleError, "Render") << "Effect binary " << s.GetFileName() << ": " << count
                                             << " payloads cannot be held by the file\n";
        s.SetError();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadPayload(s))
            return false;
    return true;
}

bool C3EffectBinary::Serialize(C3EffectBinary& b, MetaStream& s) {
    if (s.IsRead()) {
        ConsoleLine(eConsoleInfo, "") << "Reading effect binary " << s.GetFileName() << "\n";
        b.DeleteEffects();
        b.DeletePayloads();
    } else {
        b.mStateCrc = EffectTypeTable::GetStateHash();
    }
    MetaClassDescription* const desc = GetMetaClassDescription<C3EffectBinary>();
    if (DefaultMetaOperation_Serialize(&b, desc, nullptr, &s) != eMetaOp_Succeed || s.HasError()) {
        s.SetError();
        return false;
    }
    if (s.IsRead()) {
        if (!EffectTypeTable::Get(b.mEffectType)) {
            ConsoleLine(eConsoleError, "Render") << "Effect binary " << s.GetFileName() << ": effect type "
                                                 << b.mEffectType << " is not in the effect type table\n";
            s.SetError();
            return false;
        }
        // Kept as stored: a binary built for other tables maps its registers by those tables, which the
        // reader cannot tell apart. Said aloud, as the draws may look wrong.
        if (b.mStateCrc != EffectTypeTable::GetStateHash() || b.mVersion != kVersion)
            ConsoleLine(eConsoleNotice, "Render")
                << "Effect binary " << s.GetFileName() << " was built for other effect tables (state hash "
                << b.mStateCrc << ", version " << b.mVersion << ")\n";
    }
    if (!b.SerializePayloads(s)) {
        if (s.IsRead()) {
            b.DeleteEffects();
            b.DeletePayloads();
        }
        return false;
    }
    return true;
}
