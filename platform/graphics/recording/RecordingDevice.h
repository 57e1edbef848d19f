// The recording device: a graphics device that logs every call, keeps every object's contents and the
// device's state, and behaves as the renderer's oracle: it fails calls where Direct3D 9 fails them.
//
// Rules checked (strict mode only, RecordingOptions::mbStrict):
// - Reset fails with D3DERR_INVALIDCALL while any D3DPOOL_DEFAULT object of the device lives or anyone
//   holds a reference to the back buffer or the automatic depth surface.
// - SetRenderTarget(0, ...) sets the viewport to the whole target.
// - Viewports lie inside render target 0; draws happen between BeginScene and EndScene, and Present
//   outside them; draws need a declaration and bound streams large enough, indexed draws an index
//   buffer large enough, with every index inside the range the draw names; shader constants stay
//   within the stage's registers; a discarding lock needs a dynamic buffer; textures bound for
//   sampling are not in system memory.
// Always checked: formats against the profile, bindings of the right kind of surface, locks of
// lockable surfaces, clears of depth or stencil that is there, shader versions within the caps, shader
// code closed by its end token, declaration types within the caps, every resource (the swap chain
// included) within the adapter's memory.
//
// A lost device (Present reported D3DERR_DEVICELOST) draws and clears nothing until it is reset.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/GraphicsDevice.h"

namespace platform {

enum class GraphicsCall : uint16_t;
class RecordingCore;
class RecordingIndexBuffer;
class RecordingObjectState;
class RecordingSurface;
class RecordingTexture;
class RecordingVertexBuffer;
class RecordingVertexDeclaration;
template <class Interface> class RecordingShader;

class RecordingDevice final : public GraphicsDevice {
public:
    // Creation through RecordingSystem::CreateDevice, which has checked the parameters.
    RecordingDevice(std::shared_ptr<RecordingCore> core, uint32_t adapter, uint32_t behaviorFlags,
                    void* focusWindow, const GraphicsPresentParameters& parameters);

    uint32_t AddRef() override;
    uint32_t Release() override;

    GraphicsResult TestCooperativeLevel() override;
    GraphicsResult GetDeviceCaps(GraphicsCaps* caps) override;
    GraphicsResult Reset(GraphicsPresentParameters* parameters) override;
    GraphicsResult Present(void* destWindow) override;
    GraphicsResult EvictManagedResources() override;

    GraphicsResult GetRenderTarget(uint32_t index, GraphicsSurface** surface) override;
    GraphicsResult GetDepthStencilSurface(GraphicsSurface** surface) override;
    GraphicsResult SetRenderTarget(uint32_t index, GraphicsSurface* surface) override;
    GraphicsResult SetDepthStencilSurface(GraphicsSurface* surface) override;
    GraphicsResult BeginScene() override;
    GraphicsResult EndScene() override;
    GraphicsResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    GraphicsResult SetViewport(const GraphicsViewport* viewport) override;

    GraphicsResult SetRenderState(uint32_t state, uint32_t value) override;
    GraphicsResult SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    GraphicsResult SetTexture(uint32_t sampler, GraphicsTexture* texture) override;

    GraphicsResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 uint32_t format, uint32_t pool, GraphicsTexture** texture) override;
    GraphicsResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                      uint32_t multiSampleQuality, bool lockable,
                                      GraphicsSurface** surface) override;
    GraphicsResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                             uint32_t multiSample, uint32_t multiSampleQuality, bool discard,
                                             GraphicsSurface** surface) override;
    GraphicsResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                               uint32_t pool, GraphicsSurface** surface) override;
    GraphicsResult UpdateSurface(GraphicsSurface* source, GraphicsSurface* dest) override;
    GraphicsResult GetRenderTargetData(GraphicsSurface* renderTarget, GraphicsSurface* dest) override;
    GraphicsResult LoadSurfaceFromSurface(GraphicsSurface* dest, GraphicsSurface* source) override;

    GraphicsResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t pool,
                                      GraphicsVertexBuffer** buffer) override;
    GraphicsResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                     GraphicsIndexBuffer** buffer) override;
    GraphicsResult CreateVertexDeclaration(const GraphicsVertexElement* elements,
                                           GraphicsVertexDeclaration** declaration) override;
    GraphicsResult SetVertexDeclaration(GraphicsVertexDeclaration* declaration) override;
    GraphicsResult SetStreamSource(uint32_t stream, GraphicsVertexBuffer* buffer, uint32_t offset,
                                   uint32_t stride) override;
    GraphicsResult SetIndices(GraphicsIndexBuffer* buffer) override;

    GraphicsResult CreateVertexShader(const void* byteCode, uint32_t byteSize,
                                      GraphicsVertexShader** shader) override;
    GraphicsResult CreatePixelShader(const void* byteCode, uint32_t byteSize,
                                     GraphicsPixelShader** shader) override;
    GraphicsResult SetVertexShader(GraphicsVertexShader* shader) override;
    GraphicsResult SetPixelShader(GraphicsPixelShader* shader) override;
    GraphicsResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    GraphicsResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;

    GraphicsResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    GraphicsResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                        uint32_t vertexCount, uint32_t startIndex,
                                        uint32_t primitiveCount) override;

    int32_t BeginPerfEvent(uint32_t color, const char16_t* name) override;
    int32_t EndPerfEvent() override;

    // ---- what tests look at ----
    uint32_t GetId() const { return mId; }
    uint32_t GetRenderStateValue(uint32_t state) const;
    uint32_t GetSamplerStateValue(uint32_t sampler, uint32_t type) const;
    const GraphicsViewport& GetViewport() const { return mViewport; }
    RecordingSurface* GetBoundRenderTarget(uint32_t index) const;
    RecordingSurface* GetBoundDepthStencil() const { return mpDepthStencil; }
    RecordingTexture* GetBoundTexture(uint32_t sampler) const;
    RecordingSurface* GetBackBuffer() const { return mpBackBuffer; }
    RecordingSurface* GetAutoDepthStencil() const { return mpAutoDepthStencil; }
    const GraphicsPresentParameters& GetPresentParameters() const { return mParameters; }
    uint32_t GetBehaviorFlags() const { return mBehaviorFlags; }
    const float* GetVertexShaderConstants() const { return mVertexConstants.data(); }
    const float* GetPixelShaderConstants() const { return mPixelConstants.data(); }
    bool IsLost() const { return mLoss != eOperational; }
    bool IsInScene() const { return mbInScene; }
    uint32_t GetPresentCount() const { return mPresentCount; }
    uint32_t GetDrawCount() const { return mDrawCount; }
    int32_t GetPerfEventDepth() const { return mPerfDepth; }
    // D3DPOOL_DEFAULT objects of this device alive now.
    int32_t GetDefaultPoolCount() const { return mDefaultPoolCount; }

    // ---- for the backend and the device's objects ----
    RecordingCore& GetCore() const { return *mpCore; }
    // The device is lost now; the next lostTestCalls TestCooperativeLevel calls answer
    // D3DERR_DEVICELOST, the ones after them D3DERR_DEVICENOTRESET.
    void Lose(uint32_t lostTestCalls);
    // Objects hold the device; it goes when neither the caller nor any object holds it.
    void HoldInternal() { ++mInternalRefs; }
    void ReleaseInternal();
    void CountDefaultPool(int32_t delta) { mDefaultPoolCount += delta; }
    // An object going away is unbound wherever it is bound.
    void Unbind(const void* object);
    bool IsStrict() const;

private:
    enum Loss { eOperational, eLost, eNotReset };
    struct Stream {
        RecordingVertexBuffer* mpBuffer = nullptr;
        uint32_t mOffset = 0;
        uint32_t mStride = 0;
    };

    ~RecordingDevice() override;
    void CreateSwapChain();
    void ReleaseSwapChain();
    void ResetState();
    GraphicsResult CheckTargetsAndViewport() const;
    GraphicsResult CheckDraw(uint32_t type, uint32_t firstVertex, uint32_t vertexCount) const;
    // CreateRenderTarget and CreateDepthStencilSurface: `flag` is the call's last argument as logged.
    GraphicsResult CreateStandaloneSurface(GraphicsCall call, uint32_t usage, uint32_t width, uint32_t height,
                                           uint32_t format, uint32_t multiSample, uint32_t multiSampleQuality,
                                           bool flag, bool lockable, GraphicsSurface** surface);
    // Create{Vertex,Pixel}Shader: code the device's shader version takes makes a shader of the stage.
    template <class Interface>
    GraphicsResult CreateShader(GraphicsCall call, const void* byteCode, uint32_t byteSize, uint32_t version,
                                Interface** shader);
    // Set{Vertex,Pixel}Shader: the stage's slot takes this device's shader of the stage, or none.
    template <class Interface>
    GraphicsResult SetShader(GraphicsCall call, Interface* shader, const void*& slot);
    // Set{Vertex,Pixel}ShaderConstantF into the stage's registers.
    GraphicsResult SetShaderConstants(GraphicsCall call, std::vector<float>& registers, uint32_t start,
                                      const float* data, uint32_t count);
    void FillTargets(uint32_t flags, uint32_t color, float z, uint32_t stencil);
    void DeleteIfUnheld();

    std::shared_ptr<RecordingCore> mpCore;
    uint32_t mId;
    uint32_t mRefs = 1;
    uint32_t mInternalRefs = 0;
    uint32_t mAdapter;
    uint32_t mBehaviorFlags;
    void* mpFocusWindow;
    GraphicsPresentParameters mParameters;
    GraphicsCaps mCaps;

    Loss mLoss = eOperational;
    uint32_t mLostTestsLeft = 0;
    bool mbInScene = false;
    uint32_t mPresentCount = 0;
    uint32_t mDrawCount = 0;
    int32_t mPerfDepth = 0;
    int32_t mDefaultPoolCount = 0;

    std::vector<uint32_t> mRenderStates;
    std::vector<uint32_t> mSamplerStates; // sampler * kGraphicsSamplerStateCount + type
    GraphicsViewport mViewport;
    RecordingSurface* mpBackBuffer = nullptr;
    RecordingSurface* mpAutoDepthStencil = nullptr;
    std::vector<RecordingSurface*> mRenderTargets;
    RecordingSurface* mpDepthStencil = nullptr;
    std::vector<RecordingTexture*> mTextures;
    std::vector<Stream> mStreams;
    RecordingIndexBuffer* mpIndices = nullptr;
    RecordingVertexDeclaration* mpDeclaration = nullptr;
    const void* mpVertexShader = nullptr;
    const void* mpPixelShader = nullptr;
    std::vector<float> mVertexConstants;
    std::vector<float> mPixelConstants;
};

} // namespace platform
