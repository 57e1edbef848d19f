// The recording device's geometry bindings, shaders and their constants, draws and profiler markers.
#include "platform/graphics/recording/RecordingDevice.h"

#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/recording/RecordingCore.h"
#include "platform/graphics/recording/RecordingObjects.h"
#include "platform/graphics/recording/RecordingRules.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Floats in one constant register.
constexpr size_t kFloatsPerRegister = 4;
// The high half of a version token names the stage and the low half the version within it:
// Direct3D 9 vertex shader code starts with 0xFFFE, pixel shader code with 0xFFFF.
constexpr uint32_t kShaderKindMask = 0xFFFF0000u;
// The token that closes a shader's token stream.
constexpr uint32_t kShaderEndToken = 0x0000FFFFu;
constexpr uint32_t kTokenBytes = 4;

// A shader's code: whole tokens, of the right stage, no newer than the device takes, and closed by the
// end token: code cut short (a damaged effect file) is refused as the hardware's validation refuses it,
// rather than read past its end.
bool IsAcceptableShader(const void* byteCode, uint32_t byteSize, uint32_t deviceVersion) {
    // The shortest code that can pass is two tokens, a version and an end token, so 4 bytes are
    // too few and 10 are not whole tokens. Whole tokens also keep the four-byte reads below inside
    // the buffer.
    if (!byteCode || byteSize < 2 * kTokenBytes || byteSize % kTokenBytes != 0)
        return false;
    const uint32_t version = GetShaderVersion(byteCode, byteSize);
    // Once the high halves agree, comparing the whole tokens compares versions: against a device
    // version of 0xFFFE0300, code of 0xFFFE0200 passes, 0xFFFE0301 is too new and 0xFFFF0200 is of
    // the wrong stage.
    if ((version & kShaderKindMask) != (deviceVersion & kShaderKindMask) || version > deviceVersion)
        return false;
    const auto* const bytes = static_cast<const uint8_t*>(byteCode);
    // The scan starts behind the version token and stops at the first end token; bytes after it
    // are not looked at.
    for (uint32_t offset = kTokenBytes; offset < byteSize; offset += kTokenBytes)
        if (ReadIndex(bytes + offset, kTokenBytes) == kShaderEndToken)
            return true;
    return false;
}

} // namespace

// The order of steps is shared by the binding calls below: find the recording object, log its id,
// let a scripted failure take over, check, and change the state last. A refused call is thus
// logged with its arguments and leaves the old binding in place.
GraphicsResult RecordingDevice::SetVertexDeclaration(GraphicsVertexDeclaration* declaration) {
    RecordingVertexDeclaration* const d = AsRecording<RecordingVertexDeclaration>(declaration);
    CallRecorder rec(*mpCore, GraphicsCall::SetVertexDeclaration, mId);
    rec.Object(d ? d->GetId() : 0);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // d is null for a null argument too, which is a valid way to unbind; only a non-null argument
    // that gave no recording object is an error.
    if (declaration && !d)
        return rec.Done(D3DERR_INVALIDCALL);
    // No reference is taken here, so the pointer stays good only because an object going away is
    // taken out through Unbind.
    mpDeclaration = d;
    return rec.Done(D3D_OK);
}

// Offset and stride are stored without a check, since only a draw tells how many vertices must
// fit; CheckDraw weighs them against the buffer in strict mode.
GraphicsResult RecordingDevice::SetStreamSource(uint32_t stream, GraphicsVertexBuffer* buffer,
                                                uint32_t offset, uint32_t stride) {
    RecordingVertexBuffer* const b = AsRecording<RecordingVertexBuffer>(buffer);
    CallRecorder rec(*mpCore, GraphicsCall::SetStreamSource, mId);
    rec.Unsigned(stream).Object(b ? b->GetId() : 0).Unsigned(offset).Unsigned(stride);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (stream >= mStreams.size() || (buffer && !b))
        return rec.Done(D3DERR_INVALIDCALL);
    // The whole entry is replaced, so a null buffer still leaves its offset and stride behind in
    // the stream.
    mStreams[stream] = Stream{b, offset, stride};
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::SetIndices(GraphicsIndexBuffer* buffer) {
    RecordingIndexBuffer* const b = AsRecording<RecordingIndexBuffer>(buffer);
    CallRecorder rec(*mpCore, GraphicsCall::SetIndices, mId);
    rec.Object(b ? b->GetId() : 0);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (buffer && !b)
        return rec.Done(D3DERR_INVALIDCALL);
    // Only DrawIndexedPrimitive looks at this binding, and only in strict mode; null is accepted
    // here and refused there.
    mpIndices = b;
    return rec.Done(D3D_OK);
}

// Interface is deduced from the out pointer, while call and version are passed by hand, so a
// wrapper must give all three for the same stage.
template <class Interface>
GraphicsResult RecordingDevice::CreateShader(GraphicsCall call, const void* byteCode, uint32_t byteSize,
                                             uint32_t version, Interface** shader) {
    CallRecorder rec(*mpCore, call, mId);
    // Null code is logged as zero bytes whatever size came with it, so logging does not read
    // through the null pointer before the check below refuses it.
    rec.Bytes(byteCode, byteCode ? byteSize : 0);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!shader || !IsAcceptableShader(byteCode, byteSize, version))
        return rec.Done(D3DERR_INVALIDCALL);
    // The shader object is given the device and nothing else: the code has been logged and
    // checked, and is not handed on.
    RecordingShader<Interface>* const s = new RecordingShader<Interface>(*this);
    *shader = s;
    return rec.Done(D3D_OK, s->GetId());
}

GraphicsResult RecordingDevice::CreateVertexShader(const void* byteCode, uint32_t byteSize,
                                                   GraphicsVertexShader** shader) {
    return CreateShader(GraphicsCall::CreateVertexShader, byteCode, byteSize, mCaps.VertexShaderVersion,
                        shader);
}

GraphicsResult RecordingDevice::CreatePixelShader(const void* byteCode, uint32_t byteSize,
                                                  GraphicsPixelShader** shader) {
    return CreateShader(GraphicsCall::CreatePixelShader, byteCode, byteSize, mCaps.PixelShaderVersion,
                        shader);
}

template <class Interface>
GraphicsResult RecordingDevice::SetShader(GraphicsCall call, Interface* shader, const void*& slot) {
    RecordingShader<Interface>* const s = AsRecording<RecordingShader<Interface>>(shader);
    CallRecorder rec(*mpCore, call, mId);
    rec.Object(s ? s->GetId() : 0);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (shader && !s)
        return rec.Done(D3DERR_INVALIDCALL);
    // The slot has no type, so it holds the address of the RecordingShader, which need not equal
    // that of the interface passed in; code that compares or casts the slot must start from the
    // same type.
    slot = s;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::SetVertexShader(GraphicsVertexShader* shader) {
    return SetShader(GraphicsCall::SetVertexShader, shader, mpVertexShader);
}

GraphicsResult RecordingDevice::SetPixelShader(GraphicsPixelShader* shader) {
    return SetShader(GraphicsCall::SetPixelShader, shader, mpPixelShader);
}

// A range is taken whole or refused whole. With 1024 floats, which is 256 registers, start 250 and
// count 6 end exactly at the limit, while count 7 needs 1028 floats and is refused. The sum is
// made in 64 bits, as start 0xFFFFFFFF plus 1 would otherwise wrap to 0 and pass.
GraphicsResult RecordingDevice::SetShaderConstants(GraphicsCall call, std::vector<float>& registers,
                                                   uint32_t start, const float* data, uint32_t count) {
    CallRecorder rec(*mpCore, call, mId);
    rec.Unsigned(start).Unsigned(count);
    // The data is read (and logged) only for a range the registers hold: a refused count says nothing
    // about how much the caller's data holds.
    const bool inRange = (uint64_t(start) + count) * kFloatsPerRegister <= registers.size();
    // The last factor is the bytes in a float: three registers log 3 * 4 * 4 = 48 bytes.
    rec.Bytes(data, data && inRange ? size_t(count) * kFloatsPerRegister * 4 : 0);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!data || !inRange)
        return rec.Done(D3DERR_INVALIDCALL);
    std::memcpy(&registers[start * kFloatsPerRegister], data, size_t(count) * kFloatsPerRegister * 4);
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    return SetShaderConstants(GraphicsCall::SetVertexShaderConstantF, mVertexConstants, start, data, count);
}

GraphicsResult RecordingDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    return SetShaderConstants(GraphicsCall::SetPixelShaderConstantF, mPixelConstants, start, data, count);
}

// Holds the checks both kinds of draw share. Outside strict mode only the primitive type and an
// empty vertex range can fail; scene, declaration and streams are then not looked at.
GraphicsResult RecordingDevice::CheckDraw(uint32_t type, uint32_t firstVertex, uint32_t vertexCount) const {
    // Asking for the vertices of a single primitive tests the type alone: a type that needs none
    // for one primitive is not a drawable type.
    if (GetPrimitiveVertexCount(type, 1) == 0 || vertexCount == 0)
        return D3DERR_INVALIDCALL;
    if (!IsStrict())
        return D3D_OK;
    if (!mbInScene || !mpDeclaration)
        return D3DERR_INVALIDCALL;
    // Every stream the declaration reads must hold the draw's last vertex whole.
    const bool held =
        StreamsHoldVertices(mpDeclaration->GetStreamVertexBytes(), mStreams, firstVertex, vertexCount,
                            [](const RecordingVertexBuffer& buffer) { return buffer.Contents().size(); });
    return held ? D3D_OK : D3DERR_INVALIDCALL;
}

GraphicsResult RecordingDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    CallRecorder rec(*mpCore, GraphicsCall::DrawPrimitive, mId);
    rec.Unsigned(type).Unsigned(startVertex).Unsigned(primitiveCount);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // A lost device accepts the draw before looking at its arguments, so even a bad call succeeds
    // here; it is logged but not counted.
    if (mLoss != eOperational)
        return rec.Done(D3D_OK);
    // The count is kept in 64 bits and refused when too large, because the cast below would cut
    // it: 2,000,000,000 triangles of a list need 6,000,000,000 vertices. Zero primitives give zero
    // vertices, which CheckDraw refuses.
    const uint64_t vertices = GetPrimitiveVertexCount(type, primitiveCount);
    if (vertices > UINT32_MAX)
        return rec.Done(D3DERR_INVALIDCALL);
    const GraphicsResult result = CheckDraw(type, startVertex, uint32_t(vertices));
    if (Succeeded(result))
        ++mDrawCount;
    return rec.Done(result);
}

GraphicsResult RecordingDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                                     uint32_t vertexCount, uint32_t startIndex,
                                                     uint32_t primitiveCount) {
    CallRecorder rec(*mpCore, GraphicsCall::DrawIndexedPrimitive, mId);
    rec.Unsigned(type)
        .Signed(baseVertex)
        .Unsigned(minIndex)
        .Unsigned(vertexCount)
        .Unsigned(startIndex)
        .Unsigned(primitiveCount);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (mLoss != eOperational)
        return rec.Done(D3D_OK);
    const uint64_t indexCount = GetPrimitiveVertexCount(type, primitiveCount);
    // A negative base is fine as long as the first vertex is not: base -10 with minIndex 12 starts
    // at vertex 2, with minIndex 4 it would start at -6 and is refused. The 64-bit sum keeps
    // either end from wrapping.
    const int64_t first = int64_t(baseVertex) + minIndex;
    if (indexCount == 0 || first < 0 || first > UINT32_MAX)
        return rec.Done(D3DERR_INVALIDCALL);
    // The streams are checked for the vertices the call names, not for those the indices reach;
    // the index check below ties the two together. It uses minIndex rather than first, since
    // stored indices do not include the base.
    GraphicsResult result = CheckDraw(type, uint32_t(first), vertexCount);
    if (Succeeded(result) && IsStrict()) {
        // The indices must lie in the buffer, and every one inside the vertex range the draw names.
        if (!mpIndices || !mpIndices->IndicesInRange(startIndex, indexCount, minIndex, vertexCount))
            result = D3DERR_INVALIDCALL;
    }
    if (Succeeded(result))
        ++mDrawCount;
    return rec.Done(result);
}

// The answer is the depth with the new event counted: two nested begins answer 1 and 2, and their
// ends 1 and 0. Scripted failures are not asked for in either marker call.
int32_t RecordingDevice::BeginPerfEvent(uint32_t color, const char16_t* name) {
    CallRecorder rec(*mpCore, GraphicsCall::BeginPerfEvent, mId);
    rec.Hex(color).Text(name);
    return rec.Done(++mPerfDepth);
}

int32_t RecordingDevice::EndPerfEvent() {
    CallRecorder rec(*mpCore, GraphicsCall::EndPerfEvent, mId);
    // Ending an event that was never begun answers -1 and changes nothing.
    if (mPerfDepth == 0)
        return rec.Done(-1);
    return rec.Done(--mPerfDepth);
}

} // namespace platform
