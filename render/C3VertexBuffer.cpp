// Vertex buffers: creation, nested locks, device loss, and the vertex data of mesh files with
// conversion on load.
#include "render/C3VertexBuffer.h"

#include "foundation/Console.h"
#include "object/MetaStream.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/DeviceCreateRetry.h"
#include "render/RenderChannel.h"
#include "render/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

bool IsDynamic(int32_t usage) {
    return usage == eVertexUsage_Dynamic;
}

// Whether a stored slot describes an attribute inside the stride (an absent slot always does).
bool IsSlotValid(const C3VertexComponent& c, int32_t stride) {
    // An absent slot has no meaningful offset or count, so these are not looked at.
    if (c.mType == eVTypeNone)
        return true;
    if (c.mType < 0 || c.mType >= kVertexComponentTypeCount || c.mCount < 1 ||
        c.mCount > kMaxVertexElements || c.mOffset < 0)
        return false;
    // Summed in 64 bits, so a huge stored offset cannot wrap round and pass. Three floats at
    // offset 12 end at 24: they fit a stride of 24 but not one of 20.
    return int64_t(c.mOffset) + VertexAttributeSize(c.mType, c.mCount) <= int64_t(stride);
}

// The format the device takes for a stored one: each slot's type by the device's table, attributes
// above a slot that changed size moved by the change of its 4-byte-aligned size, as is the stride.
// Answers the new stride, widened where a converted attribute would end past it: moving by aligned
// sizes assumes aligned attributes, and 3 bytes of S8N ending a 15-byte vertex become 12 bytes of
// floats while the stride grows by 8.
int64_t ConvertedFormat(C3VertexComponent (&format)[kVertexSlotCount], int32_t storedStride) {
    int64_t stride = storedStride;
    for (int32_t slot = 0; slot < kVertexSlotCount; ++slot) {
        C3VertexComponent& c = format[slot];
        const int32_t target = RenderDevice::GetVertexType(c.mType);
        if (c.mType == eVTypeNone || target == c.mType)
            continue;
        // The count stays the same and only the type changes. Three S8N at offset 12 take 4
        // aligned bytes and become 12 as floats, so grow is 8: an attribute at 16 moves to 24 and
        // a stride of 20 becomes 28.
        const int32_t grow = int32_t(AlignedVertexAttributeSize(target, c.mCount)) -
                             int32_t(AlignedVertexAttributeSize(c.mType, c.mCount));
        c.mType = target;
        if (grow == 0)
            continue;
        // Strictly greater, so the converted slot itself stays where it is. Offsets moved for
        // earlier slots are already in place here, which keeps the comparison consistent from slot
        // to slot.
        for (C3VertexComponent& other : format)
            if (other.mType != eVTypeNone && other.mOffset > c.mOffset)
                other.mOffset += grow;
        stride += grow;
    }
    for (const C3VertexComponent& c : format)
        if (c.mType != eVTypeNone)
            stride = std::max(stride, int64_t(c.mOffset) + VertexAttributeSize(c.mType, c.mCount));
    return stride;
}

// Converts every vertex slot by slot from the stored layout into the device's. Normalised targets are
// divided by the largest magnitude met so far at each element position (at least 1).
void ConvertVertices(const uint8_t* src, int32_t srcStride, const C3VertexComponent* srcFormat, uint8_t* dst,
                     int32_t dstStride, const C3VertexComponent* dstFormat, int32_t numVerts) {
    float divisors[kVertexSlotCount][kMaxVertexElements];
    // Starting at 1 leaves values within -1 to 1 undivided and rules out a division by zero.
    std::fill(&divisors[0][0], &divisors[0][0] + kVertexSlotCount * kMaxVertexElements, 1.0f);
    for (int32_t v = 0; v < numVerts; ++v) {
        const uint8_t* const in = src + size_t(v) * size_t(srcStride);
        uint8_t* const out = dst + size_t(v) * size_t(dstStride);
        for (int32_t slot = 0; slot < kVertexSlotCount; ++slot) {
            const C3VertexComponent& from = srcFormat[slot];
            const C3VertexComponent& to = dstFormat[slot];
            if (from.mType == eVTypeNone)
                continue;
            // An unchanged type is copied bit for bit. This is also the way through for types that
            // cannot be decoded, which ReadData lets pass only when they stay as they are.
            if (from.mType == to.mType) {
                std::memcpy(out + to.mOffset, in + from.mOffset,
                            VertexAttributeSize(from.mType, from.mCount));
                continue;
            }
            const uint32_t elementBytes = VertexAttributeSize(from.mType, 1);
            // Zeroed for each attribute, so a packed triple made from fewer than three elements
            // gets 0 for the rest.
            float values[kMaxVertexElements] = {};
            for (int32_t e = 0; e < from.mCount; ++e) {
                values[e] = DecodeVertexElement(from.mType, in + from.mOffset + e * elementBytes);
                divisors[slot][e] = std::max(divisors[slot][e], std::fabs(values[e]));
            }
            // The three elements share one 32-bit word, so they are encoded together and not by
            // the per-element loop below.
            if (to.mType == eVTypePackedTriple) {
                const uint32_t word = EncodePackedTriple(values, divisors[slot]);
                std::memcpy(out + to.mOffset, &word, sizeof word);
                continue;
            }
            const uint32_t targetBytes = VertexAttributeSize(to.mType, 1);
            for (int32_t e = 0; e < from.mCount; ++e)
                EncodeVertexElement(to.mType, values[e], divisors[slot][e],
                                    out + to.mOffset + e * targetBytes);
        }
    }
}

} // namespace

C3VertexBuffer::~C3VertexBuffer() {
    FreeD3DBuffer();
}

// Replaces whatever buffer there was. The old one has to go first, since CreateD3DBuffer does
// nothing while mpBuffer is set. The result does not tell whether a device buffer was made; that
// shows when Lock is called.
bool C3VertexBuffer::Create(int32_t numVerts, int32_t vertSize, int32_t type, int32_t usage) {
    FreeD3DBuffer();
    mNumVerts = numVerts;
    mVertSize = vertSize;
    mType = type;
    mUsage = usage;
    CreateD3DBuffer();
    return true;
}

// Makes the device buffer from the stored count, stride and usage. Does nothing if one exists or
// there are no vertices, so Lock can call it freely. Failure is left visible as a null mpBuffer.
void C3VertexBuffer::CreateD3DBuffer() {
    if (mpBuffer || mNumVerts <= 0)
        return;
    // Multiplied in 64 bits: 65536 vertices of 65536 bytes would wrap to 0 in 32 bits, but here
    // they exceed UINT32_MAX and are refused. A negative stride counts as 0 and is refused too.
    const uint64_t length = uint64_t(mNumVerts) * uint64_t(std::max(mVertSize, 0));
    if (length == 0 || length > UINT32_MAX) {
        ConsoleLine(eConsoleError, kRenderChannel)
            << "vertex buffer of " << mNumVerts << " x " << mVertSize << " bytes refused";
        return;
    }
    SetSize(uint32_t(length));
    GraphicsDevice* const device = RenderDevice::GetDevice();
    if (!device)
        return;
    uint32_t d3dUsage = 0;
    uint32_t pool = D3DPOOL_MANAGED;
    // D3D9 does not allow dynamic buffers in the managed pool, so these go to the default pool.
    // Its contents do not survive a device reset, which is why ReleaseDeviceObjects frees this
    // kind only.
    if (mUsage == eVertexUsage_Dynamic) {
        d3dUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
        pool = D3DPOOL_DEFAULT;
    } else if (mUsage == eVertexUsage_System) {
        pool = D3DPOOL_SYSTEMMEM;
    }
    CreateWithRetries(uint32_t(length), [&] {
        return device->CreateVertexBuffer(uint32_t(length), d3dUsage, pool, &mpBuffer);
    });
}

// Drops the device buffer but keeps count, stride, usage and format, so CreateD3DBuffer can make
// it again. Pointers taken from mpLocked are dead afterwards.
void C3VertexBuffer::FreeD3DBuffer() {
    if (mpBuffer) {
        // Nested locks share a single device lock, so one Unlock is enough whatever the count.
        if (mLockCount > 0)
            mpBuffer->Unlock();
        mpBuffer->Release();
    }
    mpBuffer = nullptr;
    mpLocked = nullptr;
    mLockCount = 0;
}

// Goes further than FreeD3DBuffer by forgetting the count, stride and format as well, so nothing
// can recreate the buffer from them. Type and usage stay.
void C3VertexBuffer::MakeEmpty() {
    FreeD3DBuffer();
    SetSize(0);
    mNumVerts = 0;
    mVertSize = 0;
    for (C3VertexComponent& c : mVertexComponents)
        c = C3VertexComponent{};
}

// Only the outermost call locks the device buffer; inner calls raise the count and share its
// pointer and flags. Each successful call on a buffer with vertices needs its own Unlock. With no
// vertices it succeeds without locking or counting, so a caller must not take a true result as
// proof that mpLocked is set.
bool C3VertexBuffer::Lock(bool readOnly) {
    if (mNumVerts == 0)
        return true;
    if (mLockCount > 0) {
        ++mLockCount;
        return true;
    }
    uint32_t flags = readOnly ? D3DLOCK_READONLY : 0;
    if (IsDynamic(mUsage)) {
        // Makes the buffer again if ReleaseDeviceObjects freed it; otherwise this call does
        // nothing.
        CreateD3DBuffer();
        flags = D3DLOCK_DISCARD;
    }
    if (!mpBuffer || Failed(mpBuffer->Lock(&mpLocked, flags))) {
        mpLocked = nullptr;
        return false;
    }
    mLockCount = 1;
    return true;
}

// True means no lock is left. False is normal while outer locks remain: after two Locks the first
// Unlock lowers the count to 1 and answers false, the second unlocks the device buffer and answers
// true. If the device refuses, the count stays at 1 and the pointer is kept.
bool C3VertexBuffer::Unlock() {
    if (mNumVerts == 0 || mLockCount == 0)
        return true;
    if (mLockCount > 1) {
        --mLockCount;
        return false;
    }
    if (Succeeded(mpBuffer->Unlock())) {
        mpLocked = nullptr;
        mLockCount = 0;
    }
    return mLockCount == 0;
}

// Answers the attribute's unpadded size, 12 for three floats, even when the slot is out of range
// and nothing is stored.
uint32_t C3VertexBuffer::SetComponent(int32_t slot, int32_t offset, int32_t count, int32_t type) {
    if (slot >= 0 && slot < kVertexSlotCount)
        mVertexComponents[slot] = C3VertexComponent{offset, count, type};
    return VertexAttributeSize(type, count);
}

void C3VertexBuffer::ReleaseDeviceObjects() {
    if (IsDynamic(mUsage))
        FreeD3DBuffer();
}

bool C3VertexBuffer::SerializeData(MetaStream& stream, DataForm form, const char** why) {
    if (stream.IsRead())
        return ReadData(stream, form, why);
    // No vertices means no bytes in the stream, and ReadData likewise consumes none for a count of
    // 0.
    if (mNumVerts == 0)
        return true;
    // A stride of 0 bytes (or fewer vertices than none) would store data no reader can size.
    if (mNumVerts < 0 || mVertSize <= 0 || !Lock(true))
        return false;
    const uint64_t bytes = uint64_t(mNumVerts) * uint64_t(mVertSize);
    const bool ok = mpLocked && stream.WriteData(mpLocked, bytes) == bytes;
    Unlock();
    return ok && !stream.HasError();
}

// Expects the count, stride and slots to be already set from the stored description, and replaces
// them with the device's format. The checks come before the device buffer is touched. A failure
// leaves the buffer empty and, where the size is known and present, the stream just past the
// vertex data.
bool C3VertexBuffer::ReadData(MetaStream& stream, DataForm form, const char** why) {
    // Skips the data not yet read, so whatever follows in the stream can still be loaded. With a
    // negative count or stride the size is unknown; UINT64_MAX is then more than the stream can
    // hold and marks it as failed.
    const auto fail = [&](const char* reason, uint64_t skip) {
        if (why)
            *why = reason;
        if (skip <= stream.GetRemaining())
            stream.SkipBytes(skip);
        else
            stream.SetError();
        MakeEmpty();
        return false;
    };
    if (mNumVerts == 0)
        return true;
    if (mNumVerts < 0 || mVertSize < 0)
        return fail("negative vertex count or size", UINT64_MAX);
    // Vertices of no bytes hold nothing: their count would size whatever reads them without a bound.
    if (mVertSize == 0)
        return fail("vertices of 0 bytes", 0);
    // Both factors are non-negative by now and below 2^31, so the product fits in 64 bits.
    const uint64_t storedBytes = uint64_t(mNumVerts) * uint64_t(mVertSize);
    // Nothing is allocated for data the stream does not hold.
    if (storedBytes > stream.GetRemaining())
        return fail("more vertex data than the stream holds", storedBytes);

    // Two copies, because conversion needs both layouts at once: stored describes the bytes in the
    // stream, format the ones the device gets.
    C3VertexComponent stored[kVertexSlotCount];
    C3VertexComponent format[kVertexSlotCount];
    for (int32_t slot = 0; slot < kVertexSlotCount; ++slot) {
        stored[slot] = format[slot] = mVertexComponents[slot];
        if (!IsSlotValid(stored[slot], mVertSize))
            return fail("attribute outside the vertex", storedBytes);
    }
    const int64_t stride = form == eConvertForDevice ? ConvertedFormat(format, mVertSize) : mVertSize;
    bool changed = false;
    for (int32_t slot = 0; slot < kVertexSlotCount; ++slot) {
        if (format[slot].mType == stored[slot].mType)
            continue;
        changed = true;
        // Packed triples cannot be read back, so they cannot be converted either.
        if (!IsDecodableVertexType(stored[slot].mType))
            return fail("attribute type cannot be converted", storedBytes);
    }
    // The same limit as in CreateD3DBuffer, checked again because conversion can widen the stride.
    if (uint64_t(mNumVerts) * uint64_t(stride) > UINT32_MAX)
        return fail("converted vertices too large", storedBytes);

    const int32_t storedStride = mVertSize;
    for (int32_t slot = 0; slot < kVertexSlotCount; ++slot)
        mVertexComponents[slot] = format[slot];
    // Without this CreateD3DBuffer would keep a buffer sized for the earlier contents. It also
    // resets the lock count, so the Lock below really locks the new one.
    FreeD3DBuffer();
    mVertSize = int32_t(stride);
    CreateD3DBuffer();
    if (!Lock(false))
        return fail("the device vertex buffer cannot be made or locked", storedBytes);

    bool ok;
    // With no type changed the stride is unchanged too, so the stored bytes fit the locked buffer
    // exactly and are read straight into it.
    if (!changed) {
        ok = stream.ReadData(mpLocked, storedBytes) == storedBytes;
    } else {
        // The stored vertices have another layout and perhaps another size, so they are read aside
        // and converted from there.
        std::vector<uint8_t> block(storedBytes);
        ok = stream.ReadData(block.data(), storedBytes) == storedBytes;
        if (ok)
            ConvertVertices(block.data(), storedStride, stored, static_cast<uint8_t*>(mpLocked), mVertSize,
                            format, mNumVerts);
    }
    Unlock();
    // Does not go through fail: the read has already consumed bytes, and skipping storedBytes
    // again would run past the data that follows.
    if (!ok || stream.HasError()) {
        if (why)
            *why = "vertex data cut short";
        MakeEmpty();
        return false;
    }
    return true;
}

// Decodes one attribute to floats, writing as many per vertex as the slot has elements. outStride
// is in bytes and moves from one vertex's output to the next: 32 places them at bytes 0, 32, 64.
// The caller provides room for maxVertices of them, or for mNumVerts if that is less.
bool C3VertexBuffer::ReadComponentFloats(float* out, uint32_t outStride, int32_t maxVertices, int32_t slot) {
    if (!out || slot < 0 || slot >= kVertexSlotCount)
        return false;
    const C3VertexComponent c = mVertexComponents[slot];
    // An absent slot needs its own test, since IsSlotValid accepts it.
    if (c.mType == eVTypeNone || !IsDecodableVertexType(c.mType) || !IsSlotValid(c, mVertSize))
        return false;
    if (!Lock(true))
        return false;
    const int32_t count = std::min(mNumVerts, maxVertices);
    const uint8_t* const data = static_cast<const uint8_t*>(mpLocked);
    const uint32_t elementBytes = VertexAttributeSize(c.mType, 1);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out);
    // The test of data covers an empty buffer, where Lock succeeds without giving a pointer;
    // nothing is written and the answer is still true.
    for (int32_t v = 0; data && v < count; ++v, dst += outStride) {
        const uint8_t* const in = data + size_t(v) * size_t(mVertSize) + c.mOffset;
        for (int32_t e = 0; e < c.mCount; ++e) {
            const float value = DecodeVertexElement(c.mType, in + e * elementBytes);
            // Copied as bytes, so outStride need not keep the floats aligned.
            std::memcpy(dst + e * sizeof(float), &value, sizeof value);
        }
    }
    Unlock();
    return true;
}
