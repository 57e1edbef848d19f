// Serialisation through type descriptions: the default member-wise operation and the entry for callers.
#include "object/MetaSerialize.h"

#include <vector>

#include "foundation/Console.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerializePlan.h"
#include "object/MetaStream.h"
#include "object/SerializedVersionInfo.h"

namespace {

MetaLoadHeartbeatFn gLoadHeartbeat = nullptr;

std::vector<MetaSerializeAccel*>& Plans() {
    static std::vector<MetaSerializeAccel*> plans;
    return plans;
}

} // namespace

void SetMetaLoadHeartbeat(MetaLoadHeartbeatFn fn) { gLoadHeartbeat = fn; }

void ReleaseMetaSerializePlans() {
    for (MetaSerializeAccel* p : Plans())
        delete[] p;
    Plans().clear();
}

const MetaSerializeAccel* GetMetaSerializePlan(MetaClassDescription* desc) {
    if (desc->mpSerializeAccel)
        return desc->mpSerializeAccel;
    std::vector<MetaSerializeAccel> steps;
    for (MetaMemberDescription* m = desc->mpFirstMember; m; m = m->mpNextMember) {
        if (m->mFlags & eMemberFlag_NotSerialized)
            continue;
        MetaClassDescription* type = m->GetMemberType();
        if (!type || (type->mFlags & eMetaFlag_NotSerialized))
            continue;
        MetaOperationFn fn = type->GetOperation(eMetaOp_Serialize);
        steps.push_back({fn ? fn : DefaultMetaOperation_Serialize, m});
    }
    if (steps.empty())
        return nullptr;
    InstallObjectShutdownHooks();
    auto* plan = new MetaSerializeAccel[steps.size() + 1];
    for (size_t i = 0; i < steps.size(); ++i)
        plan[i] = steps[i];
    plan[steps.size()] = MetaSerializeAccel{};
    Plans().push_back(plan);
    desc->mpSerializeAccel = plan;
    return plan;
}

int DefaultMetaOperation_Serialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                   void* userData) {
    if (gLoadHeartbeat)
        gLoadHeartbeat(false);
    auto* stream = static_cast<MetaStream*>(userData);
    if (!desc || !stream)
        return eMetaOp_Fail;
    if ((desc->mFlags & eMetaFlag_NotSerialized) || (member && (member->mFlags & eMemberFlag_NotSerialized)))
        return eMetaOp_Invalid;
    const SerializedVersionInfo* info = desc->GetVersionInfo();
    if (stream->IsWrite()) {
        stream->AddVersionInfo(info->mTypeSymbol, info->mVersionCrc);
    } else if (!(stream->GetFlags() & MetaStream::eStreamFlag_LayoutsMatch)) {
        const MetaStream::ClassEntry* entry = stream->FindVersionInfo(info->mTypeSymbol);
        if (!entry) {
            stream->SetError();
            ConsoleLine(eConsoleError, "MetaStream")
                << "type " << desc->GetTypeName().View() << " missing from the class table of " << stream->GetFileName();
            return eMetaOp_Fail;
        }
        if (entry->mLayoutChecksum != info->mVersionCrc) {
            // The stream never converts between layouts.
            stream->SetError();
            ConsoleLine(eConsoleError, "MetaStream")
                << "layout of " << desc->GetTypeName().View() << " changed since " << stream->GetFileName() << " was written";
            return eMetaOp_Fail;
        }
    }
    if (stream->HasError())
        return eMetaOp_Fail;
    const MetaSerializeAccel* plan = GetMetaSerializePlan(desc);
    if (!plan)
        return eMetaOp_Succeed;
    if (!stream->EnterObject()) {
        ConsoleLine(eConsoleError, "MetaStream") << "objects nested too deeply in " << stream->GetFileName();
        return eMetaOp_Fail;
    }
    const bool blocks = stream->HasMemberBlocks();
    for (const MetaSerializeAccel* step = plan; step->mpFunctionMain && !stream->HasError(); ++step) {
        MetaMemberDescription* m = step->mpMemberDesc;
        MetaClassDescription* type = m->GetMemberType();
        const bool block = blocks && !(type->mFlags & eMetaFlag_NoBlock) && !(m->mFlags & eMemberFlag_NoBlock);
        if (block)
            stream->BeginBlock();
        step->mpFunctionMain(static_cast<char*>(obj) + m->mOffset, type, m, stream);
        if (block)
            stream->EndBlock();
    }
    stream->LeaveObject();
    // A short read or a damaged block fails the object too, never reported as done.
    return stream->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

bool PerformMetaSerialize(MetaStream& stream, void* obj, MetaClassDescription* desc) {
    if (!obj || !desc) {
        stream.SetError();
        return false;
    }
    MetaOperationFn fn = desc->GetOperation(eMetaOp_Serialize);
    if (!fn)
        fn = DefaultMetaOperation_Serialize;
    const int result = fn(obj, desc, nullptr, &stream);
    return result != eMetaOp_Fail && !stream.HasError();
}
