// The animation resource's stored form: the members, then one block with the typed value groups, the
// values themselves, their flags and their names (plain or packed with the archive's symbol code).
#include <algorithm>
#include <new>

#include "anim/Animation.h"
#include "anim/compressed/CompressedSkeletonPoseKeys.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "anim/values/StoredFormValue.h"
#include "filesys/ArchiveHuffmanCoder.h"
#include "foundation/BitBuffer.h"
#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

// Layout versions: 0 names group types by text, 1 by Symbol; 2 adds the names, 3 the flags; 4 builds the
// values in one block.
constexpr int32_t kTypeSymbolVersion = 1;
constexpr int32_t kNamesVersion = 2;
constexpr int32_t kFlagsVersion = 3;
constexpr int32_t kInPlaceVersion = Animation::kCurrentVersion;

// Both blocks start on this boundary, and each value's share of the sample block starts on it too.
constexpr uint32_t kStorageAlignment = 32;
// Values are laid out for this build (the stored sizes are those of 32-bit objects): each takes a slot
// of its class size rounded up to this, so every value is aligned for its virtual table and members.
constexpr uint32_t kValueSlotAlignment = 16;
// The largest sample block a file can need: its bytes left times this, plus this much per value.
constexpr uint64_t kSampleRoundingFactor = 2;
constexpr uint64_t kSamplePaddingPerValue = 2 * kStorageAlignment;
// The fewest bytes a group header can take: the type Symbol's 8 bytes and a 4-byte count.
constexpr uint64_t kMinGroupBytes = 12;
// Groups of the current layout hold at most this many values (a 16-bit count).
constexpr uint32_t kMaxGroupValues = 0xFFFF;

// Ownership bits of a value's flags: a loaded value belongs to its animation whatever the file stored.
constexpr uint32_t kRuntimeOwnershipFlags = eValueOwnedByMixer | eValueNotOwnedByAnimation;

uint32_t RoundUp(uint32_t n, uint32_t to) {
    return (n + to - 1) / to * to;
}

struct ValueGroup {
    MetaClassDescription* mpType = nullptr;
    uint32_t mCount = 0;
    uint16_t mArgument = 0;
};

// One console line for a damaged file, and the stream fails.
bool Refuse(MetaStream& stream, const char* what) {
    ConsoleLine(eConsoleError, "Animation") << "animation " << stream.GetFileName() << ": " << what;
    stream.SetError();
    return false;
}

// Only animated values may be named by a file: any other type would be viewed as one.
MetaClassDescription* FindValueType(const Symbol& typeSymbol) {
    MetaClassDescription* const base = GetMetaClassDescription<AnimationValueInterfaceBase>();
    MetaClassDescription* const type = MetaClassDescription::FindBySymbol(typeSymbol.GetCRC());
    if (!type || type == base || !type->IsDerivedFrom(base) || type->mClassSize == 0 || !type->mpVTable ||
        !type->mpVTable->Construct || !type->mpVTable->New || !type->mpVTable->Destroy)
        return nullptr;
    return type;
}

AnimationValueInterfaceBase* AsValue(MetaClassDescription* type, void* object) {
    return static_cast<AnimationValueInterfaceBase*>(
        type->FindBaseSubobject(object, GetMetaClassDescription<AnimationValueInterfaceBase>()));
}

// A value reads itself, its base members (flags included) among them; who deletes it stays the animation's
// choice, even when the read fails half-way.
void ReadValue(AnimationValueInterfaceBase& value, AnimationSerializeContext& context, int argument) {
    value.Serialize(context, argument);
    value.mFlags &= ~kRuntimeOwnershipFlags;
}

} // namespace

bool Animation::Serialize(MetaStream& stream) {
    if (stream.IsWrite())
        mVersion = kCurrentVersion;
    else
        Clear();
    if (DefaultMetaOperation_Serialize(this, GetMetaClassDescription<Animation>(), nullptr, &stream) ==
        eMetaOp_Fail)
        return false;
    if (stream.HasError())
        return false;
    stream.BeginBlock();
    const bool done = stream.IsWrite() ? WriteValues(stream) : ReadValues(stream);
    stream.EndBlock();
    if (!done || stream.HasError()) {
        if (stream.IsRead())
            Clear();
        return false;
    }
    if (stream.IsRead() && mName.IsEmpty())
        mName = Symbol(stream.GetFileName().c_str());
    return true;
}

bool Animation::ReadValues(MetaStream& stream) {
    int32_t valueCount = 0;
    stream.Serialize(valueCount);
    if (stream.HasError() || valueCount < 0 || uint64_t(valueCount) > stream.GetRemaining())
        return Refuse(stream, "the value count is past the bytes left");
    mValues.Reserve(valueCount);
    uint32_t sampleStorageSize = 0;
    if (mVersion >= kInPlaceVersion)
        stream.Serialize(sampleStorageSize);
    int32_t groupCount = 0;
    stream.Serialize(groupCount);
    if (stream.HasError() || groupCount < 0 || uint64_t(groupCount) * kMinGroupBytes > stream.GetRemaining())
        return Refuse(stream, "the group count is past the bytes left");

    AnimationSerializeContext context;
    context.mpStream = &stream;
    uint64_t total = 0;
    DCArray<ValueGroup> groups;
    for (int32_t g = 0; g < groupCount; ++g) {
        Symbol typeSymbol;
        if (mVersion < kTypeSymbolVersion) {
            String typeName;
            stream.SerializeString(typeName);
            uint64_t symbol = 0;
            if (MetaClassDescription* const type = MetaClassDescription::FindByStoredName(typeName, &symbol))
                typeSymbol = type->GetTypeSymbol();
            else
                typeSymbol = Symbol(symbol);
        } else {
            stream.SerializeSymbol(typeSymbol);
        }
        ValueGroup group;
        group.mpType = FindValueType(typeSymbol);
        if (mVersion < kInPlaceVersion) {
            int32_t n = 0;
            stream.Serialize(n);
            if (stream.HasError())
                return Refuse(stream, "a value group is cut short");
            if (!group.mpType)
                return Refuse(stream, "a value group names a type that is not an animated value");
            if (n < 0 || uint64_t(n) + total > uint64_t(valueCount))
                return Refuse(stream, "a value group holds more values than the animation");
            // Each value is made by itself and reads at once, before the next group header.
            for (int32_t i = 0; i < n; ++i) {
                void* const object = group.mpType->New();
                AnimationValueInterfaceBase* const value = object ? AsValue(group.mpType, object) : nullptr;
                if (!value) {
                    group.mpType->Delete(object);
                    return Refuse(stream, "a value could not be made");
                }
                mValues.PushBack(value);
                ReadValue(*value, context, 0);
                if (stream.HasError())
                    return Refuse(stream, "a value could not be read");
            }
            total += uint64_t(n);
            continue;
        }
        uint16_t n = 0;
        stream.Serialize(n);
        stream.Serialize(group.mArgument);
        if (stream.HasError())
            return Refuse(stream, "a value group is cut short");
        if (!group.mpType)
            return Refuse(stream, "a value group names a type that is not an animated value");
        group.mCount = n;
        total += n;
        groups.PushBack(group);
    }
    if (total != uint64_t(valueCount))
        return Refuse(stream, "the value groups do not hold the animation's value count");

    if (mVersion >= kInPlaceVersion) {
        // Compressed values copy their data from the stream into the sample block, each share starting on
        // a 32-byte boundary and rounded up: the block holds no more than what is left to read, the
        // rounding of the key streams (at most doubling a stream with its length byte) and two
        // alignments per value.
        if (sampleStorageSize >
            kSampleRoundingFactor * stream.GetRemaining() + uint64_t(valueCount) * kSamplePaddingPerValue)
            return Refuse(stream, "the sample block is larger than the bytes left");
        uint64_t storage = 0;
        for (const ValueGroup& group : groups)
            storage += uint64_t(group.mCount) * RoundUp(group.mpType->mClassSize, kValueSlotAlignment);
        if (storage > 0xFFFFFFFFu)
            return Refuse(stream, "the values do not fit one block");
        if (storage > 0) {
            mValueStorage = GlobalHeap::Alloc(uint32_t(storage), kStorageAlignment);
            mValueStorageSize = mValueStorage ? uint32_t(storage) : 0;
        }
        if (sampleStorageSize > 0) {
            mSampleStorage = GlobalHeap::Alloc(sampleStorageSize, kStorageAlignment);
            mSampleStorageSize = mSampleStorage ? sampleStorageSize : 0;
        }
        if ((storage > 0 && !mValueStorage) || (sampleStorageSize > 0 && !mSampleStorage))
            return Refuse(stream, "no memory for the values");
        context.mpBuffer = mSampleStorage;
        context.mBufferSize = mSampleStorageSize;
        char* next = static_cast<char*>(mValueStorage);
        for (const ValueGroup& group : groups) {
            const uint32_t slot = RoundUp(group.mpType->mClassSize, kValueSlotAlignment);
            for (uint32_t i = 0; i < group.mCount; ++i, next += slot) {
                context.mBufferUsed =
                    std::min(RoundUp(context.mBufferUsed, kStorageAlignment), context.mBufferSize);
                group.mpType->Construct(next);
                AnimationValueInterfaceBase* const value = AsValue(group.mpType, next);
                if (!value) {
                    group.mpType->Destroy(next);
                    return Refuse(stream, "a value could not be made");
                }
                mValues.PushBack(value);
                ReadValue(*value, context, group.mArgument);
                if (stream.HasError())
                    return Refuse(stream, "a value could not be read");
            }
        }
    }

    if (mVersion >= kFlagsVersion) {
        for (AnimationValueInterfaceBase* value : mValues) {
            int32_t flags = 0;
            stream.Serialize(flags);
            // Who deletes a value is decided here, never by the file: the animation owns what it read.
            value->mFlags = uint32_t(flags) & ~kRuntimeOwnershipFlags;
            if (!value->HasFlags(eValueLoadedMain | eValueLoadedTransient))
                value->mFlags |= eValueLoadedMain;
        }
        if (stream.HasError())
            return Refuse(stream, "the value flags are cut short");
    }
    if (mVersion >= kNamesVersion)
        return ReadNames(stream);
    return true;
}

bool Animation::ReadNames(MetaStream& stream) {
    uint16_t packedSize = 0;
    stream.Serialize(packedSize);
    if (stream.HasError())
        return Refuse(stream, "the value names are cut short");
    if (packedSize == 0) {
        for (AnimationValueInterfaceBase* value : mValues)
            stream.SerializeSymbol(value->mName);
        return stream.HasError() ? Refuse(stream, "the value names are cut short") : true;
    }
    if (packedSize > stream.GetRemaining())
        return Refuse(stream, "the packed value names run past the block");
    const ArchiveHuffmanCoder* const coder = stream.GetHuffmanCoder();
    if (!coder || !coder->GetRoot())
        return Refuse(stream,
                      "packed value names need the symbol code of an archive, and this file has none");
    // Whole 32-bit words, the last one zero-filled: bits are taken from little-endian words.
    DCArray<uint8_t> bytes;
    bytes.Reserve(int(RoundUp(packedSize, sizeof(uint32_t))));
    for (uint32_t i = 0; i < RoundUp(packedSize, sizeof(uint32_t)); ++i)
        bytes.PushBack(0);
    stream.ReadData(bytes.GetData(), packedSize);
    if (stream.HasError())
        return Refuse(stream, "the packed value names are cut short");
    BitBuffer bits;
    bits.Attach(bytes.GetData(), uint32_t(bytes.GetSize()));
    for (AnimationValueInterfaceBase* value : mValues)
        if (!coder->Decode(bits, value->mName) || bits.GetPosition() > uint32_t(packedSize) * 8)
            return Refuse(stream, "the packed value names run past their bytes");
    return true;
}

bool Animation::WriteValues(MetaStream& stream) {
    int32_t valueCount = mValues.GetSize();
    stream.Serialize(valueCount);
    // Runs of consecutive values of one type, so that reading keeps the order.
    DCArray<ValueGroup> groups;
    for (AnimationValueInterfaceBase* value : mValues) {
        MetaClassDescription* const type = value->GetMetaClassDescription();
        if (groups.IsEmpty() || groups[groups.GetSize() - 1].mpType != type ||
            groups[groups.GetSize() - 1].mCount == kMaxGroupValues)
            groups.PushBack(ValueGroup{type, 0, 0});
        ++groups[groups.GetSize() - 1].mCount;
    }
    // What the values take from the sample block when they are read back, laid out as the reader does:
    // compressed pose keys and the stand-ins of the compressed forms store their data there.
    uint64_t sampleBytes = 0;
    for (AnimationValueInterfaceBase* value : mValues) {
        sampleBytes = (sampleBytes + kStorageAlignment - 1) / kStorageAlignment * kStorageAlignment;
        if (value->GetMetaClassDescription() == GetMetaClassDescription<CompressedSkeletonPoseKeys>())
            sampleBytes += CompressedSkeletonPoseKeys::GetSampleBufferBytes(
                static_cast<const CompressedSkeletonPoseKeys*>(value)->GetBlockSize());
        else if (const auto* const form = dynamic_cast<const StoredFormValue*>(value))
            sampleBytes += form->GetStoredBufferBytes();
    }
    if (sampleBytes > 0xFFFFFFFFu)
        return (stream.SetError(), false);
    uint32_t sampleStorageSize = uint32_t(sampleBytes);
    stream.Serialize(sampleStorageSize);
    int32_t groupCount = groups.GetSize();
    stream.Serialize(groupCount);
    for (ValueGroup& group : groups) {
        Symbol typeSymbol = group.mpType->GetTypeSymbol();
        stream.SerializeSymbol(typeSymbol);
        uint16_t n = uint16_t(group.mCount);
        stream.Serialize(n);
        stream.Serialize(group.mArgument);
    }
    AnimationSerializeContext context;
    context.mpStream = &stream;
    for (AnimationValueInterfaceBase* value : mValues)
        if (value->Serialize(context, 0) == eMetaOp_Fail)
            stream.SetError();
    for (AnimationValueInterfaceBase* value : mValues) {
        int32_t flags = int32_t(value->mFlags);
        stream.Serialize(flags);
    }
    uint16_t packedSize = 0;
    stream.Serialize(packedSize);
    for (AnimationValueInterfaceBase* value : mValues)
        stream.SerializeSymbol(value->mName);
    return !stream.HasError();
}
