// The descriptions of the animated vertex sample values, C3VertexBufferSample<C3PositionSampleData,
// C3HeapAllocator> and its normal form: the type name, class flags 0 (a block word around each value), no
// members, and their stored form (operation 20): the value's block made private first (an empty value
// gets an empty block of 12-byte samples), then the block's own stored form, so an empty value is
// written as 0 samples of 12 bytes and holds that empty block afterwards. Operation 7 (their mixers) is
// added by the mixers.
#pragma once
#include "object/MetaClassGetter.h"
#include "render/C3VertexSampleData.h"

template <> MetaClassDescription* GetMetaClassDescription<C3PositionSamples>();
template <> MetaClassDescription* GetMetaClassDescription<C3NormalSamples>();
