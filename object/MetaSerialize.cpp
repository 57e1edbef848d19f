// Serialisation through type descriptions: the default member-wise operation and the entry for callers.
#include "object/MetaSerialize.h"

#include <new>

#include "foundation/Console.h"
#include "foundation/LinearHeap.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerializePlan.h"
#include "object/MetaStream.h"
#include "object/SerializedVersionInfo.h"

namespace {

// Moves objects to and from a MetaStream by walking their type descriptions, with the same code
// for reading and writing. PerformMetaReadWhole wraps PerformMetaSerialize, which starts the root
// type's own operation or the default one. The default records or checks the type's layout,
// fetches its plan and runs one function per member, which recurses when a member's type uses the
// default as well. Plans are cached on the descriptions, and failure travels through the stream's
// error state rather than through members' return values.
MetaLoadHeartbeatFn gLoadHeartbeat = nullptr;

} // namespace

void SetMetaLoadHeartbeat(MetaLoadHeartbeatFn fn) {
    gLoadHeartbeat = fn;
}

// Plans live in the type registry's linear heap, which the registry's shutdown empties in one go.
void ReleaseMetaSerializePlans() {
    // A step is two plain pointers with nothing to destroy, so the memory can go without visiting
    // each plan.
    LinearHeap::GetTypeRegistryHeap().FreeAll();
}

const MetaSerializeAccel* GetMetaSerializePlan(MetaClassDescription* desc, bool* outOfMemory) {
    if (outOfMemory)
        *outOfMemory = false;
    if (desc->mpSerializeAccel)
        return desc->mpSerializeAccel;
    uint32_t count = 0;
    // Counting first lets the whole plan be one allocation; the second walk must skip exactly the
    // same members, or the steps would not fit.
    for (MetaMemberDescription* m = desc->mpFirstMember; m; m = m->mpNextMember)
        count += m->GetSerializedType() ? 1 : 0;
    // Nothing is cached here, so a type without serialisable members is counted again on each
    // call. outOfMemory stays false, which lets the caller tell this from a failed allocation.
    if (count == 0)
        return nullptr;
    InstallObjectShutdownHooks();
    // The extra step is the terminator: three members of which one has no serialised type need
    // room for 2 + 1 steps.
    void* storage = LinearHeap::GetTypeRegistryHeap().Alloc(
        uint32_t(sizeof(MetaSerializeAccel) * (count + 1)), alignof(MetaSerializeAccel));
    if (!storage) {
        if (outOfMemory)
            *outOfMemory = true;
        return nullptr;
    }
    auto* plan = static_cast<MetaSerializeAccel*>(storage);
    uint32_t n = 0;
    for (MetaMemberDescription* m = desc->mpFirstMember; m; m = m->mpNextMember) {
        MetaClassDescription* type = m->GetSerializedType();
        if (!type)
            continue;
        MetaOperationFn fn = type->GetOperation(eMetaOp_Serialize);
        new (&plan[n++]) MetaSerializeAccel{fn ? fn : DefaultMetaOperation_Serialize, m};
    }
    // The null function in this last step is what stops the loop in
    // DefaultMetaOperation_Serialize.
    new (&plan[n]) MetaSerializeAccel{};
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
    // This answer differs from eMetaOp_Fail and sets no stream error, so PerformMetaSerialize
    // counts a skipped type as success.
    if ((desc->mFlags & eMetaFlag_NotSerialized) || (member && (member->mFlags & eMemberFlag_NotSerialized)))
        return eMetaOp_Invalid;
    const SerializedVersionInfo* info = desc->GetVersionInfo();
    if (stream->IsWrite()) {
        // Nested types add themselves as they are reached. The table can still precede the body in
        // the file because the stream holds the body in memory until Close.
        stream->AddVersionInfo(info->mTypeSymbol, info->mVersionCrc);
    } else if (!(stream->GetFlags() & MetaStream::eStreamFlag_LayoutsMatch)) {
        const MetaStream::ClassEntry* entry = stream->FindVersionInfo(info->mTypeSymbol);
        if (!entry) {
            stream->SetError();
            ConsoleLine(eConsoleError, "MetaStream")
                << "type " << desc->GetTypeName().View() << " missing from the class table of "
                << stream->GetFileName();
            return eMetaOp_Fail;
        }
        if (entry->mLayoutChecksum != info->mVersionCrc) {
            // The stream never converts between layouts.
            stream->SetError();
            ConsoleLine(eConsoleError, "MetaStream")
                << "layout of " << desc->GetTypeName().View() << " changed since " << stream->GetFileName()
                << " was written";
            return eMetaOp_Fail;
        }
    }
    // Catches an earlier failure as well as a class table that AddVersionInfo just found full.
    if (stream->HasError())
        return eMetaOp_Fail;
    bool outOfMemory = false;
    const MetaSerializeAccel* plan = GetMetaSerializePlan(desc, &outOfMemory);
    if (outOfMemory) {
        stream->SetError();
        ConsoleLine(eConsoleError, "MetaStream")
            << "no memory for the plan of " << desc->GetTypeName().View();
        return eMetaOp_Fail;
    }
    if (!plan)
        return eMetaOp_Succeed;
    // A refused EnterObject has set the stream's error and not raised the depth, so this path must
    // not call LeaveObject.
    if (!stream->EnterObject()) {
        ConsoleLine(eConsoleError, "MetaStream") << "objects nested too deeply in " << stream->GetFileName();
        return eMetaOp_Fail;
    }
    const bool blocks = stream->HasMemberBlocks();
    for (const MetaSerializeAccel* step = plan; step->mpFunctionMain && !stream->HasError(); ++step) {
        MetaMemberDescription* m = step->mpMemberDesc;
        MetaClassDescription* type = m->GetMemberType();
        const bool block =
            blocks && !(type->mFlags & eMetaFlag_NoBlock) && !(m->mFlags & eMemberFlag_NoBlock);
        // A member that writes 12 bytes gets a block length of 16, as the length counts its own
        // four bytes. On reading, EndBlock skips whatever the member left unread.
        if (block)
            stream->BeginBlock();
        // The result is dropped: a member's operation must set the stream's error to make its
        // owner fail.
        step->mpFunctionMain(static_cast<char*>(obj) + m->mOffset, type, m, stream);
        // Runs after a failed member too, because BeginBlock pushes its entry even on error and
        // the block stack must stay paired.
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

bool PerformMetaReadWhole(MetaStream& stream, void* obj, MetaClassDescription* desc) {
    if (!obj || !desc || !stream.IsRead()) {
        stream.SetError();
        return false;
    }
    // The copy is ended and remade from the object, and the object from the copy: a type that reflection
    // cannot copy or end (device resources, controllers) would be read into ended memory, or be reported
    // read while the object never changed.
    const MetaObjectFunctionTable* const functions = desc->mpVTable;
    const bool copyable = functions && functions->CopyConstruct && functions->Destroy;
    void* const copy = copyable ? desc->New() : nullptr;
    if (!copy) {
        stream.SetError();
        ConsoleLine(eConsoleError, "MetaStream") << "cannot read " << desc->GetTypeName().View() << " from "
                                                 << stream.GetFileName() << " apart from its owner";
        return false;
    }
    // New supplies the memory; its fresh object is ended so that the copy can be built there from
    // obj, carrying over values the stream does not hold.
    desc->Destroy(copy);
    desc->CopyConstruct(copy, obj);
    // Remembers the console's line count, so the general message below appears only when no error
    // was logged during the read.
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    const bool read = PerformMetaSerialize(stream, copy, desc);
    if (read) {
        // obj is rebuilt at its own address, so pointers to the object itself stay valid, though
        // its members are new.
        desc->Destroy(obj);
        desc->CopyConstruct(obj, copy);
    } else if (ConsoleBase::Get().CountErrorsSince(mark) == 0) {
        // The serialiser reports a class table that does not fit; a stream that ends early it leaves to us.
        ConsoleLine(eConsoleError, "MetaStream")
            << "could not read " << desc->GetTypeName().View() << " from " << stream.GetFileName()
            << ": it ends early or is damaged";
    }
    desc->Delete(copy);
    return read;
}
