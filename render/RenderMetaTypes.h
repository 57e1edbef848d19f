// The type descriptions of the renderer's serialised types, and their registration at start-up.
#pragma once

#include "object/MetaClassGetter.h"

class C3IndexBuffer;
class C3Texture;
class C3VertexBuffer;
class D3DMesh;
struct BlendMode;
struct C3SamplerStateBlock;
struct C3ToonGradientRegion;
struct C3VertexComponent;

// "d3dtx", "d3dmesh": the members of the file in order, operations 22, 11, 3, 0 and 20
// (C3Texture::Serialize).
template <> MetaClassDescription* GetMetaClassDescription<C3Texture>();
// The sampler word in a block of its own: the member "mData".
template <> MetaClassDescription* GetMetaClassDescription<C3SamplerStateBlock>();
template <> MetaClassDescription* GetMetaClassDescription<C3ToonGradientRegion>();
// Three int32: "mOffset", "mCount", "mType".
template <> MetaClassDescription* GetMetaClassDescription<C3VertexComponent>();
// The members of a mesh file's vertex buffer; writing a dynamic buffer is refused.
template <> MetaClassDescription* GetMetaClassDescription<C3VertexBuffer>();
template <> MetaClassDescription* GetMetaClassDescription<C3IndexBuffer>();
// "d3dmesh": the members of the file in order, operations 20 (D3DMesh::Serialize), 0, 26, 27 and 54.
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh>();
// The "Alpha Mode" keys' enumeration: "mVal" with the names "Default" (-1) to "Alpha Subtract" (9).
template <> MetaClassDescription* GetMetaClassDescription<BlendMode>();

// Builds the descriptions, so that resources are found by their extensions ("d3dtx", "d3dmesh"). Harmless
// twice.
void RegisterRenderMetaClassDescriptions();
