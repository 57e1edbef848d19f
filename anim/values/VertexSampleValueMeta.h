// The descriptions of the animated vertex sample values, C3VertexBufferSample<C3PositionSampleData,
// C3HeapAllocator> and its normal form, for the keyframed values that carry them: the type name, class
// flags 0 (a block word around each value), no members. The mesh code adds their stored form (operation
// 20) when it describes its vertex data; until then these values are not serialised.
#pragma once
#include "object/MetaClassGetter.h"
#include "render/C3VertexSampleData.h"

template <> MetaClassDescription* GetMetaClassDescription<C3PositionSamples>();
template <> MetaClassDescription* GetMetaClassDescription<C3NormalSamples>();
