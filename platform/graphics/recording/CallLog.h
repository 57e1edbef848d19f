// The recording backend's call log: every call made on a recording system, its devices and their
// objects, in order, with its arguments, its result and the object it handed out.
//
// Objects are named by the number the backend gave them at creation ("#3"), windows by the order the
// backend first saw them, so a log is the same whenever the same calls are made; the bytes a caller
// wrote through a lock travel in the unlock's record, so a log can be replayed (CallLogReplay.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsCodes.h"

namespace platform {

// X-list of the calls: name and whether the result is a count (not a GraphicsResult).
#define CV_GRAPHICS_CALLS(X)                                                                                 \
    X(CreateSystem, false)                                                                                   \
    X(AddRef, true)                                                                                          \
    X(Release, true)                                                                                         \
    X(GetAdapterCount, true)                                                                                 \
    X(GetAdapterIdentifier, false)                                                                           \
    X(GetDeviceCaps, false)                                                                                  \
    X(CheckDeviceFormat, false)                                                                              \
    X(CheckDepthStencilMatch, false)                                                                         \
    X(GetAdapterDisplayMode, false)                                                                          \
    X(GetAdapterModeCount, true)                                                                             \
    X(EnumAdapterModes, false)                                                                               \
    X(CreateDevice, false)                                                                                   \
    X(TestCooperativeLevel, false)                                                                           \
    X(Reset, false)                                                                                          \
    X(Present, false)                                                                                        \
    X(EvictManagedResources, false)                                                                          \
    X(GetRenderTarget, false)                                                                                \
    X(GetDepthStencilSurface, false)                                                                         \
    X(SetRenderTarget, false)                                                                                \
    X(SetDepthStencilSurface, false)                                                                         \
    X(BeginScene, false)                                                                                     \
    X(EndScene, false)                                                                                       \
    X(Clear, false)                                                                                          \
    X(SetViewport, false)                                                                                    \
    X(SetRenderState, false)                                                                                 \
    X(SetSamplerState, false)                                                                                \
    X(SetTexture, false)                                                                                     \
    X(CreateTexture, false)                                                                                  \
    X(CreateRenderTarget, false)                                                                             \
    X(CreateDepthStencilSurface, false)                                                                      \
    X(CreateOffscreenPlainSurface, false)                                                                    \
    X(UpdateSurface, false)                                                                                  \
    X(GetRenderTargetData, false)                                                                            \
    X(LoadSurfaceFromSurface, false)                                                                         \
    X(CreateVertexBuffer, false)                                                                             \
    X(CreateIndexBuffer, false)                                                                              \
    X(CreateVertexDeclaration, false)                                                                        \
    X(SetVertexDeclaration, false)                                                                           \
    X(SetStreamSource, false)                                                                                \
    X(SetIndices, false)                                                                                     \
    X(CreateVertexShader, false)                                                                             \
    X(CreatePixelShader, false)                                                                              \
    X(SetVertexShader, false)                                                                                \
    X(SetPixelShader, false)                                                                                 \
    X(SetVertexShaderConstantF, false)                                                                       \
    X(SetPixelShaderConstantF, false)                                                                        \
    X(DrawPrimitive, false)                                                                                  \
    X(DrawIndexedPrimitive, false)                                                                           \
    X(BeginPerfEvent, true)                                                                                  \
    X(EndPerfEvent, true)                                                                                    \
    X(GetDesc, false)                                                                                        \
    X(LockRect, false)                                                                                       \
    X(UnlockRect, false)                                                                                     \
    X(GetLevelCount, true)                                                                                   \
    X(GetLevelDesc, false)                                                                                   \
    X(GetSurfaceLevel, false)                                                                                \
    X(Lock, false)                                                                                           \
    X(Unlock, false)                                                                                         \
    X(GetDeclaration, false)

enum class GraphicsCall : uint16_t {
#define CV_GRAPHICS_CALL_ENUM(name, isCount) name,
    CV_GRAPHICS_CALLS(CV_GRAPHICS_CALL_ENUM)
#undef CV_GRAPHICS_CALL_ENUM
};

const char* GetGraphicsCallName(GraphicsCall call);
// Whether the call's result is a count or depth rather than a GraphicsResult.
bool IsCountResult(GraphicsCall call);
// Whether the call makes an object (the calls a "creation fails" script counts).
bool IsCreationCall(GraphicsCall call);

// One argument. mValue holds integers, flags, float bits, object and window numbers; mBytes holds byte
// arguments (UTF-16 little-endian for text). mKind only chooses how the argument is printed.
struct CallArg {
    enum Kind : uint8_t { eUnsigned, eSigned, eHex, eFloat, eFormat, eBool, eObject, eWindow, eBytes, eText };
    Kind mKind = eUnsigned;
    uint32_t mValue = 0;
    std::string mBytes;

    bool operator==(const CallArg&) const = default;
};

struct CallRecord {
    GraphicsCall mCall = GraphicsCall::CreateSystem;
    uint32_t mTarget = 0; // the object called, 0 for the backend itself
    std::vector<CallArg> mArgs;
    int32_t mResult = 0;
    uint32_t mReturned = 0; // the object handed out, 0 for none

    bool operator==(const CallRecord&) const = default;
    // "#2 CreateTexture(64, 64, 1, 0x1, A8R8G8B8, 0) = OK -> #5". Byte arguments print as their size
    // ("<48 bytes>"), text arguments as the text.
    std::string Format() const;
};

class CallLog {
public:
    void Append(CallRecord record) { mRecords.push_back(std::move(record)); }
    void Clear() { mRecords.clear(); }
    size_t GetSize() const { return mRecords.size(); }
    const CallRecord& operator[](size_t i) const { return mRecords[i]; }
    const std::vector<CallRecord>& GetRecords() const { return mRecords; }

    // The records of one call, in order.
    std::vector<CallRecord> Filter(GraphicsCall call) const;
    // Every record formatted, one per line.
    std::string Format() const;

    bool operator==(const CallLog&) const = default;

private:
    std::vector<CallRecord> mRecords;
};

} // namespace platform
