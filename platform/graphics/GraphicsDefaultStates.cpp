// Direct3D 9's initial device states, for every backend.
#include "platform/graphics/GraphicsDefaultStates.h"

#include <bit>
#include <cstddef>

#include "platform/graphics/GraphicsStates.h"

namespace platform {

namespace {

// Fills two flat arrays with the state values a device starts from, one for render states and one
// for samplers. Each function first resizes its vector and sets it to zero, then writes the listed
// entries, so a state that isn't listed reads 0. Whatever the vector held before is dropped, so
// the result is the same for a new vector and for one already in use.
constexpr uint32_t kAllBits = 0xFFFFFFFFu;
constexpr uint32_t kColorWriteAll = 0xF;
// The float 1.0 as a render-state value (the depth-bounds maximum starts there).
const uint32_t kFloatOneBits = std::bit_cast<uint32_t>(1.0f);

} // namespace

void SetDefaultRenderStates(std::vector<uint32_t>& renderStates, bool hasAutoDepthStencil) {
    // Must come before the writes below: they index without a range check and rely on the vector
    // having its full size.
    renderStates.assign(kGraphicsRenderStateCount, 0);
    const auto rs = [&](uint32_t state, uint32_t value) { renderStates[state] = value; };
    rs(D3DRS_ZENABLE, hasAutoDepthStencil ? 1 : 0);
    rs(D3DRS_FILLMODE, D3DFILL_SOLID);
    rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    rs(D3DRS_ZWRITEENABLE, 1);
    rs(D3DRS_LASTPIXEL, 1);
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // With every mask bit set, stencil tests compare the whole value and stencil writes change all
    // of it.
    rs(D3DRS_STENCILMASK, kAllBits);
    rs(D3DRS_STENCILWRITEMASK, kAllBits);
    rs(D3DRS_LIGHTING, 1);
    rs(D3DRS_COLORWRITEENABLE, kColorWriteAll);
    rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    rs(D3DRS_ADAPTIVETESS_Z, kFloatOneBits);
    rs(D3DRS_BLENDFACTOR, kAllBits); // white
    rs(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    rs(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
    rs(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
}

void SetDefaultSamplerStates(std::vector<uint32_t>& samplerStates) {
    samplerStates.assign(size_t(kGraphicsSamplerCount) * kGraphicsSamplerStateCount, 0);
    for (uint32_t s = 0; s < kGraphicsSamplerCount; ++s) {
        // Samplers lie one after another, so state t of sampler s is at s *
        // kGraphicsSamplerStateCount + t.
        uint32_t* states = &samplerStates[size_t(s) * kGraphicsSamplerStateCount];
        states[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        states[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        states[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        states[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        states[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        states[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        states[D3DSAMP_MAXANISOTROPY] = 1;
    }
}

} // namespace platform
