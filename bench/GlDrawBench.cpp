// Draw calls per second on Mesa's software rasteriser: through the graphics layer's OpenGL device
// (stream, constant and draw per call, the way the renderer issues them) beside the same draws issued
// straight to GL on the same context with the same work: the program linked from the same translated
// shaders (same uniform arrays and fix-ups), one register of the pixel constants sent and one draw per
// call. Each draw covers one pixel, so the figures are the calls' own cost. The counter x_direct is the
// layer's rate over GL's (1 would mean the layer costs nothing); both rates are printed as draws/s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/gl/GlApi.h"
#include "platform/graphics/gl/GlBackend.h"
#include "platform/graphics/gl/GlProgram.h"
#include "platform/graphics/gl/GlslTranslator.h"
#include "tools/ShaderAssembler.h"

namespace {

using namespace platform;

constexpr uint32_t kDrawsPerBatch = 1000;
constexpr uint32_t kTargetSide = 64;

struct Vertex {
    float x, y, z, w;
};

// A triangle covering about one pixel's centre near the top-left corner.
const Vertex kTriangle[3] = {
    {-1.0f, 1.0f, 0.5f, 1.0f}, {-0.94f, 1.0f, 0.5f, 1.0f}, {-1.0f, 0.94f, 0.5f, 1.0f}};

const char kVertexAssembly[] = "vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n";

const char kPixelAssembly[] = "ps_3_0\nmov oC0, c0\n";
// The pair as the device links it: translated from the same token streams, alpha test included.
std::unique_ptr<gl::GlProgram> LinkDirect(const ShaderAssembly& vsCode, const ShaderAssembly& psCode) {
    gl::TranslatedShader vertex, pixel;
    std::string error;
    if (!gl::TranslateShader(vsCode.mTokens.data(), vsCode.mTokens.size() * 4, &vertex, &error) ||
        !gl::TranslateShader(psCode.mTokens.data(), psCode.mTokens.size() * 4, &pixel, &error))
        return nullptr;
    return gl::LinkGlProgram(vertex, pixel, &error);
}

void BM_GlDrawCalls(benchmark::State& state) {
    GraphicsSystem* system = gl::CreateGlSystem(kGraphicsSdkVersion, gl::GlContextKind::eHeadless);
    if (!system) {
        state.SkipWithError("no OpenGL context without a display");
        return;
    }
    GraphicsPresentParameters p;
    p.BackBufferWidth = p.BackBufferHeight = kTargetSide;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = true;
    GraphicsDevice* device = nullptr;
    system->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    const ShaderAssembly vsCode = AssembleShader(kVertexAssembly), psCode = AssembleShader(kPixelAssembly);
    GraphicsVertexShader* vs = nullptr;
    GraphicsPixelShader* ps = nullptr;
    GraphicsVertexDeclaration* declaration = nullptr;
    GraphicsVertexBuffer* buffer = nullptr;
    const GraphicsVertexElement elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                              {kDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    if (!device ||
        Failed(device->CreateVertexShader(vsCode.mTokens.data(), uint32_t(vsCode.mTokens.size() * 4), &vs)) ||
        Failed(device->CreatePixelShader(psCode.mTokens.data(), uint32_t(psCode.mTokens.size() * 4), &ps)) ||
        Failed(device->CreateVertexDeclaration(elements, &declaration)) ||
        Failed(device->CreateVertexBuffer(sizeof(kTriangle), 0, D3DPOOL_MANAGED, &buffer))) {
        state.SkipWithError("the OpenGL device refused the benchmark's objects");
        return;
    }
    void* data = nullptr;
    buffer->Lock(&data, 0);
    std::memcpy(data, kTriangle, sizeof(kTriangle));
    buffer->Unlock();
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetVertexDeclaration(declaration);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);

    // The direct path, on the device's context (current after every device call).
    std::unique_ptr<gl::GlProgram> linked = LinkDirect(vsCode, psCode);
    if (!linked || linked->mPixelConstants < 0) {
        state.SkipWithError("the direct path's program did not link");
        return;
    }
    const GLuint program = linked->mProgram;
    const GLint colourLocation = linked->mPixelConstants;
    // The fix-up and alpha test the device sends once for this target and state.
    const float fixup[4] = {1.0f / float(kTargetSide), 1.0f / float(kTargetSide), 1.0f, -1.0f};
    const float alwaysPass[2] = {float(D3DCMP_ALWAYS), 0.0f};
    glProgramUniform4fv(program, linked->mPosFixup, 1, fixup);
    glProgramUniform2fv(program, linked->mAlphaTest, 1, alwaysPass);
    GLuint directBuffer = 0, directArray = 0;
    glCreateBuffers(1, &directBuffer);
    glNamedBufferData(directBuffer, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
    glCreateVertexArrays(1, &directArray);
    glVertexArrayVertexBuffer(directArray, 0, directBuffer, 0, sizeof(Vertex));
    glVertexArrayAttribFormat(directArray, 0, 4, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(directArray, 0, 0);
    glEnableVertexArrayAttrib(directArray, 0);

    double layerSeconds = 0, directSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        device->BeginScene();
        for (uint32_t i = 0; i < kDrawsPerBatch; ++i) {
            const float colour[4] = {float(i & 0xFF) / 255.0f, 0, 0, 1};
            device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
            device->SetPixelShaderConstantF(0, colour, 1);
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
        }
        device->EndScene();
        glFinish();
        layerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        // The device's framebuffer stays bound: both paths draw into the same target.
        GLint previousProgram = 0, previousArray = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
        start = std::chrono::steady_clock::now();
        glUseProgram(program);
        glBindVertexArray(directArray);
        for (uint32_t i = 0; i < kDrawsPerBatch; ++i) {
            const float colour[4] = {float(i & 0xFF) / 255.0f, 0, 0, 1};
            glProgramUniform4fv(program, colourLocation, 1, colour);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glFinish();
        directSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        glUseProgram(GLuint(previousProgram));
        glBindVertexArray(GLuint(previousArray));
    }
    const double draws = double(state.iterations()) * kDrawsPerBatch;
    state.counters["layer_draws_per_s"] = draws / layerSeconds;
    state.counters["direct_draws_per_s"] = draws / directSeconds;
    state.counters["x_direct"] = directSeconds / layerSeconds;

    glDeleteVertexArrays(1, &directArray);
    glDeleteBuffers(1, &directBuffer);
    linked.reset(); // while the context lives
    buffer->Release();
    declaration->Release();
    ps->Release();
    vs->Release();
    device->Release();
    system->Release();
}
BENCHMARK(BM_GlDrawCalls)->Unit(benchmark::kMillisecond);

} // namespace
