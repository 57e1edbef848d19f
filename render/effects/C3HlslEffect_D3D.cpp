// The Direct3D effect runtime: passes made from a payload, pass begin and end, parameter setters,
// sampler binding with its device caches and overrides, and draws.
#include "render/effects/C3HlslEffect_D3D.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Console.h"
#include "foundation/Matrix4.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/C3Texture.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexArrayEffectData.h"
#include "render/DrawItem.h"
#include "render/FrameDrawLog.h"
#include "render/RenderCapabilities.h"
#include "render/RenderDevice.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace platform;

namespace {

constexpr int32_t kFloatsPerRegister = 4;
// A 4x4 matrix is 16 floats, which fill 4 registers of 4 floats each.
constexpr int32_t kMatrixRegisters = 4;
// Border colours of the sampler word's border field.
constexpr uint32_t kBorderTransparentBlack = 0x00000000u;
constexpr uint32_t kBorderOpaqueWhite = 0xFFFFFFFFu;
// A profiler name is cut at this many characters.
constexpr int kRenderEventCharacters = 1024;

// What the device holds per sampler and which vertex array's streams are bound: shared by every effect.
struct DeviceCaches {
    // Compared by address only, to skip binding a texture that the sampler already has.
    C3Texture* mpTextures[C3HlslEffect_D3D::kSamplerCount] = {};
    uint32_t mSamplerWords[C3HlslEffect_D3D::kSamplerCount] = {};
    C3VertexArray* mpVertexArray = nullptr;
    // Kept beside the vertex array because one array has different stream bindings for different
    // flags; both must match before Draw may skip binding.
    uint32_t mStreamFlags = 0;

    DeviceCaches() { std::fill(std::begin(mSamplerWords), std::end(mSamplerWords), kUnknownWord); }
    // What the cache holds while the device's states of a sampler are not known (after a device was made
    // or a pass ended): no sampler word has every bit set, so the next binding sets every state. Holding
    // the default word instead would skip a texture with that word and leave it with whatever the device
    // held: point filtering on a new device, or the last pass's addressing.
    static constexpr uint32_t kUnknownWord = 0xFFFFFFFFu;
};

// One set for the process, since the device's samplers and streams are shared: with a cache per
// effect, one effect would not notice what another had bound.
DeviceCaches& Caches() {
    static DeviceCaches caches;
    return caches;
}

// A draw of the frame a picture was asked for: the effect and the names of its bound samplers' textures.
void LogDraw(int32_t effectType, uint32_t boundSamplers) {
    std::vector<std::string> textures;
    for (int32_t sampler = 0; sampler < C3HlslEffect_D3D::kSamplerCount; ++sampler) {
        // The shift binds tighter than the mask, so this tests one bit: 0x5 selects samplers 0 and
        // 2.
        if (!(boundSamplers >> sampler & 1u))
            continue;
        const C3Texture* const texture = Caches().mpTextures[sampler];
        // A sampler bound without a texture adds an empty name, so the list keeps one entry for
        // each bound sampler.
        textures.push_back(texture ? texture->mName.StdString() : std::string());
    }
    FrameDrawLog::AddDraw(effectType, textures);
}

uint32_t AddressMode(uint32_t field) {
    switch (field) {
    case eAddress_Wrap:
        return D3DTADDRESS_WRAP;
    case eAddress_Border:
        return D3DTADDRESS_BORDER;
    // Field values other than wrap and border, including ones not defined, end up as clamp.
    default:
        return D3DTADDRESS_CLAMP;
    }
}

// Direct3D 9 byte code starts with its version word, 0xFFFF0300 for ps_3_0 for example. It is
// copied out instead of read through a cast pointer, which avoids aliasing trouble. Code shorter
// than four bytes gives 0.
uint32_t ShaderVersionOf(const BinaryBuffer& code) {
    uint32_t version = 0;
    if (code.GetSize() >= int32_t(sizeof version))
        std::memcpy(&version, code.GetData(), sizeof version);
    return version;
}

// The sampler states of a word, only those whose fields differ from the cached word (all of them when
// the cached states are unknown).
void ApplySamplerWord(GraphicsDevice& device, int32_t parameter, uint32_t sampler, uint32_t word,
                      uint32_t cached) {
    C3SamplerStateBlock now{word};
    C3SamplerStateBlock before{cached};
    // Tested apart from the fields, because the unknown word's own bits could equal a field of the
    // new word and hide a state that has to be set.
    const bool all = cached == DeviceCaches::kUnknownWord;
    const auto changed = [&](int32_t field) {
        return all ||
               C3SamplerStateBlock::GetField(now, field) != C3SamplerStateBlock::GetField(before, field);
    };
    if (changed(eSS_AddressU))
        device.SetSamplerState(sampler, D3DSAMP_ADDRESSU,
                               AddressMode(C3SamplerStateBlock::GetField(now, eSS_AddressU)));
    if (changed(eSS_AddressV))
        device.SetSamplerState(sampler, D3DSAMP_ADDRESSV,
                               AddressMode(C3SamplerStateBlock::GetField(now, eSS_AddressV)));
    if (changed(eSS_BorderColor))
        device.SetSamplerState(sampler, D3DSAMP_BORDERCOLOR,
                               C3SamplerStateBlock::GetField(now, eSS_BorderColor) == 1
                                   ? kBorderOpaqueWhite
                                   : kBorderTransparentBlack);
    if (changed(eSS_Filtered)) {
        if (C3SamplerStateBlock::GetField(now, eSS_Filtered)) {
            // Anisotropic filtering needs both a parameter that asks for it and a device that has
            // it; otherwise minification falls back to linear. Magnification is linear in both
            // cases.
            const bool anisotropic =
                IsAnisotropicParameter(parameter) && HasRenderCapability(eRenderCap_Anisotropic);
            device.SetSamplerState(sampler, D3DSAMP_MINFILTER,
                                   anisotropic ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR);
            // Without the linear mip capability, a filtered texture still uses its mip levels but
            // switches between them without blending.
            device.SetSamplerState(sampler, D3DSAMP_MIPFILTER,
                                   HasRenderCapability(eRenderCap_MipLinearFilter) ? D3DTEXF_LINEAR
                                                                                   : D3DTEXF_POINT);
            device.SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        } else {
            device.SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            device.SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
            device.SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        }
    }
    // With sRGB inactive the device's state is left alone, even when the other states are all
    // being set.
    if (RenderDevice::IsSRGBActive() && changed(eSS_SRGBRead))
        device.SetSamplerState(sampler, D3DSAMP_SRGBTEXTURE,
                               C3SamplerStateBlock::GetField(now, eSS_SRGBRead));
}

} // namespace

// -1 marks a parameter the stage does not read. Zero could not serve, since register 0 and sampler
// 0 are real places.
C3HlslEffect_D3D::Pass::Pass() {
    std::fill(std::begin(mVertexRegisters), std::end(mVertexRegisters), -1);
    std::fill(std::begin(mPixelRegisters), std::end(mPixelRegisters), -1);
}

// The pointers are cleared after the release, so a second call on the same pass does nothing.
void C3HlslEffect_D3D::Pass::ReleaseShaders() {
    if (mpVertexShader)
        mpVertexShader->Release();
    if (mpPixelShader)
        mpPixelShader->Release();
    mpVertexShader = nullptr;
    mpPixelShader = nullptr;
}

C3HlslEffect_D3D::C3HlslEffect_D3D(int32_t effectType, uint32_t variance, uint32_t features)
    : C3Effect(effectType, variance, features) {}

C3HlslEffect_D3D::~C3HlslEffect_D3D() {
    for (Pass& pass : mPasses)
        pass.ReleaseShaders();
}

// Returns an effect even when its shaders cannot be made; such an effect has no passes, so GetPass
// gives null for any index and the setters and Draw do nothing. The caller therefore has no
// separate failure value to test.
C3HlslEffect_D3D* C3HlslEffect_D3D::Create(const C3EffectBinary& binary,
                                           const C3EffectBinaryDataCg& payload) {
    C3HlslEffect_D3D* const effect =
        new C3HlslEffect_D3D(binary.mEffectType, payload.mVariance, binary.mEffectFeatures);
    // Room for all the passes is made once, before the loop hands out a reference to each.
    effect->mPasses.Reserve(payload.mPasses.GetSize());
    bool failed = false;
    for (int32_t i = 0; i < payload.mPasses.GetSize(); ++i) {
        const C3EffectBinaryDataCg::Pass& source = payload.mPasses[i];
        Pass& pass = effect->mPasses.PushBackDefault();
        pass.mStreamFlags = source.mVertexDecl.mStreamFlags;
        pass.mStateBlock = source.mStateBlock;
        pass.mStateMask = source.mStateMask;
        pass.mParameters = source.mParameters;
        pass.mNeededGroups = source.mNeededInterface;
        // The vertex stage goes first and its failure skips the pixel stage of that pass. The loop
        // still goes on to later passes, so their failures reach the console too.
        if (!effect->CreateStage(pass, payload, i, true) || !effect->CreateStage(pass, payload, i, false))
            failed = true;
    }
    // An effect is usable as a whole or not at all: one failed stage drops the passes that did
    // succeed, and their shaders must be released before the array forgets them.
    if (failed) {
        for (Pass& pass : effect->mPasses)
            pass.ReleaseShaders();
        effect->mPasses.Clear();
    }
    for (const C3EffectBinaryDataCg::SamplerState& s : payload.mSamplerState) {
        // The binary's reader refused payloads with other parameters; a payload made in memory is held
        // to the same range here.
        if (s.mParameter < kFirstTextureParameter || s.mParameter > kLastTextureParameter)
            continue;
        // The tables start at the first texture parameter, so with textures at 83..136, parameter
        // 85 lands in slot 2. If a payload names a parameter twice, the later entry wins.
        effect->mSamplerBlocks[s.mParameter - kFirstTextureParameter] = s.mStateBlock;
        effect->mSamplerMasks[s.mParameter - kFirstTextureParameter] = s.mStateMask;
    }
    return effect;
}

bool C3HlslEffect_D3D::CreateStage(Pass& pass, const C3EffectBinaryDataCg& payload, int32_t passIndex,
                                   bool vertex) {
    const C3EffectBinaryDataCg::Pass& source = payload.mPasses[passIndex];
    const BinaryBuffer& code = vertex ? source.mVertexProgram : source.mFragmentProgram;
    // A stage without code is allowed. Its shader stays null and its registers stay at -1, so no
    // parameter is sent to it.
    if (code.GetSize() <= 0)
        return true;
    GraphicsDevice* const device = RenderDevice::GetDevice();
    const uint32_t supported =
        vertex ? RenderDevice::GetCaps().VertexShaderVersion : RenderDevice::GetCaps().PixelShaderVersion;
    // Starts as a failure, so that a missing device and a shader version above the device's share
    // the error path with a refused creation.
    GraphicsResult result = D3DERR_INVALIDCALL;
    // Versions of one stage share their upper half, so a plain comparison orders them: 0xFFFE0200
    // (vs_2_0) is accepted where 0xFFFE0300 (vs_3_0) is supported.
    if (device && ShaderVersionOf(code) <= supported) {
        if (vertex)
            result =
                device->CreateVertexShader(code.GetData(), uint32_t(code.GetSize()), &pass.mpVertexShader);
        else
            result = device->CreatePixelShader(code.GetData(), uint32_t(code.GetSize()), &pass.mpPixelShader);
    }
    if (result != D3D_OK || (vertex ? !pass.mpVertexShader : !pass.mpPixelShader)) {
        char version[16];
        std::snprintf(version, sizeof version, "0x%08X", ShaderVersionOf(code));
        ConsoleLine(eConsoleError, "Render")
            << "Effect " << mEffectType << " pass " << passIndex << ": the " << (vertex ? "vertex" : "pixel")
            << " shader (version " << version << ") cannot be made on this device\n";
        return false;
    }
    // Turns the payload's list into a table indexed by parameter, so the setters find a register
    // without a search. The validity test keeps a bad index from writing outside the table.
    int32_t* const registers = vertex ? pass.mVertexRegisters : pass.mPixelRegisters;
    for (const C3EffectBinaryDataCg::ParameterLocation& l :
         vertex ? source.mVertexParameters : source.mFragmentParameters)
        if (IsValidEffectParameter(l.mParameter))
            registers[l.mParameter] = l.mLocation;
    // Needs the finished register table, and is done once here so that Draw can reuse the ranges
    // for each item.
    ComputeGroupRanges(registers, C3EffectBinary::kPlatform,
                       pass.mGroupRanges.mRanges[vertex ? eEffectStage_Vertex : eEffectStage_Pixel]);
    return true;
}

const C3HlslEffect_D3D::Pass* C3HlslEffect_D3D::GetPass(int32_t index) const {
    return index >= 0 && index < mPasses.GetSize() ? &mPasses[index] : nullptr;
}

// An index out of range returns before anything changes, so the pass that was current stays
// current. Without a device the pass still becomes current.
void C3HlslEffect_D3D::BeginPass(int32_t index) {
    if (index < 0 || index >= mPasses.GetSize())
        return;
    const Pass& pass = mPasses[index];
    if (GraphicsDevice* device = RenderDevice::GetDevice()) {
        device->SetVertexShader(pass.mpVertexShader);
        device->SetPixelShader(pass.mpPixelShader);
    }
    mCurrentPass = index;
    // Starts the record of samplers this pass uses; EndPass clears exactly those.
    mBoundSamplers = 0;
}

void C3HlslEffect_D3D::EndPass() {
    GraphicsDevice* const device = RenderDevice::GetDevice();
    DeviceCaches& caches = Caches();
    if (device) {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
    // Only samplers marked by this pass are unbound. Forgetting their words as well makes the next
    // binding set the states afresh.
    for (int32_t s = 0; s < kSamplerCount; ++s) {
        if (!(mBoundSamplers >> s & 1u))
            continue;
        if (device)
            device->SetTexture(uint32_t(s), nullptr);
        caches.mpTextures[s] = nullptr;
        caches.mSamplerWords[s] = DeviceCaches::kUnknownWord;
    }
    if (device) {
        device->SetIndices(nullptr);
        device->SetVertexDeclaration(nullptr);
        // Clears up to the largest stream count of the pass's draws, not the last one: after
        // arrays with 3 and then 2 streams, stream 2 is still cleared.
        for (uint32_t stream = 0; stream < mHighestStreamCount; ++stream)
            device->SetStreamSource(stream, nullptr, 0, 0);
    }
    mHighestStreamCount = 0;
    // The streams, declaration and indices were just removed from the device, so the cache must
    // forget the array, or the next pass drawing it would skip the binding and draw from nothing.
    caches.mpVertexArray = nullptr;
    caches.mStreamFlags = 0;
    mCurrentPass = -1;
    mBoundSamplers = 0;
}

// The count is in registers, so values must hold count * 4 floats. The result says whether the
// current pass reads the parameter in either stage; with vertex register 10 and pixel -1, one
// write is made and the result is true.
bool C3HlslEffect_D3D::SetRegisters(int32_t parameter, const float* values, int32_t count) {
    const Pass* const pass = GetPass(mCurrentPass);
    if (!pass || !IsValidEffectParameter(parameter))
        return false;
    bool used = false;
    // The position in this list is the stage number given to WriteShadowRegisters, vertex first.
    const int32_t* const registers[kEffectStageCount] = {pass->mVertexRegisters, pass->mPixelRegisters};
    for (int32_t stage = 0; stage < kEffectStageCount; ++stage) {
        const int32_t first = registers[stage][parameter];
        if (first < 0)
            continue;
        used = true;
        WriteShadowRegisters(stage, first, values, count);
    }
    return used;
}

bool C3HlslEffect_D3D::SetFloat(int32_t parameter, float value) {
    // The value fills the whole register, so a shader can read it from whichever component it
    // likes.
    const float v[kFloatsPerRegister] = {value, value, value, value};
    return SetRegisters(parameter, v, 1);
}

bool C3HlslEffect_D3D::SetVector(int32_t parameter, const float value[4]) {
    return SetRegisters(parameter, value, 1);
}

bool C3HlslEffect_D3D::SetVectorArray(int32_t parameter, int32_t count, const float* values) {
    // An empty or null array is refused before the lookup, so false here does not prove that the
    // pass ignores the parameter.
    return count > 0 && values && SetRegisters(parameter, values, count);
}

bool C3HlslEffect_D3D::SetMatrix(int32_t parameter, const Matrix4& value) {
    // The 16 floats go out in memory order, with no transposing; each m[row] fills one register.
    return SetRegisters(parameter, &value.m[0][0], kMatrixRegisters);
}

bool C3HlslEffect_D3D::SetTexture(int32_t parameter, C3Texture* texture) {
    const Pass* const pass = GetPass(mCurrentPass);
    if (!pass || !IsTextureParameter(parameter))
        return false;
    bool used = false;
    // For a texture parameter the register tables hold sampler numbers. Both stages may read the
    // same texture, and each sampler is bound on its own.
    for (const int32_t sampler : {pass->mVertexRegisters[parameter], pass->mPixelRegisters[parameter]}) {
        if (sampler < 0)
            continue;
        used = true;
        BindSampler(parameter, sampler, texture);
    }
    return used;
}

void C3HlslEffect_D3D::BindSampler(int32_t parameter, int32_t sampler, C3Texture* texture) {
    // The caches cover the 16 samplers; a binary naming another was refused when it was read.
    if (sampler < 0 || sampler >= kSamplerCount || !IsTextureParameter(parameter))
        return;
    DeviceCaches& caches = Caches();
    // Whatever the sampler holds, this pass uses it: the pass end must forget it, also when an earlier
    // pass of the effect bound it.
    mBoundSamplers |= 1u << sampler;
    if (caches.mpTextures[sampler] == texture)
        return;
    GraphicsDevice* const device = RenderDevice::GetDevice();
    GraphicsTexture* const deviceTexture = texture ? texture->GetD3DTexture() : nullptr;
    // A texture without a device texture is bound as none. No sampler state is touched on this
    // path, so the cached word still describes the device and is left as it is.
    if (!device || !deviceTexture) {
        if (device)
            device->SetTexture(uint32_t(sampler), nullptr);
        // Remembered, and forgotten at the pass end: a texture that gets its device texture later
        // (loaded, or made again after a reset) must not look bound to the next pass.
        caches.mpTextures[sampler] = texture;
        return;
    }
    const int32_t slot = parameter - kFirstTextureParameter;
    // Starts from the texture's own word and lets the effect override the fields selected by its
    // mask.
    const C3SamplerStateBlock word =
        C3SamplerStateBlock::Merge(texture->mSamplerState, mSamplerBlocks[slot], mSamplerMasks[slot]);
    device->SetTexture(uint32_t(sampler), deviceTexture);
    // Direct3D counts mip levels from the largest, so this skips the ones not loaded: with 10
    // allocated and 7 loaded, sampling starts at level 3. The comparison keeps the subtraction
    // from wrapping below zero.
    const uint32_t topMip = texture->mNumMipLevelsAllocated > texture->mNumMipLevelsLoaded
                                ? texture->mNumMipLevelsAllocated - texture->mNumMipLevelsLoaded
                                : 0;
    // This depends on the texture's loading and not on its sampler word, so it is set with each
    // new texture, outside the word comparison.
    device->SetSamplerState(uint32_t(sampler), D3DSAMP_MAXMIPLEVEL, topMip);
    // A word read from a file may have every bit set: unknown states are set whatever the word.
    if (word.mData != caches.mSamplerWords[sampler] ||
        caches.mSamplerWords[sampler] == DeviceCaches::kUnknownWord) {
        ApplySamplerWord(*device, parameter, uint32_t(sampler), word.mData, caches.mSamplerWords[sampler]);
        caches.mSamplerWords[sampler] = word.mData;
    }
    caches.mpTextures[sampler] = texture;
}

void C3HlslEffect_D3D::Draw(const DrawItem& item) {
    const Pass* const pass = GetPass(mCurrentPass);
    GraphicsDevice* const device = RenderDevice::GetDevice();
    if (!pass || !device)
        return;
    // Parameters and render states are applied before the vertex array is looked at, so an item
    // without one still leaves its values behind.
    ApplyParameterGroups(this, pass->mGroupRanges, item.mBlocks, pass->mParameters, pass->mNeededGroups);
    RenderDevice::ApplyRenderStates(
        C3RenderStateBlock::Merge(item.mStateBlock, pass->mStateBlock, pass->mStateMask));
    C3VertexArray* const array = item.mpVertexArray;
    if (!array)
        return;
    DeviceCaches& caches = Caches();
    // Consecutive items with the same array and flags reuse the streams already on the device.
    if (caches.mpVertexArray != array || caches.mStreamFlags != pass->mStreamFlags) {
        C3VertexArrayEffectData_D3D* const data = array->GetEffectData(pass->mStreamFlags);
        // Leaves before the cache is updated, so the cache keeps describing the streams that are
        // really bound.
        if (!data)
            return;
        device->SetVertexDeclaration(data->mpDeclaration);
        for (uint32_t stream = 0; stream < data->mStreamCount; ++stream)
            device->SetStreamSource(stream, data->mStreams[stream].mpBuffer, 0,
                                    data->mStreams[stream].mStride);
        // Raised here so that EndPass knows how many streams to clear.
        mHighestStreamCount = std::max(mHighestStreamCount, data->mStreamCount);
        device->SetIndices(data->mpIndexBuffer);
        caches.mpVertexArray = array;
        caches.mStreamFlags = pass->mStreamFlags;
    }
    if (FrameDrawLog::IsRecording())
        LogDraw(mEffectType, mBoundSamplers);
    const bool indexed = array->GetIndexBuffer() != nullptr;
    // Both indices are inclusive: 100 to 163 is 64 vertices. A maximum below the minimum gives 0.
    const uint32_t vertexCount =
        item.mMaxIndex >= item.mMinIndex ? uint32_t(item.mMaxIndex - item.mMinIndex) + 1 : 0;
    // Each range of the item is drawn with the same streams, parameters and states.
    for (const DrawPrimitiveRange& range : item.mPrimitives) {
        if (indexed)
            RenderDevice::DrawIndexedPrimitive(range.mPrimitiveType, item.mMinIndex, vertexCount,
                                               range.mStart, range.mCount);
        else
            RenderDevice::DrawPrimitive(range.mPrimitiveType, range.mStart, range.mCount);
    }
}

void C3HlslEffect_D3D::ResetDeviceCaches() {
    // Assigning a new object runs the constructor, so the sampler words become unknown again
    // rather than zero, as a newly made device needs.
    Caches() = DeviceCaches();
}

void BeginRenderEvent(int32_t kind, const char* format, ...) {
    // The extra character holds the terminator; vsnprintf cuts a longer name and still ends the
    // string.
    char name[kRenderEventCharacters + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof name, format, args);
    va_end(args);
    RenderDevice::BeginPerfEvent(kind, name);
}

// The virtual call is how code that knows just the payload root reaches the Direct3D effect. The
// object comes from new, and may have no passes when a shader was refused.
C3Effect* C3EffectBinaryDataHlsl_D3D::CreateEffect(C3EffectBinary& binary) const {
    return C3HlslEffect_D3D::Create(binary, *this);
}
