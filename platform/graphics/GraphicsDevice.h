// The graphics layer: the system object (adapters, capabilities, format checks, display modes, device
// creation), the device, and the objects a device makes. A backend implements these interfaces (the
// recording backend in platform/graphics/recording/, an OpenGL one); the renderer uses nothing else.
//
// The shape is Direct3D 9's, cut to the calls the renderer makes, with its result codes and numbers
// (GraphicsCodes.h, GraphicsStates.h):
// - Reference counting: every object starts with one reference held by whoever created it; every call
//   that hands out an object (Create*, GetRenderTarget, GetDepthStencilSurface, GetSurfaceLevel) gives
//   the caller one more reference, which the caller gives back with Release. A texture's level
//   surfaces share the texture's count. Binding an object to the device takes no reference: an object
//   released while bound is unbound.
// - Out-parameters are written only on success (left null / untouched otherwise).
// - Device loss: Present reports D3DERR_DEVICELOST; TestCooperativeLevel then answers
//   D3DERR_DEVICELOST while the device cannot be reset and D3DERR_DEVICENOTRESET once it can; Reset
//   needs every D3DPOOL_DEFAULT object (and every extra reference to the back buffer and the automatic
//   depth surface) released first. A reset returns every state to its default, binds the new back buffer
//   and depth surface and sets the viewport to the back buffer.
// - Setting render target 0 also sets the viewport to that target's whole size.
// - A surface, vertex buffer or index buffer is locked whole; a lock stays open until its unlock.
// Main thread only.
#pragma once
#include <cstdint>

#include "platform/graphics/GraphicsCodes.h"
#include "platform/graphics/GraphicsStates.h"
#include "platform/graphics/GraphicsStructs.h"

namespace platform {

class GraphicsObject {
public:
    // Both answer the count after the change; an object whose count reaches 0 is gone.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~GraphicsObject() = default;
};

class GraphicsSurface : public GraphicsObject {
public:
    virtual GraphicsResult GetDesc(GraphicsSurfaceDesc* desc) = 0;
    // Locks the whole surface. D3DLOCK_READONLY: nothing written reaches the surface;
    // kGraphicsLockWritesWhole: the caller overwrites all of it. Surfaces of D3DPOOL_DEFAULT lock only
    // when made lockable (a lockable back buffer; a dynamic texture's level).
    virtual GraphicsResult LockRect(GraphicsLockedRect* locked, uint32_t flags) = 0;
    virtual GraphicsResult UnlockRect() = 0;
};

class GraphicsTexture : public GraphicsObject {
public:
    virtual uint32_t GetLevelCount() = 0;
    virtual GraphicsResult GetLevelDesc(uint32_t level, GraphicsSurfaceDesc* desc) = 0;
    virtual GraphicsResult GetSurfaceLevel(uint32_t level, GraphicsSurface** surface) = 0;
};

class GraphicsVertexBuffer : public GraphicsObject {
public:
    // Locks the whole buffer. D3DLOCK_DISCARD (dynamic buffers only) hands out fresh contents.
    virtual GraphicsResult Lock(void** data, uint32_t flags) = 0;
    virtual GraphicsResult Unlock() = 0;
};

class GraphicsIndexBuffer : public GraphicsObject {
public:
    virtual GraphicsResult Lock(void** data, uint32_t flags) = 0;
    virtual GraphicsResult Unlock() = 0;
};

class GraphicsVertexDeclaration : public GraphicsObject {
public:
    // With elements null, answers in *count the number of elements with the end element; otherwise
    // copies that many into elements (*count must be at least as large).
    virtual GraphicsResult GetDeclaration(GraphicsVertexElement* elements, uint32_t* count) = 0;
};

class GraphicsVertexShader : public GraphicsObject {};
class GraphicsPixelShader : public GraphicsObject {};

class GraphicsDevice : public GraphicsObject {
public:
    // ---- the device itself ----
    virtual GraphicsResult TestCooperativeLevel() = 0;
    virtual GraphicsResult GetDeviceCaps(GraphicsCaps* caps) = 0;
    virtual GraphicsResult Reset(GraphicsPresentParameters* parameters) = 0;
    // Shows the back buffer in the window (null: the device's window).
    virtual GraphicsResult Present(void* destWindow) = 0;
    virtual GraphicsResult EvictManagedResources() = 0;

    // ---- targets, scene, clears, viewport ----
    // Index 0 of GetRenderTarget after creation or reset is the back buffer.
    virtual GraphicsResult GetRenderTarget(uint32_t index, GraphicsSurface** surface) = 0;
    virtual GraphicsResult GetDepthStencilSurface(GraphicsSurface** surface) = 0;
    // Target 0 cannot be null; index must lie below the caps' NumSimultaneousRTs.
    virtual GraphicsResult SetRenderTarget(uint32_t index, GraphicsSurface* surface) = 0;
    virtual GraphicsResult SetDepthStencilSurface(GraphicsSurface* surface) = 0;
    virtual GraphicsResult BeginScene() = 0;
    virtual GraphicsResult EndScene() = 0;
    // Clears the current viewport of the bound targets. color is A<<24 | R<<16 | G<<8 | B.
    virtual GraphicsResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual GraphicsResult SetViewport(const GraphicsViewport* viewport) = 0;

    // ---- states ----
    virtual GraphicsResult SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual GraphicsResult SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual GraphicsResult SetTexture(uint32_t sampler, GraphicsTexture* texture) = 0;

    // ---- textures and surfaces ----
    virtual GraphicsResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                         uint32_t format, uint32_t pool, GraphicsTexture** texture) = 0;
    virtual GraphicsResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                              uint32_t multiSample, uint32_t multiSampleQuality,
                                              bool lockable, GraphicsSurface** surface) = 0;
    virtual GraphicsResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                     uint32_t multiSample, uint32_t multiSampleQuality,
                                                     bool discard, GraphicsSurface** surface) = 0;
    virtual GraphicsResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                       uint32_t pool, GraphicsSurface** surface) = 0;
    // Whole-surface copies: a SYSTEMMEM source into a DEFAULT destination of the same format and size;
    // a DEFAULT render target into a SYSTEMMEM surface of the same format and size.
    virtual GraphicsResult UpdateSurface(GraphicsSurface* source, GraphicsSurface* dest) = 0;
    virtual GraphicsResult GetRenderTargetData(GraphicsSurface* renderTarget, GraphicsSurface* dest) = 0;
    // Whole-surface copy between any two surfaces, converting the format. Surfaces of one format that
    // hold the same blocks copy block for block, whatever their sizes say (a texture level smaller than
    // a compressed block and its staging surface rounded up to whole blocks); other sizes scale, which
    // the recording backend refuses.
    virtual GraphicsResult LoadSurfaceFromSurface(GraphicsSurface* dest, GraphicsSurface* source) = 0;

    // ---- geometry ----
    virtual GraphicsResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t pool,
                                              GraphicsVertexBuffer** buffer) = 0;
    // format: D3DFMT_INDEX16 or D3DFMT_INDEX32.
    virtual GraphicsResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                             GraphicsIndexBuffer** buffer) = 0;
    // elements ends with the end element (stream 0xFF, type D3DDECLTYPE_UNUSED).
    virtual GraphicsResult CreateVertexDeclaration(const GraphicsVertexElement* elements,
                                                   GraphicsVertexDeclaration** declaration) = 0;
    virtual GraphicsResult SetVertexDeclaration(GraphicsVertexDeclaration* declaration) = 0;
    virtual GraphicsResult SetStreamSource(uint32_t stream, GraphicsVertexBuffer* buffer, uint32_t offset,
                                           uint32_t stride) = 0;
    virtual GraphicsResult SetIndices(GraphicsIndexBuffer* buffer) = 0;

    // ---- shaders ----
    // byteCode holds byteSize bytes of compiled shader tokens: the version token first (not above the
    // caps'), then the body closed by the end token 0x0000FFFF; code without an end token is refused.
    virtual GraphicsResult CreateVertexShader(const void* byteCode, uint32_t byteSize,
                                              GraphicsVertexShader** shader) = 0;
    virtual GraphicsResult CreatePixelShader(const void* byteCode, uint32_t byteSize,
                                             GraphicsPixelShader** shader) = 0;
    virtual GraphicsResult SetVertexShader(GraphicsVertexShader* shader) = 0;
    virtual GraphicsResult SetPixelShader(GraphicsPixelShader* shader) = 0;
    // count float4 registers from data into registers start... of the stage.
    virtual GraphicsResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual GraphicsResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;

    // ---- draws ----
    virtual GraphicsResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual GraphicsResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                                uint32_t vertexCount, uint32_t startIndex,
                                                uint32_t primitiveCount) = 0;

    // ---- profiler markers: a named, coloured bracket; both answer the nesting depth after the call ----
    virtual int32_t BeginPerfEvent(uint32_t color, const char16_t* name) = 0;
    virtual int32_t EndPerfEvent() = 0;
};

class GraphicsSystem : public GraphicsObject {
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual GraphicsResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                                GraphicsAdapterIdentifier* identifier) = 0;
    virtual GraphicsResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, GraphicsCaps* caps) = 0;
    // Whether a format can serve a resource type with a usage (creation usages and query usages).
    virtual GraphicsResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                             uint32_t usage, uint32_t resourceType, uint32_t checkFormat) = 0;
    virtual GraphicsResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType,
                                                  uint32_t adapterFormat, uint32_t renderTargetFormat,
                                                  uint32_t depthStencilFormat) = 0;
    // The desktop's mode now; its format is the format the adapter's checks are made against.
    virtual GraphicsResult GetAdapterDisplayMode(uint32_t adapter, GraphicsDisplayMode* mode) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) = 0;
    virtual GraphicsResult EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t mode,
                                            GraphicsDisplayMode* displayMode) = 0;
    // parameters->BackBufferWidth and Height are used as given (a full-screen size must be a display
    // mode of the back buffer's format).
    virtual GraphicsResult CreateDevice(uint32_t adapter, uint32_t deviceType, void* focusWindow,
                                        uint32_t behaviorFlags, GraphicsPresentParameters* parameters,
                                        GraphicsDevice** device) = 0;
};

} // namespace platform
