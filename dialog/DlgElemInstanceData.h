// The saved per-element state of the sequence and parallel node instances: plain records a dialog's
// state property set stores as arrays. The instance classes alias them when they arrive
// (DlgNodeInstanceSequence::ElemInstanceData = DlgSequenceElemInstanceData, likewise for the parallel
// one); their registered names are the aliased spellings, given explicitly.
#pragma once
#include <cstdint>

#include "dialog/DlgObjID.h"
#include "foundation/DCArray.h"

class MetaClassDescription;
template <class T> MetaClassDescription* GetMetaClassDescription();

// One sequence element's saved state: which element, and how many uses it has left (-1: unlimited).
struct DlgSequenceElemInstanceData {
    DlgObjID mElemID; // the null id until set
    // Only the id has a meaningful start; a value given here keeps fresh records deterministic.
    int32_t miCurNumUsesRemaining = 0;
};

// One parallel element's saved state: which element.
struct DlgParallelElemInstanceData {
    DlgObjID mElemID; // the null id until set
};

// "DlgNodeInstanceSequence::ElemInstanceData": "mElemID", "miCurNumUsesRemaining".
template <> MetaClassDescription* GetMetaClassDescription<DlgSequenceElemInstanceData>();
// "DlgNodeInstanceParallel::ElemInstanceData": "mElemID".
template <> MetaClassDescription* GetMetaClassDescription<DlgParallelElemInstanceData>();
