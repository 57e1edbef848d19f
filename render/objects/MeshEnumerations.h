// The small value types of the mesh render object's keys: depth-test function, camera-facing mode and
// the two render-mask modes, each a holder of one 32-bit value with its type description.
#pragma once
#include <cstdint>

#include "object/MetaClassGetter.h"

// The depth comparison, numbered as the graphics device numbers it (the draw hands the value minus one to
// the render-state block). A new holder compares "less or equal".
struct ZTestFunction {
    enum Value : int32_t {
        eNever = 1,
        eLess = 2,
        eEqual = 3,
        eLessEqual = 4,
        eGreater = 5,
        eNotEqual = 6,
        eGreaterEqual = 7,
        eAlways = 8,
    };
    int32_t mZTestType = eLessEqual;
    bool operator==(const ZTestFunction&) const = default;
};

// The facing mode handed unchanged to the draw's world-transform computation; 0 by default.
struct CameraFacingTypes {
    int32_t mCameraFacingType = 0;
    bool operator==(const CameraFacingTypes&) const = default;
};

// What a mesh writes into and tests against the render mask; 1 (none) by default.
struct EnumRenderMaskWrite {
    enum Value : int32_t { eRenderMaskWrite_None = 1, eRenderMaskWrite_Set = 2, eRenderMaskWrite_Clear = 3 };
    int32_t mVal = eRenderMaskWrite_None;
    bool operator==(const EnumRenderMaskWrite&) const = default;
};
struct EnumRenderMaskTest {
    enum Value : int32_t { eRenderMaskTest_None = 1, eRenderMaskTest_Set = 2, eRenderMaskTest_Clear = 3 };
    int32_t mVal = eRenderMaskTest_None;
    bool operator==(const EnumRenderMaskTest&) const = default;
};

template <> MetaClassDescription* GetMetaClassDescription<ZTestFunction>();
template <> MetaClassDescription* GetMetaClassDescription<CameraFacingTypes>();
template <> MetaClassDescription* GetMetaClassDescription<EnumRenderMaskWrite>();
template <> MetaClassDescription* GetMetaClassDescription<EnumRenderMaskTest>();
