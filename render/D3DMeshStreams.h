// The stream table of mesh files: per vertex stream its flag, the kind the reader assigns, its attribute
// slot and whether it may be stored compressed.
#pragma once
#include <cstdint>

#include "render/D3DMesh.h"

struct D3DMeshStreamInfo {
    uint32_t mFlag;
    int32_t mType;       // mType assigned on read; kKeepType leaves the stored one
    int32_t mSlot;       // attribute slot; kAnySlot for the streams that carry several
    bool mbCompressible; // the compressed form exists for it
};

inline constexpr int32_t kKeepType = -1;
inline constexpr int32_t kAnySlot = -1;

// Indexed by D3DMesh::Stream, which is file order.
const D3DMeshStreamInfo& GetMeshStreamInfo(int32_t stream);
// The stream whose own attribute is the slot, or -1.
int32_t GetMeshStreamOfSlot(int32_t slot);
