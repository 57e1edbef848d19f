// Render and sampler states of the OpenGL device: kept as Direct3D's values, turned into GL state
// before the next draw.
#include <bit>
#include <cmath>

#include "platform/graphics/gl/GlDevice.h"
#include "platform/graphics/gl/GlFormats.h"
#include "platform/graphics/gl/GlObjects.h"
#include "platform/graphics/gl/GlStateMaps.h"

namespace platform::gl {
namespace {

// Stores render states, sampler states and textures as they are set and translates them to GL just
// before a draw. Render states share one dirty flag, so a single change sends the whole group
// again, while samplers have one dirty bit per unit. The setters make no GL calls; the two Apply
// methods do, and they need the context to be current. Values that Direct3D passes as float bits
// stay integers in the arrays until they are applied.
constexpr uint32_t D3DCULL_NONE = 1;
constexpr uint32_t D3DCULL_CW = 2;
constexpr uint32_t D3DFILL_POINT = 1;
constexpr uint32_t D3DFILL_WIREFRAME = 2;
constexpr float kChannelScale = 255.0f;

// Takes colours packed as A, R, G, B from the top byte down: 0x80FF4000 gives red 1.0, green
// 0.251, blue 0.0 and alpha 0.502. Alpha needs no mask because the shift leaves only its 8 bits.
void UnpackColor(uint32_t argb, float rgba[4]) {
    rgba[0] = float((argb >> 16) & 0xFF) / kChannelScale;
    rgba[1] = float((argb >> 8) & 0xFF) / kChannelScale;
    rgba[2] = float(argb & 0xFF) / kChannelScale;
    rgba[3] = float(argb >> 24) / kChannelScale;
}

void Enable(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// Direct3D's depth bias is in depth units, GL's in steps of the depth buffer's resolution.
float DepthBiasSteps(const GlSurface* depth) {
    const GlFormat* format = depth ? depth->GetGlFormat() : nullptr;
    const bool sixteen = format && format->mInternal == GL_DEPTH_COMPONENT16;
    // A bias of 0.0001 becomes about 6.6 steps at 16 bits and about 1678 at 24. Other formats, and
    // no depth surface at all, count as 24 bits.
    return sixteen ? float((1u << 16) - 1) : float((1u << 24) - 1);
}

} // namespace

// Values are stored unchecked and mapped later. An equal value does not raise the flag, so
// redundant calls do not cause the group to be sent again.
GraphicsResult GlDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= kGraphicsRenderStateCount)
        return D3DERR_INVALIDCALL;
    if (mRenderStates[state] != value) {
        mRenderStates[state] = value;
        mbStatesDirty = true;
    }
    return D3D_OK;
}

GraphicsResult GlDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    if (sampler >= kGraphicsSamplerCount || type >= kGraphicsSamplerStateCount)
        return D3DERR_INVALIDCALL;
    // One flat array holds the states of all samplers, a row of kGraphicsSamplerStateCount values
    // for each. ApplySamplers finds a row by the same formula.
    uint32_t& slot = mSamplerStates[size_t(sampler) * kGraphicsSamplerStateCount + type];
    if (slot != value) {
        slot = value;
        mDirtySamplers |= 1u << sampler;
    }
    return D3D_OK;
}

GraphicsResult GlDevice::SetTexture(uint32_t sampler, GraphicsTexture* texture) {
    if (sampler >= kGraphicsSamplerCount)
        return D3DERR_INVALIDCALL;
    GlTexture* const gl = static_cast<GlTexture*>(texture);
    if (gl && !gl->GetTexture())
        return D3DERR_INVALIDCALL; // system memory is never sampled
    mTextures[sampler] = gl;
    // The whole unit is marked, not just the binding, because the minification filter depends on
    // how many levels the texture has.
    mDirtySamplers |= 1u << sampler;
    return D3D_OK;
}

void GlDevice::ApplyRenderStates() {
    if (!mbStatesDirty)
        return;
    mbStatesDirty = false;
    const auto rs = [&](uint32_t state) { return mRenderStates[state]; };

    Enable(GL_DEPTH_TEST, rs(D3DRS_ZENABLE) != 0);
    glDepthFunc(MapCompare(rs(D3DRS_ZFUNC)));
    glDepthMask(rs(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);
    // Direct3D passes these two floats through an integer argument, so the bits are reinterpreted;
    // a numeric conversion would turn 1.0 into 1065353216.
    const float slope = std::bit_cast<float>(rs(D3DRS_SLOPESCALEDEPTHBIAS));
    const float bias = std::bit_cast<float>(rs(D3DRS_DEPTHBIAS));
    const bool offset = slope != 0.0f || bias != 0.0f;
    Enable(GL_POLYGON_OFFSET_FILL, offset);
    // Wireframe polygons take their offset from the line switch and filled ones from the fill
    // switch, so both follow the same condition.
    Enable(GL_POLYGON_OFFSET_LINE, offset);
    if (offset)
        glPolygonOffset(slope, bias * DepthBiasSteps(mpDepthStencil));

    // Winding: the flip that keeps targets top row first mirrors triangles, so Direct3D's clockwise
    // fronts are GL's counter-clockwise ones.
    const uint32_t cull = rs(D3DRS_CULLMODE);
    Enable(GL_CULL_FACE, cull != D3DCULL_NONE);
    glFrontFace(GL_CCW);
    // With D3DCULL_NONE this still sets GL_BACK, but culling is off then and the value has no
    // effect.
    glCullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK);
    const uint32_t fill = rs(D3DRS_FILLMODE);
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT       ? GL_POINT
                                     : fill == D3DFILL_WIREFRAME ? GL_LINE
                                                                 : GL_FILL);

    Enable(GL_BLEND, rs(D3DRS_ALPHABLENDENABLE) != 0);
    // Without separate alpha blending, alpha uses the colour factors and operation, and the stored
    // alpha states are ignored.
    const bool separate = rs(D3DRS_SEPARATEALPHABLENDENABLE) != 0;
    const uint32_t src = rs(D3DRS_SRCBLEND), dst = rs(D3DRS_DESTBLEND);
    glBlendFuncSeparate(MapBlend(src), MapBlend(dst), MapBlend(separate ? rs(D3DRS_SRCBLENDALPHA) : src),
                        MapBlend(separate ? rs(D3DRS_DESTBLENDALPHA) : dst));
    glBlendEquationSeparate(MapBlendOp(rs(D3DRS_BLENDOP)),
                            MapBlendOp(separate ? rs(D3DRS_BLENDOPALPHA) : rs(D3DRS_BLENDOP)));
    float factor[4];
    UnpackColor(rs(D3DRS_BLENDFACTOR), factor);
    glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    const uint32_t mask = rs(D3DRS_COLORWRITEENABLE);
    // Bits 0 to 3 stand for red, green, blue and alpha: a mask of 7 writes colour and keeps the
    // target's alpha.
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    Enable(GL_FRAMEBUFFER_SRGB, rs(D3DRS_SRGBWRITEENABLE) != 0);

    Enable(GL_STENCIL_TEST, rs(D3DRS_STENCILENABLE) != 0);
    glStencilFunc(MapCompare(rs(D3DRS_STENCILFUNC)), GLint(rs(D3DRS_STENCILREF) & 0xFF),
                  rs(D3DRS_STENCILMASK));
    glStencilOp(MapStencilOp(rs(D3DRS_STENCILFAIL)), MapStencilOp(rs(D3DRS_STENCILZFAIL)),
                MapStencilOp(rs(D3DRS_STENCILPASS)));
    glStencilMask(rs(D3DRS_STENCILWRITEMASK));
    glDisable(GL_SCISSOR_TEST);
}

void GlDevice::ApplySamplers() {
    // The loop ends as soon as no dirty bit is left, so a draw without sampler changes does no
    // work here.
    for (uint32_t unit = 0; mDirtySamplers != 0 && unit < kGraphicsSamplerCount; ++unit) {
        if ((mDirtySamplers & (1u << unit)) == 0)
            continue;
        mDirtySamplers &= ~(1u << unit);
        GlTexture* const texture = mTextures[unit];
        // Binding 0 empties the unit, so a texture that was taken away is no longer sampled.
        glBindTextureUnit(unit, texture ? texture->GetTexture() : 0);
        const uint32_t* s = &mSamplerStates[size_t(unit) * kGraphicsSamplerStateCount];
        const GLuint sampler = mSamplers[unit];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(MapAddress(s[D3DSAMP_ADDRESSU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(MapAddress(s[D3DSAMP_ADDRESSV])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(MapAddress(s[D3DSAMP_ADDRESSW])));
        float border[4];
        UnpackColor(s[D3DSAMP_BORDERCOLOR], border);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        // Without a texture, or with a single level, the stored mip filter is replaced by
        // D3DTEXF_NONE.
        const bool levels = texture && texture->GetLevelCount() > 1;
        glSamplerParameteri(
            sampler, GL_TEXTURE_MIN_FILTER,
            GLint(MapMinFilter(s[D3DSAMP_MINFILTER], levels ? s[D3DSAMP_MIPFILTER] : D3DTEXF_NONE)));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(MapMagFilter(s[D3DSAMP_MAGFILTER])));
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(s[D3DSAMP_MIPMAPLODBIAS]));
        // Direct3D's maximum mip level names the most detailed level allowed, which is GL's
        // minimum LOD: a value of 2 keeps levels 0 and 1 from being used.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(s[D3DSAMP_MAXMIPLEVEL]));
        const bool anisotropic = s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC;
        // Held between 1 and the caps limit: a stored 0 becomes 1, and 32 on a device that allows
        // 16 becomes 16. It takes effect only with the anisotropic minification filter.
        const uint32_t anisotropy =
            std::min(std::max(s[D3DSAMP_MAXANISOTROPY], 1u), mProfile.mCaps.MaxAnisotropy);
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, anisotropic ? float(anisotropy) : 1.0f);
        // Decoding is chosen in the sampler, so one texture can be read as sRGB on one unit and as
        // plain values on another.
        glSamplerParameteri(sampler, GL_TEXTURE_SRGB_DECODE_EXT,
                            s[D3DSAMP_SRGBTEXTURE] ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
    }
}

} // namespace platform::gl
