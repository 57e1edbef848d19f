// Geometry, shaders and draws of the OpenGL device: declarations bound to the vertex stage's
// attributes by usage, streams, indices, translated shaders linked per pair, constants and draws.
#include <algorithm>
#include <cstring>

#include "platform/graphics/gl/GlBackend.h"
#include "platform/graphics/gl/GlDevice.h"
#include "platform/graphics/gl/GlObjects.h"
#include "platform/graphics/gl/GlProgram.h"
#include "platform/graphics/recording/RecordingRules.h"

namespace platform::gl {
namespace {

// Keeps the bound declaration, streams, indices, shaders and constants as device state and turns
// them into GL state at the next draw. Setters store values and mark what must be sent again. A
// draw is first checked on the CPU; then the context is made current and targets, viewport, render
// states, samplers, program and vertex input are applied in that order. Programs are linked on
// first use and cached per shader pair. The vertex shader's attributes tie declaration elements to
// GL locations, so a new shader, declaration, stream or index buffer causes the vertex array to be
// set up again.
struct AttributeFormat {
    // A component count from 1 to 4, or GL_BGRA, which GL takes in place of a count.
    GLint mSize;
    GLenum mType;
    // Normalized integers reach the shader as 0..1 or -1..1. The others keep their value as
    // floats, so a byte of 200 reads as 200.0.
    GLboolean mbNormalized;
};

// Per declaration type (D3DDECLTYPE_FLOAT1 .. D3DDECLTYPE_FLOAT16_4). D3DCOLOR's bytes are B, G, R, A:
// GL's BGRA size swaps them into place.
const AttributeFormat kAttributeFormats[] = {
    {1, GL_FLOAT, GL_FALSE},
    {2, GL_FLOAT, GL_FALSE},
    {3, GL_FLOAT, GL_FALSE},
    {4, GL_FLOAT, GL_FALSE},
    {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE},
    {4, GL_UNSIGNED_BYTE, GL_FALSE},
    {2, GL_SHORT, GL_FALSE},
    {4, GL_SHORT, GL_FALSE},
    {4, GL_UNSIGNED_BYTE, GL_TRUE},
    {2, GL_SHORT, GL_TRUE},
    {4, GL_SHORT, GL_TRUE},
    {2, GL_UNSIGNED_SHORT, GL_TRUE},
    {4, GL_UNSIGNED_SHORT, GL_TRUE},
    {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE},
    {4, GL_INT_2_10_10_10_REV, GL_TRUE},
    {2, GL_HALF_FLOAT, GL_FALSE},
    {4, GL_HALF_FLOAT, GL_FALSE},
};

// The default stands for D3DPT_TRIANGLELIST, the one type in range without a case: CheckDraw has
// refused types outside D3DPT_POINTLIST .. D3DPT_TRIANGLEFAN before a draw gets here.
GLenum MapPrimitive(uint32_t type) {
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

// Translates code meant for one stage; refused (with a report) when it is another stage's or its version
// lies above what the caps give for the stage.
bool TranslateForStage(ShaderStage stage, const void* byteCode, uint32_t byteSize, uint32_t capsVersion,
                       TranslatedShader& translated) {
    const bool vertex = stage == ShaderStage::Vertex;
    std::string error;
    bool ok = TranslateShader(byteCode, byteSize, &translated, &error);
    // The stage comes from the code itself, so a pixel shader handed to CreateVertexShader is
    // caught at creation and not when a pair is linked.
    if (ok && translated.mStage != stage) {
        error = vertex ? "the code is a pixel shader's" : "the code is a vertex shader's";
        ok = false;
    }
    if (!ok) {
        ReportGl(0, "OpenGL: %s shader refused: %s\n", vertex ? "vertex" : "pixel", error.c_str());
        return false;
    }
    // Packed by the stage's own helper, so that the number can be compared with the caps field the
    // caller passes for that stage.
    const uint32_t version = vertex ? VertexShaderVersion(translated.mVersionMajor, translated.mVersionMinor)
                                    : PixelShaderVersion(translated.mVersionMajor, translated.mVersionMinor);
    return version <= capsVersion;
}

} // namespace

// Null is accepted here and refused by CheckDraw when a draw needs the declaration.
GraphicsResult GlDevice::SetVertexDeclaration(GraphicsVertexDeclaration* declaration) {
    mpDeclaration = static_cast<GlVertexDeclaration*>(declaration);
    mbVertexInputDirty = true;
    return D3D_OK;
}

GraphicsResult GlDevice::SetStreamSource(uint32_t stream, GraphicsVertexBuffer* buffer, uint32_t offset,
                                         uint32_t stride) {
    if (stream >= mStreams.size())
        return D3DERR_INVALIDCALL;
    const Stream bound{static_cast<GlVertexBuffer*>(buffer), offset, stride};
    // Binding the same buffer, offset and stride again leaves the vertex array as it is, so
    // repeated calls between draws cost no GL work.
    if (!(mStreams[stream] == bound)) {
        mStreams[stream] = bound;
        mbVertexInputDirty = true;
    }
    return D3D_OK;
}

// The element buffer binding is part of the vertex array, so a new index buffer dirties the vertex
// input too. Null is allowed; only indexed draws need a buffer.
GraphicsResult GlDevice::SetIndices(GraphicsIndexBuffer* buffer) {
    mpIndices = static_cast<GlIndexBuffer*>(buffer);
    mbVertexInputDirty = true;
    return D3D_OK;
}

// Translation happens once, here, and the shader object keeps the result. GL compiles nothing yet:
// linking waits in ApplyProgram until a draw shows which pixel shader it is paired with.
GraphicsResult GlDevice::CreateVertexShader(const void* byteCode, uint32_t byteSize,
                                            GraphicsVertexShader** shader) {
    TranslatedShader translated;
    if (!shader || !TranslateForStage(ShaderStage::Vertex, byteCode, byteSize,
                                      mProfile.mCaps.VertexShaderVersion, translated))
        return D3DERR_INVALIDCALL;
    *shader = new GlVertexShader(*this, std::move(translated));
    return D3D_OK;
}

GraphicsResult GlDevice::CreatePixelShader(const void* byteCode, uint32_t byteSize,
                                           GraphicsPixelShader** shader) {
    TranslatedShader translated;
    if (!shader || !TranslateForStage(ShaderStage::Pixel, byteCode, byteSize,
                                      mProfile.mCaps.PixelShaderVersion, translated))
        return D3DERR_INVALIDCALL;
    *shader = new GlPixelShader(*this, std::move(translated));
    return D3D_OK;
}

// The attribute locations come from the vertex shader's translation, so the vertex input has to be
// matched again. SetPixelShader has no such need.
GraphicsResult GlDevice::SetVertexShader(GraphicsVertexShader* shader) {
    GlVertexShader* const gl = static_cast<GlVertexShader*>(shader);
    mpVertexShader = gl;
    mpVertexTranslated = gl ? &gl->GetTranslated() : nullptr;
    mbVertexInputDirty = true;
    return D3D_OK;
}

GraphicsResult GlDevice::SetPixelShader(GraphicsPixelShader* shader) {
    GlPixelShader* const gl = static_cast<GlPixelShader*>(shader);
    mpPixelShader = gl;
    mpPixelTranslated = gl ? &gl->GetTranslated() : nullptr;
    return D3D_OK;
}

// A register is four floats: start 10 and count 3 write floats 40 to 51. There is no bounds check
// here; the callers have made sure that the registers fit.
void GlDevice::SetShaderConstants(std::vector<float>& registers, uint32_t start, const float* data,
                                  uint32_t count, DirtyRegisters& dirty) {
    std::copy(data, data + size_t(count) * 4, registers.begin() + ptrdiff_t(start) * 4);
    dirty.Add(start, count);
}

GraphicsResult GlDevice::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    // Compared by subtraction because start + count could wrap: start 10 with count 0xFFFFFFFF
    // would add up to 9 and pass. The first test keeps the subtraction from going below zero.
    if (!data || start > kVertexConstantRegisters || count > kVertexConstantRegisters - start)
        return D3DERR_INVALIDCALL;
    SetShaderConstants(mVertexConstants, start, data, count, mVertexDirty);
    return D3D_OK;
}

GraphicsResult GlDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    if (!data || start > kPixelConstantRegisters || count > kPixelConstantRegisters - start)
        return D3DERR_INVALIDCALL;
    SetShaderConstants(mPixelConstants, start, data, count, mPixelDirty);
    return D3D_OK;
}

// Needs both translated shaders, which CheckDraw guarantees. Returns false when the pair cannot be
// linked, and the draw is then refused.
bool GlDevice::ApplyProgram() {
    const auto key = std::make_pair(mpVertexShader, mpPixelShader);
    auto found = mPrograms.find(key);
    if (found == mPrograms.end()) {
        std::string error;
        std::unique_ptr<GlProgram> linked = LinkGlProgram(*mpVertexTranslated, *mpPixelTranslated, &error);
        if (!linked)
            ReportGl(0, "OpenGL: shader pair refused: %s\n", error.c_str());
        // A pair that fails is remembered as failed: it is not linked again at every draw.
        found = mPrograms.emplace(key, std::move(linked)).first;
    }
    GlProgram* const program = found->second.get();
    if (!program)
        return false;
    // Uniform values belong to a program object, so constants set while another program was
    // current never reached this one. Marking all registers dirty sends it the full current set.
    if (program != mpProgram) {
        glUseProgram(program->mProgram);
        mpProgram = program;
        mVertexDirty.Add(0, kVertexConstantRegisters);
        mPixelDirty.Add(0, kPixelConstantRegisters);
    }
    // Array elements have consecutive locations; registers past what the program reads are not sent.
    const auto send = [&](GLint location, uint32_t used, const DirtyRegisters& dirty,
                          const std::vector<float>& values) {
        // The range runs from mLow up to but not including mHigh. With 12 registers used, dirty
        // 0..20 sends registers 0 to 11, and dirty 14..20 sends nothing.
        const uint32_t high = std::min(dirty.mHigh, used);
        if (location >= 0 && dirty.mLow < high)
            glProgramUniform4fv(program->mProgram, location + GLint(dirty.mLow), GLsizei(high - dirty.mLow),
                                &values[size_t(dirty.mLow) * 4]);
    };
    send(program->mVertexConstants, program->mVertexConstantCount, mVertexDirty, mVertexConstants);
    send(program->mPixelConstants, program->mPixelConstantCount, mPixelDirty, mPixelConstants);
    // Registers cut off by the used count are forgotten too. That loses nothing: this program does
    // not read them, and a switch to another program marks everything dirty again.
    mVertexDirty = DirtyRegisters{};
    mPixelDirty = DirtyRegisters{};
    // Half a pixel to the right and down, and y negated so targets keep their top row first.
    const float fixup[4] = {1.0f / float(mViewport.Width), 1.0f / float(mViewport.Height), 1.0f, -1.0f};
    // The last values sent are kept with the program, not the device, because each program holds
    // its own copy of the uniform. A negative location means the program has no such uniform.
    if (program->mPosFixup >= 0 && std::memcmp(fixup, program->mSentFixup, sizeof(fixup)) != 0) {
        glProgramUniform4fv(program->mProgram, program->mPosFixup, 1, fixup);
        std::memcpy(program->mSentFixup, fixup, sizeof(fixup));
    }
    constexpr float kAlphaScale = 255.0f;
    // The alpha test runs in the shader: a compare function and a reference from 0 to 1. A
    // disabled test becomes D3DCMP_ALWAYS, and a reference of 0x80 becomes about 0.502. The render
    // states are read at each draw, so this does not depend on mbStatesDirty.
    const float alpha[2] = {
        float(mRenderStates[D3DRS_ALPHATESTENABLE] ? mRenderStates[D3DRS_ALPHAFUNC] : D3DCMP_ALWAYS),
        float(mRenderStates[D3DRS_ALPHAREF] & 0xFF) / kAlphaScale};
    if (program->mAlphaTest >= 0 && std::memcmp(alpha, program->mSentAlphaTest, sizeof(alpha)) != 0) {
        glProgramUniform2fv(program->mProgram, program->mAlphaTest, 1, alpha);
        std::memcpy(program->mSentAlphaTest, alpha, sizeof(alpha));
    }
    return true;
}

// Matches each declaration element with the shader attribute of the same usage and usage index,
// then points that attribute's location at the element's stream. Elements and attributes without a
// partner are both allowed.
bool GlDevice::ApplyVertexInput() {
    if (!mbVertexInputDirty)
        return true;
    mbVertexInputDirty = false;
    uint32_t enabled = 0;
    for (const GraphicsVertexElement& e : mpDeclaration->GetElements()) {
        const ShaderAttribute* attribute = nullptr;
        for (const ShaderAttribute& a : mpVertexTranslated->mAttributes)
            if (a.mUsage == e.Usage && a.mUsageIndex == e.UsageIndex)
                attribute = &a;
        // The index is in range because CreateVertexDeclaration refuses streams beyond mStreams.
        const Stream& stream = mStreams[e.Stream];
        // Locations are tracked in a 32-bit mask, where a shift by 32 or more would be undefined.
        if (!attribute || attribute->mLocation >= 32)
            continue; // the shader does not read it
        // The flag goes back up so that the next draw tries again instead of using a half-built
        // vertex array.
        if (!stream.mpBuffer) {
            mbVertexInputDirty = true;
            return false;
        }
        const AttributeFormat& f = kAttributeFormats[e.Type];
        const GLuint location = attribute->mLocation;
        // GL's binding points are numbered as the streams are. Elements that share a stream set
        // the same binding again with the same values and differ only in their offset within the
        // vertex.
        glVertexArrayVertexBuffer(mVertexArray, e.Stream, stream.mpBuffer->GetBody().GetBuffer(),
                                  GLintptr(stream.mOffset), GLsizei(stream.mStride));
        glVertexArrayAttribFormat(mVertexArray, location, f.mSize, f.mType, f.mbNormalized, e.Offset);
        glVertexArrayAttribBinding(mVertexArray, location, e.Stream);
        enabled |= 1u << location;
    }
    // Inputs the declaration does not feed read GL's constant (0, 0, 0, 1), as in Direct3D.
    for (uint32_t location = 0; location < 32; ++location) {
        // Only locations whose state differs from the last applied mask cause a GL call.
        const bool on = (enabled >> location) & 1, was = (mEnabledAttributes >> location) & 1;
        if (on && !was)
            glEnableVertexArrayAttrib(mVertexArray, location);
        else if (!on && was)
            glDisableVertexArrayAttrib(mVertexArray, location);
    }
    mEnabledAttributes = enabled;
    glVertexArrayElementBuffer(mVertexArray, mpIndices ? mpIndices->GetBody().GetBuffer() : 0);
    return true;
}

// The shared gate of both draws. The code after it relies on its result: the declaration and both
// translations are dereferenced without another check, and the count is narrowed to GLsizei.
GraphicsResult GlDevice::CheckDraw(uint32_t type, uint64_t vertices) const {
    if (!mbInScene || vertices == 0 || vertices > kMaxDrawCount || type < D3DPT_POINTLIST ||
        type > D3DPT_TRIANGLEFAN || !mpDeclaration || !mpVertexTranslated || !mpPixelTranslated ||
        !mRenderTargets[0])
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

bool GlDevice::StreamsHoldVertices(uint64_t firstVertex, uint64_t vertexCount) const {
    // GL does not promise to stay inside a buffer: every stream the declaration reads must hold the
    // draw's last vertex whole.
    if (vertexCount == 0 || firstVertex + vertexCount > kMaxDrawCount)
        return false;
    return platform::StreamsHoldVertices(mpDeclaration->GetStreamVertexBytes(), mStreams, firstVertex,
                                         vertexCount,
                                         [](GlVertexBuffer& buffer) { return buffer.GetBody().GetLength(); });
}

// Reads mpIndices without a null check, so the caller must test it first.
bool GlDevice::IndicesInRange(uint32_t startIndex, uint64_t indexCount, uint32_t minIndex,
                              uint32_t vertexCount) const {
    return mpIndices->IndicesInRange(startIndex, indexCount, minIndex, vertexCount);
}

GraphicsResult GlDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    // Kept in 64 bits until CheckDraw has compared it with kMaxDrawCount, so a huge primitive
    // count is not cut down to a small valid one.
    const uint64_t vertices = GetPrimitiveVertexCount(type, primitiveCount);
    const GraphicsResult checked = CheckDraw(type, vertices);
    if (Failed(checked))
        return checked;
    if (!StreamsHoldVertices(startVertex, vertices))
        return D3DERR_INVALIDCALL;
    // All checks that need no GL come before this point, so a draw they refuse leaves the context
    // and the dirty flags untouched.
    MakeCurrent();
    ApplyTargets();
    ApplyViewport();
    ApplyRenderStates();
    ApplySamplers();
    // If the program fails, the vertex input is not applied and stays dirty for the next draw.
    if (!ApplyProgram() || !ApplyVertexInput())
        return D3DERR_INVALIDCALL;
    glDrawArrays(MapPrimitive(type), GLint(startVertex), GLsizei(vertices));
    return D3D_OK;
}

GraphicsResult GlDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                              uint32_t vertexCount, uint32_t startIndex,
                                              uint32_t primitiveCount) {
    const uint64_t indices = GetPrimitiveVertexCount(type, primitiveCount);
    const GraphicsResult checked = CheckDraw(type, indices);
    if (Failed(checked))
        return checked;
    // Every index must name a vertex inside the range the draw gives, and the streams must hold it.
    const int64_t first = int64_t(baseVertex) + minIndex;
    // The null test must come before IndicesInRange. The indices are checked against minIndex
    // without the base, since GL adds baseVertex only after reading them.
    if (!mpIndices || first < 0 || !StreamsHoldVertices(uint64_t(first), vertexCount) ||
        !IndicesInRange(startIndex, indices, minIndex, vertexCount))
        return D3DERR_INVALIDCALL;
    MakeCurrent();
    ApplyTargets();
    ApplyViewport();
    ApplyRenderStates();
    ApplySamplers();
    if (!ApplyProgram() || !ApplyVertexInput())
        return D3DERR_INVALIDCALL;
    const uint32_t indexBytes = mpIndices->GetIndexBytes();
    // With an element buffer bound, the pointer argument is a byte offset into it: startIndex 6
    // with 2-byte indices gives 12.
    glDrawElementsBaseVertex(MapPrimitive(type), GLsizei(indices),
                             indexBytes == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * indexBytes), baseVertex);
    return D3D_OK;
}

} // namespace platform::gl
