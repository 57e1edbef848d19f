// The ".chore" file as this engine writes it: the chore's members, a count and each row, a count and each
// resource (its members, its blocks, then its control animation). Files from other writers may not load.
#include "chore/Chore.h"
#include "chore/StoredCount.h"
#include "foundation/Console.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

// The fewest bytes a stored row, resource, block and row index take: a count past what is left is damage.
constexpr uint64_t kMinAgentBytes = 51;
// Name 4, version 4, enabled 1, length 4, priority 4, flags 4 and block count 4 make 25; the
// control animation, properties and embedded class that follow are left out, so this is a lower
// bound.
constexpr uint64_t kMinResourceBytes = 25;
// Three floats of 4 bytes and one bool byte: 4 + 4 + 1 + 4 = 13.
constexpr uint64_t kBlockBytes = 13;
constexpr uint64_t kIndexBytes = 4;

bool RefuseChore(MetaStream& stream, const char* what) {
    return chore_file::Refuse(stream, "Chore", "chore", what);
}

bool SerializeCount(MetaStream& stream, uint32_t& count, uint64_t minItemBytes, const char* what) {
    return chore_file::SerializeCount(stream, count, minItemBytes, "Chore", "chore", what);
}

} // namespace

// One body serves both directions, so the order of the calls is the file layout, and a field added
// or moved here changes which files load. Errors in the single fields are gathered by the final
// HasError test.
bool ChoreAgent::Serialize(MetaStream& stream) {
    stream.SerializeString(mAgentName);
    stream.Serialize(mFlags);
    uint32_t count = uint32_t(mResources.GetSize());
    // The check comes before Reserve, so the memory asked for is bounded by the bytes left: 100
    // indices need 400 bytes, and with 399 left the count is refused.
    if (!SerializeCount(stream, count, kIndexBytes, "a row's resource count passes the end"))
        return false;
    if (stream.IsRead()) {
        mResources.Clear();
        mResources.Reserve(int(count));
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Indices are taken as read, since the resources they point into come later in the file;
        // Chore::Serialize drops those out of range once both lists are loaded.
        int32_t index = stream.IsRead() ? 0 : mResources[int(i)];
        stream.Serialize(index);
        if (stream.IsRead())
            mResources.PushBack(index);
    }
    stream.SerializeBool(mAttachment.mbDoAttach);
    stream.SerializeString(mAttachment.mAttachTo);
    stream.SerializeString(mAttachment.mAttachToNode);
    for (float* const f : {&mAttachment.mAttachPos.x, &mAttachment.mAttachPos.y, &mAttachment.mAttachPos.z,
                           &mAttachment.mAttachQuat.x, &mAttachment.mAttachQuat.y, &mAttachment.mAttachQuat.z,
                           &mAttachment.mAttachQuat.w})
        stream.Serialize(*f);
    stream.SerializeBool(mAttachment.mbAttachPreserveWorldPos);
    stream.SerializeBool(mAttachment.mbLeaveAttachedWhenComplete);
    return !stream.HasError();
}

bool ChoreResource::Serialize(MetaStream& stream) {
    stream.SerializeString(mResName);
    stream.Serialize(mVersion);
    stream.SerializeBool(mbEnabled);
    stream.Serialize(mResLength);
    stream.Serialize(mPriority);
    stream.Serialize(mFlags);
    uint32_t count = uint32_t(mBlocks.GetSize());
    if (!SerializeCount(stream, count, kBlockBytes, "a resource's block count passes the end"))
        return false;
    if (stream.IsRead()) {
        mBlocks.Clear();
        mBlocks.Reserve(int(count));
    }
    for (uint32_t i = 0; i < count; ++i) {
        Block& block = stream.IsRead() ? mBlocks.PushBackDefault() : mBlocks[int(i)];
        stream.Serialize(block.mStartTime);
        stream.Serialize(block.mEndTime);
        stream.SerializeBool(block.mbLoopingBlock);
        stream.Serialize(block.mScale);
    }
    // The stream is tested first so that the animation is not read after a block failed, and again
    // afterwards so that a stream error counts even when the call returns true.
    if (stream.HasError() || !mControlAnimation.Serialize(stream) || stream.HasError())
        return false;
    if (!PerformMetaSerialize(stream, &mResourceProperties, GetMetaClassDescription<PropertySet>()) ||
        stream.HasError())
        return false;
    return SerializeEmbedded(stream);
}

// The embedded object: its class as a symbol (0 for none), then the object through its description.
bool ChoreResource::SerializeEmbedded(MetaStream& stream) {
    uint64_t type = mpEmbeddedType ? mpEmbeddedType->GetTypeSymbol().GetCRC() : 0;
    stream.SerializeSymbolValue(type);
    if (stream.HasError())
        return false;
    if (stream.IsRead()) {
        // The object held before goes first, so a stored 0 leaves the resource without one.
        SetEmbeddedObject(nullptr);
        if (type == 0)
            return true;
        MetaClassDescription* const described = MetaClassDescription::FindBySymbol(type);
        // The symbol comes from the file, so its class must be on the registered list before an
        // object is made from it; the call at the end then reads the stored data into that new
        // default object.
        if (!IsEmbeddedType(described) || !SetEmbeddedObject(described))
            return RefuseChore(stream, "a resource embeds an object of an unknown class");
    } else if (!mpEmbeddedObject) {
        return true;
    }
    return PerformMetaSerialize(stream, mpEmbeddedObject, mpEmbeddedType) && !stream.HasError();
}

bool Chore::Serialize(MetaStream& stream) {
    // Writing stamps the current layout on the chore itself. Reading empties it, because the loops
    // below append one item and then address it by i, which matches only when the lists start
    // empty.
    if (stream.IsWrite())
        mVersion = kCurrentVersion;
    else
        Clear();
    stream.SerializeString(mName);
    stream.Serialize(mVersion);
    stream.Serialize(mFlags);
    stream.Serialize(mLength);
    stream.Serialize(mRenderDelay);
    if (stream.HasError())
        return RefuseAll(stream, "the file ends inside the chore's members");
    if (stream.IsRead() && mVersion != kCurrentVersion)
        return RefuseAll(stream, "an unknown layout version");
    // Taken before the rows so that the failure branch can tell whether a nested part has already
    // reported.
    const uint64_t linesBefore = ConsoleBase::Get().GetTotalLines();
    bool ok = true;
    uint32_t agents = uint32_t(mAgents.GetSize());
    ok = SerializeCount(stream, agents, kMinAgentBytes, "the row count passes the end");
    for (uint32_t i = 0; ok && i < agents; ++i) {
        if (stream.IsRead())
            mAgents.PushBack(Ptr<ChoreAgent>(new ChoreAgent()));
        ok = mAgents[int(i)]->Serialize(stream);
    }
    uint32_t resources = uint32_t(mResources.GetSize());
    ok = ok && SerializeCount(stream, resources, kMinResourceBytes, "the resource count passes the end");
    for (uint32_t i = 0; ok && i < resources; ++i) {
        if (stream.IsRead())
            mResources.PushBack(Ptr<ChoreResource>(new ChoreResource()));
        ok = mResources[int(i)]->Serialize(stream);
    }
    if (!ok) {
        // A part that failed quietly (the bytes ran out) still gets its one line.
        if (ConsoleBase::Get().GetTotalLines() == linesBefore)
            RefuseChore(stream, "the file ends inside a row or a resource");
        ClearAll();
        // The failure may come from a nested Serialize that returned false without marking the
        // stream, so it is marked here as well.
        stream.SetError();
        return false;
    }
    if (stream.IsRead())
        DropBadResourceIndices();
    return true;
}

bool Chore::RefuseAll(MetaStream& stream, const char* what) {
    RefuseChore(stream, what);
    ClearAll();
    return false;
}

// Resets the chore's own members along with what Clear drops, so a refused read leaves no
// half-loaded name, flags or lengths behind.
void Chore::ClearAll() {
    Clear();
    mName = String();
    mVersion = 0;
    mFlags = 0;
    mLength = 0.0f;
    mRenderDelay = 0.0f;
}

void Chore::DropBadResourceIndices() {
    int32_t dropped = 0;
    for (int32_t a = 0; a < mAgents.GetSize(); ++a) {
        // The indices kept slide down over the dropped ones in one pass, in their order: removing each
        // bad index on its own moved every later one, so a long damaged row took minutes.
        DCArray<int32_t>& indices = mAgents[a]->mResources;
        // The write position never passes i, so no unread entry is overwritten. With 3 resources,
        // {0, 7, 2, -1} becomes {0, 2} followed by two leftovers, and dropped grows by 2.
        int32_t kept = 0;
        for (int32_t i = 0; i < indices.GetSize(); ++i)
            if (indices[i] >= 0 && indices[i] < mResources.GetSize())
                indices[kept++] = indices[i];
        // Must come before the pops, which bring the size down to kept and would make the
        // difference 0.
        dropped += indices.GetSize() - kept;
        while (indices.GetSize() > kept)
            indices.PopBack();
    }
    if (dropped > 0)
        ConsoleLine(eConsoleNotice, "Chore")
            << "chore " << mName << ": dropped " << dropped << " resource index(es) out of range";
}
