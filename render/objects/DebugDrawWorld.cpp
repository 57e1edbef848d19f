// The world-space debug shapes: the built-in unit shapes scaled into place, and the arcs, lines and
// triangles written into pooled dynamic vertex buffers each frame.
#include <algorithm>
#include <cmath>

#include "foundation/LinearHeap.h"
#include "foundation/Matrix4.h"
#include "foundation/ScalarMath.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "platform/graphics/GraphicsCodes.h"
#include "render/DynamicDrawData.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/BuiltInShapes.h"
#include "render/objects/DebugDraw.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"

namespace {

// The vertex-colour variant of the plain effect.
constexpr uint32_t kVertexColorFeature = 0x400;
// Segments of an arc; the loop's end tolerance in degrees.
constexpr int32_t kArcSegments = 32;
constexpr float kColorByteScale = 255.0f;
// Primitives of the shapes.
constexpr uint32_t kSolidBoxTriangles = 12;
constexpr uint32_t kWireStripSegments = 3;
// Four strips of three segments make the twelve edges of a box.
constexpr uint32_t kWireStripCount = 4;
constexpr uint32_t kWireStripIndices = 4;
constexpr uint32_t kSphereLines = 400;
constexpr uint32_t kSphereMaxIndex = 65535;
constexpr uint32_t kArrowShaftSegments = 1;
// The arrow's array holds the two shaft points first, at 0 and 1, and the triangles of the head
// from 2 on.
constexpr uint32_t kArrowHeadFirstVertex = 2;
constexpr uint32_t kArrowHeadTriangles = 4;
constexpr uint32_t kAxisLines = 3;

// The item of a shape with its placement and colour, or null (nothing to queue).
SceneDrawItem* MakeShapeItem(const DebugDrawObject& object, const Matrix4& shape, bool vertexColors) {
    // Refused before any allocation; the callers use the same mPass as the list for AddItem.
    if (object.mPass < 0 || object.mPass >= SceneDrawLists::kPassKindCount)
        return nullptr;
    // The feature is added to the object's own, so the caller's choices stay in force. It is set
    // for shapes whose vertices carry colours: the axis, lines and triangles.
    const uint32_t features = object.mEffectFeatures | (vertexColors ? kVertexColorFeature : 0u);
    const Handle<C3EffectBinary> binary = GetEffectForType(eEffect_SceneSimple, features);
    C3EffectBinary* const loaded = binary.GetObject();
    C3HlslEffect_D3D* const effect = loaded ? static_cast<C3HlslEffect_D3D*>(loaded->GetEffect(0)) : nullptr;
    if (!effect)
        return nullptr;
    // The item is only queued here and drawn later, so its blocks need frame memory rather than
    // the stack.
    LinearHeap& heap = LinearHeap::GetFrameRenderingHeap();
    SceneDrawItem* const item = SceneDrawLists::NewItem();
    ViewParameterBlock* const view = heap.New<ViewParameterBlock>();
    LightParameterBlock* const lighting = heap.New<LightParameterBlock>();
    if (!item || !view || !lighting)
        return nullptr;
    // The shape's matrix applies first and the object's placement second: a radius scales the unit
    // shape about its own origin before the object moves it. Swapping the factors would scale the
    // object's translation as well.
    view->mWorld = shape * object.mWorldMatrix;
    // Only the pointer is kept, so the caller's camera must live until the queued item has been
    // drawn.
    view->mpCamera = object.mpCamera;
    view->ComputeVariantBits();
    lighting->Reset(object.mColor);
    lighting->ComputeKey();
    // The view takes a new version for each item, the lighting its computed key, which is why
    // ComputeKey runs before this.
    item->mBlocks[eParamGroup_View] = {view, NextDebugPlacementVersion()};
    item->mBlocks[eParamGroup_Lights] = {lighting, lighting->mKey};
    item->mStateBlock = object.mRenderStates;
    item->mSortKey = object.mSortKey;
    item->mpEffect = effect;
    return item;
}

Matrix4 Uniform(float scale) {
    Matrix4 m;
    Matrix4::ScalingUniform(m, scale);
    return m;
}

// The count is in primitives, not vertices or indices: a line strip with count 3 uses four
// indices.
void AddPrimitive(SceneDrawItem& item, int32_t type, uint32_t start, uint32_t count) {
    item.mPrimitives.PushBack({type, start, count});
}

// One coloured vertex of the dynamic buffers (format position 3, colour).
struct ColorVertex {
    float mPosition[3];
    uint32_t mColor;
};
// Three floats and one packed colour without padding, as the array is written directly into the
// dynamic buffer.
static_assert(sizeof(ColorVertex) == 16);

} // namespace

// Red goes in the lowest byte and alpha in the highest. (1, 0.5, 0, 1) gives the bytes 255, 127,
// 0, 255, which is 0xFF007FFF.
uint32_t PackDebugColor(float r, float g, float b, float a) {
    const auto channel = [](float c) {
        // The clamp comes before the conversion, because a negative or too large channel would
        // spill into its neighbours or not convert at all. The fraction is cut off, not rounded,
        // so 127.5 becomes 127.
        return uint32_t(std::min(std::max(c, 0.0f), 1.0f) * kColorByteScale);
    };
    return channel(r) | channel(g) << 8 | channel(b) << 16 | channel(a) << 24;
}

// Writes three floats per point and answers the number of points: 33 along the arc, or 34 with the
// centre when filled. `out` must have room for 102 floats in the filled case. The angles are in
// degrees and the radius is 1.
int32_t ComputeArcPoints(float start, float end, bool filled, float* out) {
    // Reversed angles describe the same arc, so 90 to 0 is drawn as 0 to 90 and the step is not
    // negative.
    if (end < start)
        std::swap(start, end);
    int32_t count = 0;
    const auto emit = [&](float x, float y, float z) {
        out[3 * count] = x;
        out[3 * count + 1] = y;
        out[3 * count + 2] = z;
        ++count;
    };
    // The centre must be the first point, as a triangle fan shares its first vertex among all its
    // triangles.
    if (filled)
        emit(0.0f, 0.0f, 0.0f);
    // (0, 0, 1) turned by the angle about (0, -1, 0); evenly spaced from the start, the end exactly.
    const float step = (end - start) / float(kArcSegments);
    // 32 segments need 33 points, hence the inclusive bound. From 0 to 90 degrees the step is
    // 2.8125, so point 16 lies at 45. The last point takes `end` itself and so carries no rounding
    // from the step.
    for (int32_t i = 0; i <= kArcSegments; ++i) {
        const float angle = (i == kArcSegments ? end : start + step * float(i)) * kDegToRad;
        // The arc lies in the plane y = 0: 0 degrees gives (0, 0, 1) and 90 degrees gives (-1, 0,
        // 0).
        emit(-std::sin(angle), 0.0f, std::cos(angle));
    }
    return count;
}

// Halving the extents fits a built-in box that reaches from -1 to 1. For corners (0, 0, 0) and (4,
// 2, 6) the scale is (2, 1, 3) and the centre also (2, 1, 3). The scale stands before the move in
// the product, so the centre is not scaled.
bool DrawBox(SceneDrawLists& lists, const DebugDrawObject& object, int32_t mode, const Vector3& minimum,
             const Vector3& maximum) {
    Matrix4 scale, move;
    Matrix4::Scaling(scale, (maximum.x - minimum.x) / 2.0f, (maximum.y - minimum.y) / 2.0f,
                     (maximum.z - minimum.z) / 2.0f);
    Matrix4::Translation(move, Vector3((minimum.x + maximum.x) / 2.0f, (minimum.y + maximum.y) / 2.0f,
                                       (minimum.z + maximum.z) / 2.0f));
    SceneDrawItem* const item = MakeShapeItem(object, scale * move, false);
    if (!item)
        return false;
    if (mode == eDebugDraw_Solid) {
        item->mpVertexArray = BuiltInDrawResources::GetVertexArray(BuiltInDrawResources::eArray_SolidBox);
        item->mMaxIndex = BuiltInShapes::kSolidBoxIndices - 1;
        AddPrimitive(*item, platform::D3DPT_TRIANGLELIST, 0, kSolidBoxTriangles);
    } else if (mode == eDebugDraw_Wire) {
        item->mpVertexArray = BuiltInDrawResources::GetVertexArray(BuiltInDrawResources::eArray_WireBox);
        item->mMaxIndex = BuiltInShapes::kWireBoxIndices - 1;
        // The strips start at 0, 4, 8 and 12. They are separate primitives so that no line joins
        // the end of one to the start of the next.
        for (uint32_t strip = 0; strip < kWireStripCount; ++strip)
            AddPrimitive(*item, platform::D3DPT_LINESTRIP, strip * kWireStripIndices, kWireStripSegments);
    }
    return lists.AddItem(object.mPass, item);
}

// The points are made on the unit circle and the radius goes into the item's matrix, so it scales
// the arc without touching the vertices.
bool DrawArc(SceneDrawLists& lists, const DebugDrawObject& object, int32_t mode, float radius, float start,
             float end) {
    SceneDrawItem* const item = MakeShapeItem(object, Uniform(radius), false);
    if (!item)
        return false;
    if (mode == eDebugDraw_Solid || mode == eDebugDraw_Wire) {
        DynamicDrawData* record = nullptr;
        float* const points = static_cast<float*>(
            DynamicDrawData::GetBuffer(record, eDynamicFormat_Position3, kDebugArcPoints + 1, 0));
        // The record is finished even without a buffer, as on the normal path; the item is then
        // left unqueued.
        if (!points) {
            DynamicDrawData::Finish(record);
            return false;
        }
        const int32_t count = ComputeArcPoints(start, end, mode == eDebugDraw_Solid, points);
        item->mpVertexArray = DynamicDrawData::Finish(record);
        // The highest index is 33 for the filled arc and 32 for the outline.
        item->mMaxIndex = uint32_t(count - 1);
        // Both forms have 32 primitives: the fan makes 32 triangles from 34 points, the strip 32
        // lines from 33.
        AddPrimitive(*item,
                     mode == eDebugDraw_Solid ? platform::D3DPT_TRIANGLEFAN : platform::D3DPT_LINESTRIP, 0,
                     kArcSegments);
    }
    return lists.AddItem(object.mPass, item);
}

bool DrawSphere(SceneDrawLists& lists, const DebugDrawObject& object, int32_t mode, float radius) {
    SceneDrawItem* const item = MakeShapeItem(object, Uniform(radius), false);
    if (!item)
        return false;
    if (mode == eDebugDraw_Wire) {
        item->mpVertexArray = BuiltInDrawResources::GetVertexArray(BuiltInDrawResources::eArray_WireSphere);
        item->mMaxIndex = kSphereMaxIndex;
        AddPrimitive(*item, platform::D3DPT_LINELIST, 0, kSphereLines);
    }
    return lists.AddItem(object.mPass, item);
}

// The scale is uniform, so a longer arrow also gets a proportionally larger head.
bool DrawArrow(SceneDrawLists& lists, const DebugDrawObject& object, float length) {
    SceneDrawItem* const item = MakeShapeItem(object, Uniform(length), false);
    if (!item)
        return false;
    item->mpVertexArray = BuiltInDrawResources::GetVertexArray(BuiltInDrawResources::eArray_Arrow);
    item->mMaxIndex = BuiltInShapes::kArrowPoints - 1;
    // Shaft and head share one vertex array and one item; two primitives of different types pick
    // their own ranges from it.
    AddPrimitive(*item, platform::D3DPT_LINESTRIP, 0, kArrowShaftSegments);
    AddPrimitive(*item, platform::D3DPT_TRIANGLELIST, kArrowHeadFirstVertex, kArrowHeadTriangles);
    return lists.AddItem(object.mPass, item);
}

bool DrawAxis(SceneDrawLists& lists, const DebugDrawObject& object, float size) {
    // The axis asks for vertex colours, so its three lines can differ in colour within one item.
    SceneDrawItem* const item = MakeShapeItem(object, Uniform(size), true);
    if (!item)
        return false;
    item->mpVertexArray = BuiltInDrawResources::GetVertexArray(BuiltInDrawResources::eArray_Axis);
    item->mMaxIndex = BuiltInShapes::kAxisPoints - 1;
    AddPrimitive(*item, platform::D3DPT_LINELIST, 0, kAxisLines);
    return lists.AddItem(object.mPass, item);
}

namespace {

// Lines (2 vertices of their own colours) or triangles (3 of one colour) into a dynamic buffer.
bool DrawColored(SceneDrawLists& lists, const DebugDrawObject& object, const float* values, int32_t count,
                 bool triangles) {
    if (count <= 0 || !values)
        return false;
    SceneDrawItem* const item = MakeShapeItem(object, Matrix4(), true);
    if (!item)
        return false;
    const int32_t corners = triangles ? 3 : 2;
    // The product is taken in 64 bits so that the limit can be tested before narrowing. A billion
    // lines give 2,000,000,000 vertices and pass, a billion triangles give 3,000,000,000 and are
    // refused.
    const int64_t vertices = int64_t(count) * corners;
    if (vertices > INT32_MAX)
        return false;
    DynamicDrawData* record = nullptr;
    ColorVertex* const out = static_cast<ColorVertex*>(
        DynamicDrawData::GetBuffer(record, eDynamicFormat_Position3Color, int32_t(vertices), 0));
    if (!out) {
        DynamicDrawData::Finish(record);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        // A line's record is read as two positions in floats 0 to 5 and two colours in 6 to 13; a
        // triangle's as three positions in 0 to 8 and one colour in 9 to 12.
        const float* const v =
            values + size_t(i) * size_t(triangles ? kDebugTriangleFloats : kDebugLineFloats);
        for (int32_t c = 0; c < corners; ++c) {
            ColorVertex& vertex = out[size_t(i) * size_t(corners) + size_t(c)];
            vertex.mPosition[0] = v[3 * c];
            vertex.mPosition[1] = v[3 * c + 1];
            vertex.mPosition[2] = v[3 * c + 2];
            // A line's colours follow its two points; a triangle's one colour its three corners.
            const float* const colour = triangles ? v + 9 : v + 6 + 4 * c;
            vertex.mColor = PackDebugColor(colour[0], colour[1], colour[2], colour[3]);
        }
    }
    // The buffer must be completely written before this call, which yields the vertex array the
    // item draws from.
    item->mpVertexArray = DynamicDrawData::Finish(record);
    // Ten lines give 20 vertices, so the highest index is 19 while the primitive count stays 10.
    item->mMaxIndex = uint32_t(vertices - 1);
    AddPrimitive(*item, triangles ? platform::D3DPT_TRIANGLELIST : platform::D3DPT_LINELIST, 0,
                 uint32_t(count));
    return lists.AddItem(object.mPass, item);
}

} // namespace

// Each line takes its values from one run of floats, both points first and then their two colours.
// The values are copied into the buffer during the call, so the array may go afterwards.
bool DrawLines(SceneDrawLists& lists, const DebugDrawObject& object, const float* lines, int32_t count) {
    return DrawColored(lists, object, lines, count, false);
}

// Works as DrawLines does, but with three corners followed by a single colour, which is repeated
// on every corner.
bool DrawTriangles(SceneDrawLists& lists, const DebugDrawObject& object, const float* triangles,
                   int32_t count) {
    return DrawColored(lists, object, triangles, count, true);
}
