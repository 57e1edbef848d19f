// The type descriptions of the renderer's serialised types, and their registration at start-up.
#pragma once
#include <cstdint>

#include "object/MetaClassGetter.h"

class BinaryBuffer;
class C3EffectBinary;
class C3EffectBinaryData;
class C3EffectBinaryDataCg;
class C3EffectBinaryDataHlsl_D3D;
class C3IndexBuffer;
class C3Texture;
class C3VertexBuffer;
class D3DMesh;
struct BlendMode;
struct EnumMeshDebugRenderType;
struct C3EffectParameters;
struct C3RenderStateBlock;
struct C3SamplerStateBlock;
struct C3VertexDeclaration;
struct C3ToonGradientRegion;
struct C3VertexComponent;
enum EnumPlatformType : int32_t;

// "d3dtx", "d3dmesh": the members of the file in order, operations 22, 11, 3, 0 and 20
// (C3Texture::Serialize).
template <> MetaClassDescription* GetMetaClassDescription<C3Texture>();
// The sampler word in a block of its own: the member "mData".
template <> MetaClassDescription* GetMetaClassDescription<C3SamplerStateBlock>();
template <> MetaClassDescription* GetMetaClassDescription<C3ToonGradientRegion>();
// A texture's platform kind: "mVal" with the names "ePlatform_None" (0) to "ePlatform_Count" (9); the
// shared enumeration operations 6, 10 and 23; stored as one 32-bit value.
template <> MetaClassDescription* GetMetaClassDescription<EnumPlatformType>();
// Three int32: "mOffset", "mCount", "mType".
template <> MetaClassDescription* GetMetaClassDescription<C3VertexComponent>();
// The members of a mesh file's vertex buffer; writing a dynamic buffer is refused.
template <> MetaClassDescription* GetMetaClassDescription<C3VertexBuffer>();
template <> MetaClassDescription* GetMetaClassDescription<C3IndexBuffer>();
// "d3dmesh": the members of the file in order, operations 27, 26 (nothing to do), 0 (the memory report),
// 20 (D3DMesh::Serialize) and 54 (the texture handles visited).
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh>();
// The "Alpha Mode" keys' enumeration: "mVal" with the names "Default" (-1) to "Alpha Subtract" (9);
// the shared enumeration operations 6, 10 and 23.
template <> MetaClassDescription* GetMetaClassDescription<BlendMode>();
// A mesh instance's debug drawing mode: "mVal" with the names "eMeshRender_Solid" (1) and
// "eMeshRender_Wirefame" (2); flags 0x8008, the shared enumeration operations 6, 10 and 23; stored as one
// 32-bit value; one made through the description starts at 0.
template <> MetaClassDescription* GetMetaClassDescription<EnumMeshDebugRenderType>();

// "c3fxb": the five header members, operations 0 and 20 (C3EffectBinary::Serialize).
template <> MetaClassDescription* GetMetaClassDescription<C3EffectBinary>();
// The payload classes; a payload is stored under its class's symbol.
template <> MetaClassDescription* GetMetaClassDescription<C3EffectBinaryData>();
template <> MetaClassDescription* GetMetaClassDescription<C3EffectBinaryDataCg>();
template <> MetaClassDescription* GetMetaClassDescription<C3EffectBinaryDataHlsl_D3D>();
// Size, then the bytes.
template <> MetaClassDescription* GetMetaClassDescription<BinaryBuffer>();
template <> MetaClassDescription* GetMetaClassDescription<C3VertexDeclaration>();
// Three and seven 32-bit words, no count.
template <> MetaClassDescription* GetMetaClassDescription<C3RenderStateBlock>();
template <> MetaClassDescription* GetMetaClassDescription<C3EffectParameters>();

// The effect binary and the descriptions its payloads are found by, built at start-up.
void RegisterEffectBinaryMetaClassDescriptions();
// Builds the descriptions, so that resources are found by their extensions ("d3dtx", "d3dmesh") and their
// handles by their names. Harmless twice.
void RegisterRenderMetaClassDescriptions();
