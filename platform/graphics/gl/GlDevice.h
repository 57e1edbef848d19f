// The OpenGL 4.5 core device: Direct3D 9's conventions (GraphicsDevice.h) on a GL context.
//
// How the conventions are kept:
// - Every target, the back buffer included, is a GL texture drawn through one framebuffer object,
//   upside down in GL's terms: clip-space y is negated (cv_pos_fixup), so GL row 0 holds the top row
//   and memory, textures and locks all keep Direct3D's top-row-first order. Present blits the back
//   buffer to the window flipped the right way up. The negation mirrors winding, so the cull modes
//   map Direct3D's clockwise to GL's counter-clockwise.
// - Pixel centres: positions move half a pixel (cv_pos_fixup.xy = 1/width, 1/height of the viewport)
//   so that a vertex at a whole pixel coordinate lands on that pixel's centre as in Direct3D.
// - Depth keeps Direct3D's 0..1 clip range (glClipControl); the viewport's MinZ..MaxZ is the depth range.
// - Clears cover the viewport only (a scissor) with every write mask on, and write the packed colour
//   as it is, sRGB writing or not.
// - The blend colour starts white, as Direct3D's blend factor; the alpha test is done in the pixel
//   stage the device links (GlProgram.h).
// - sRGB: 8-bit colour formats are stored in their sRGB forms; a sampler decodes only with
//   D3DSAMP_SRGBTEXTURE, and D3DRS_SRGBWRITEENABLE turns on encoding of writes.
// - The device is never lost: Present always succeeds, TestCooperativeLevel answers D3D_OK, and Reset
//   re-creates the back buffer and depth surface at the new size.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/gl/GlApi.h"
#include "platform/graphics/gl/GlFrameCapture.h"
#include "platform/graphics/recording/CapsProfile.h"

namespace platform::gl {

class GlContext;
class GlIndexBuffer;
class GlSurface;
class GlTexture;
class GlVertexBuffer;
class GlVertexDeclaration;
struct GlProgram;
struct TranslatedShader;

class GlDevice final : public GraphicsDevice {
public:
    // Takes the context (current on the calling thread); parameters are checked by the system.
    GlDevice(std::unique_ptr<GlContext> context, const CapsProfile& profile,
             const GraphicsPresentParameters& parameters);
    // False when the swap chain could not be made (the caller releases the device).
    bool Initialize();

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

    // ---- for the device's objects ----
    void MakeCurrent();
    void HoldInternal() { ++mInternalRefs; }
    void ReleaseInternal();
    // An object going away is unbound wherever it is bound, and programs linked with a shader go.
    void Unbind(const void* object);
    const CapsProfile& GetProfile() const { return mProfile; }

private:
    struct Stream {
        GlVertexBuffer* mpBuffer = nullptr;
        uint32_t mOffset = 0;
        uint32_t mStride = 0;
        bool operator==(const Stream&) const = default;
    };
    // Registers set since the program last received them: only those are sent.
    struct DirtyRegisters {
        uint32_t mLow = 0;
        uint32_t mHigh = 0; // empty when mLow == mHigh
        void Add(uint32_t start, uint32_t count) {
            mLow = mLow == mHigh ? start : std::min(mLow, start);
            mHigh = std::max(mHigh, start + count);
        }
    };

    ~GlDevice() override;
    void DeleteIfUnheld();
    bool CreateSwapChain();
    void ReleaseSwapChain();
    void ResetState();
    GraphicsResult CreateSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t usage,
                                 uint32_t pool, bool lockable, GlSurface** surface);
    // GL's state from the device's before a draw or clear.
    void ApplyTargets();
    void ApplyViewport();
    // Whether the viewport starts at the origin and reaches past every bound target and the depth target.
    bool ViewportCoversTargets() const;
    // The window's centre pixel as its framebuffer holds it now, reported on the console.
    void ReportFirstWindowFrame(int width, int height);
    // The back buffer written as a picture file (GlFrameCapture.h, FrameCaptureRequest.h).
    void CaptureFrame(GLint width, GLint height, const std::string& path);
    void ApplyRenderStates();
    void ApplySamplers();
    bool ApplyProgram();
    bool ApplyVertexInput();
    GraphicsResult CheckDraw(uint32_t type, uint64_t vertices) const;
    bool StreamsHoldVertices(uint64_t firstVertex, uint64_t vertexCount) const;
    // The bound index buffer holds the indices, each in minIndex .. minIndex + vertexCount - 1.
    bool IndicesInRange(uint32_t startIndex, uint64_t indexCount, uint32_t minIndex,
                        uint32_t vertexCount) const;
    // GL counts vertices and indices in a signed int.
    static constexpr uint64_t kMaxDrawCount = 0x7FFFFFFF;
    void SetShaderConstants(std::vector<float>& registers, uint32_t start, const float* data, uint32_t count,
                            DirtyRegisters& dirty);

    std::unique_ptr<GlContext> mpContext;
    CapsProfile mProfile;
    GraphicsPresentParameters mParameters;
    uint32_t mRefs = 1;
    uint32_t mInternalRefs = 0;
    bool mbInScene = false;
    int32_t mPerfDepth = 0;
    // The first frame shown in a window is reported once (its size and centre pixel as the window holds
    // them), so a window that shows nothing can be told from a device that drew nothing.
    bool mbFirstWindowFrameReported = false;
    GlFrameCapture mFrameCapture;

    GlSurface* mpBackBuffer = nullptr;
    GlSurface* mpAutoDepthStencil = nullptr;
    std::vector<GlSurface*> mRenderTargets;
    GlSurface* mpDepthStencil = nullptr;
    GraphicsViewport mViewport;
    std::vector<uint32_t> mRenderStates;
    std::vector<uint32_t> mSamplerStates; // sampler * kGraphicsSamplerStateCount + type
    std::vector<GlTexture*> mTextures;
    std::vector<Stream> mStreams;
    GlIndexBuffer* mpIndices = nullptr;
    GlVertexDeclaration* mpDeclaration = nullptr;
    const void* mpVertexShader = nullptr;
    const void* mpPixelShader = nullptr;
    const TranslatedShader* mpVertexTranslated = nullptr;
    const TranslatedShader* mpPixelTranslated = nullptr;
    std::vector<float> mVertexConstants;
    std::vector<float> mPixelConstants;
    std::map<std::pair<const void*, const void*>, std::unique_ptr<GlProgram>> mPrograms;

    // GL objects of the device, and what is stale in GL.
    GLuint mFramebuffer = 0;
    GLuint mPresentFramebuffer = 0;
    GLuint mVertexArray = 0;
    GLuint mSamplers[16] = {};
    bool mbTargetsDirty = true;
    bool mbViewportDirty = true;
    bool mbStatesDirty = true;
    uint32_t mDirtySamplers = 0xFFFF;
    DirtyRegisters mVertexDirty;
    DirtyRegisters mPixelDirty;
    bool mbVertexInputDirty = true;
    GlProgram* mpProgram = nullptr;
    uint32_t mEnabledAttributes = 0; // bit n: attribute location n reads a stream
};

} // namespace platform::gl
