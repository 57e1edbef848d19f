// The graphics layer's state codes: render states, sampler states and their values, vertex
// declaration codes, and the capability bits a device reports. Numbers as Direct3D 9 gives them
// (see GraphicsCodes.h for why).
#pragma once
#include <cstdint>

namespace platform {

// ---- render states (SetRenderState) ----
enum GraphicsRenderState : uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_LIGHTING = 137,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_SLOPESCALEDEPTHBIAS = 175,
    // The adaptive-tessellation states double as the vendor depth-bounds test: X = "NVDB" switches it
    // on, Z and W hold the bounds as float bits.
    D3DRS_ADAPTIVETESS_X = 180,
    D3DRS_ADAPTIVETESS_Y = 181,
    D3DRS_ADAPTIVETESS_Z = 182,
    D3DRS_ADAPTIVETESS_W = 183,
    // The constant colour of the blend factors D3DBLEND_BLENDFACTOR and D3DBLEND_INVBLENDFACTOR, ARGB;
    // white until set.
    D3DRS_BLENDFACTOR = 193,
    D3DRS_SRGBWRITEENABLE = 194,
    D3DRS_DEPTHBIAS = 195,
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
    D3DRS_BLENDOPALPHA = 209,
};
// Render-state numbers lie below this.
inline constexpr uint32_t kGraphicsRenderStateCount = 256;

// Values of the render states above that a device starts from.
inline constexpr uint32_t D3DFILL_SOLID = 3;
inline constexpr uint32_t D3DSHADE_GOURAUD = 2;
inline constexpr uint32_t D3DCULL_CCW = 3;
inline constexpr uint32_t D3DCMP_LESSEQUAL = 4;
inline constexpr uint32_t D3DCMP_ALWAYS = 8;
inline constexpr uint32_t D3DBLEND_ZERO = 1;
inline constexpr uint32_t D3DBLEND_ONE = 2;
inline constexpr uint32_t D3DBLENDOP_ADD = 1;
inline constexpr uint32_t D3DSTENCILOP_KEEP = 1;

// ---- sampler states (SetSamplerState) ----
enum GraphicsSamplerState : uint32_t {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_MIPMAPLODBIAS = 8,
    D3DSAMP_MAXMIPLEVEL = 9,
    D3DSAMP_MAXANISOTROPY = 10,
    D3DSAMP_SRGBTEXTURE = 11,
};
// Sampler-state numbers lie below this; samplers are numbered below kGraphicsSamplerCount.
inline constexpr uint32_t kGraphicsSamplerStateCount = 14;
inline constexpr uint32_t kGraphicsSamplerCount = 16;

inline constexpr uint32_t D3DTADDRESS_WRAP = 1;
inline constexpr uint32_t D3DTADDRESS_CLAMP = 3;
inline constexpr uint32_t D3DTADDRESS_BORDER = 4;
inline constexpr uint32_t D3DTEXF_NONE = 0;
inline constexpr uint32_t D3DTEXF_POINT = 1;
inline constexpr uint32_t D3DTEXF_LINEAR = 2;
inline constexpr uint32_t D3DTEXF_ANISOTROPIC = 3;

// ---- vertex declarations ----
enum GraphicsDeclType : uint8_t {
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,
    D3DDECLTYPE_UBYTE4 = 5,
    D3DDECLTYPE_SHORT2 = 6,
    D3DDECLTYPE_SHORT4 = 7,
    D3DDECLTYPE_UBYTE4N = 8,
    D3DDECLTYPE_SHORT2N = 9,
    D3DDECLTYPE_SHORT4N = 10,
    D3DDECLTYPE_USHORT2N = 11,
    D3DDECLTYPE_USHORT4N = 12,
    D3DDECLTYPE_UDEC3 = 13,
    D3DDECLTYPE_DEC3N = 14,
    D3DDECLTYPE_FLOAT16_2 = 15,
    D3DDECLTYPE_FLOAT16_4 = 16,
    // Ends an element list (with stream 0xFF).
    D3DDECLTYPE_UNUSED = 17,
};
inline constexpr uint8_t D3DDECLMETHOD_DEFAULT = 0;
inline constexpr uint16_t kDeclEndStream = 0xFF;

enum GraphicsDeclUsage : uint8_t {
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_COLOR = 10,
};

// ---- capability bits (GraphicsCaps) ----
// DeclTypes: the declaration types beyond the always-present float, colour and short ones.
inline constexpr uint32_t D3DDTCAPS_UBYTE4 = 0x1;
inline constexpr uint32_t D3DDTCAPS_UBYTE4N = 0x2;
inline constexpr uint32_t D3DDTCAPS_SHORT2N = 0x4;
inline constexpr uint32_t D3DDTCAPS_SHORT4N = 0x8;
inline constexpr uint32_t D3DDTCAPS_USHORT2N = 0x10;
inline constexpr uint32_t D3DDTCAPS_USHORT4N = 0x20;
inline constexpr uint32_t D3DDTCAPS_UDEC3 = 0x40;
inline constexpr uint32_t D3DDTCAPS_DEC3N = 0x80;
inline constexpr uint32_t D3DDTCAPS_FLOAT16_2 = 0x100;
inline constexpr uint32_t D3DDTCAPS_FLOAT16_4 = 0x200;

// TextureFilterCaps.
inline constexpr uint32_t D3DPTFILTERCAPS_MINFPOINT = 0x100;
inline constexpr uint32_t D3DPTFILTERCAPS_MINFLINEAR = 0x200;
inline constexpr uint32_t D3DPTFILTERCAPS_MINFANISOTROPIC = 0x400;
inline constexpr uint32_t D3DPTFILTERCAPS_MIPFPOINT = 0x10000;
inline constexpr uint32_t D3DPTFILTERCAPS_MIPFLINEAR = 0x20000;
inline constexpr uint32_t D3DPTFILTERCAPS_MAGFPOINT = 0x1000000;
inline constexpr uint32_t D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000;
inline constexpr uint32_t D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x4000000;

// DevCaps.
inline constexpr uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
inline constexpr uint32_t D3DDEVCAPS_PUREDEVICE = 0x100000;

} // namespace platform
