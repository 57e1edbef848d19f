// Dynamic draw buffers: best-fit reuse with a third of headroom, one buffer per request within a frame,
// formats and index modes kept apart, the idle expiry, the seven vertex formats and the quad index
// pattern.
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/FrameTiming.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/C3IndexBuffer.h"
#include "render/DynamicDrawData.h"
#include "render/RenderDevice.h"

#include <gtest/gtest.h>

using namespace platform;

namespace cvtest {
namespace {

class DynamicDraw : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        CreateWindowedDevice(CapsProfileKind::eShaderModel3);
    }
    // One request, finished at once; the record it got.
    static DynamicDrawData* Request(int32_t format, int32_t count, int32_t indexMode = 0) {
        DynamicDrawData* record = nullptr;
        void* const data = DynamicDrawData::GetBuffer(record, format, count, indexMode);
        EXPECT_TRUE(count == 0 || data != nullptr) << count;
        DynamicDrawData* const got = record;
        EXPECT_NE(DynamicDrawData::Finish(record), nullptr);
        EXPECT_EQ(record, nullptr) << "Finish empties the caller's reference";
        return got;
    }
    static void EndFrame() {
        DynamicDrawData::ReleaseUnused();
        FrameClock::Get().UpdateFrameTime();
    }
};

// A new buffer holds 4/3 of the request rounded up to 16 vertices; a later request it holds reuses it,
// a larger one makes another.
TEST_F(DynamicDraw, ReuseAndHeadroom) {
    struct Step {
        int32_t count;
        int32_t capacity;
        int32_t sameAsStep; // -1: a new buffer
    };
    const Step steps[] = {
        {12, 16, -1}, {16, 16, 0}, {17, 32, -1}, {1, 16, 0}, {24, 32, 2}, {33, 48, -1}, {0, 16, 0},
    };
    std::vector<DynamicDrawData*> got;
    for (const Step& s : steps) {
        DynamicDrawData* const r = Request(eDynamicFormat_Position3, s.count);
        ASSERT_NE(r, nullptr) << s.count;
        EXPECT_EQ(r->GetVertexBuffer().mNumVerts, s.capacity) << s.count;
        EXPECT_EQ(r->GetVertexBuffer().mUsage, eVertexUsage_Dynamic);
        if (s.sameAsStep >= 0) {
            EXPECT_EQ(r, got[size_t(s.sameAsStep)]) << s.count;
        } else {
            for (DynamicDrawData* before : got)
                EXPECT_NE(r, before) << s.count;
        }
        got.push_back(r);
        EndFrame();
    }
    EXPECT_EQ(DynamicDrawData::GetFreeCount(), 3);
}

// Best fit: the smallest free capacity that holds the request, whatever the order; no steady-state
// creation of device buffers.
TEST_F(DynamicDraw, BestFit) {
    DynamicDrawData* records[3] = {};
    const int32_t counts[] = {40, 12, 90}; // capacities 64, 16, 128
    for (int32_t i = 0; i < 3; ++i) {
        DynamicDrawData* r = nullptr;
        DynamicDrawData::GetBuffer(r, eDynamicFormat_Position2, counts[i], 0);
        records[i] = r;
        DynamicDrawData::Finish(r);
    }
    EndFrame();
    const size_t creations = CountCalls(Backend().GetLog(), GraphicsCall::CreateVertexBuffer);
    struct Case {
        int32_t count;
        int32_t record;
    };
    for (const Case& c : {Case{10, 1}, Case{16, 1}, Case{17, 0}, Case{64, 0}, Case{65, 2}}) {
        EXPECT_EQ(Request(eDynamicFormat_Position2, c.count), records[c.record]) << c.count;
        EndFrame();
    }
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::CreateVertexBuffer), creations);
}

// Within a frame a handed-out buffer is not handed out again; formats or index modes that differ never
// share one, even when the capacity fits.
TEST_F(DynamicDraw, NoSharing) {
    DynamicDrawData* const a = Request(eDynamicFormat_Position3Color, 8);
    DynamicDrawData* const b = Request(eDynamicFormat_Position3Color, 8);
    EXPECT_NE(a, b);
    EXPECT_EQ(DynamicDrawData::GetInUseCount(), 2);
    EndFrame();
    EXPECT_EQ(DynamicDrawData::GetInUseCount(), 0);
    EXPECT_EQ(DynamicDrawData::GetFreeCount(), 2);

    DynamicDrawData* const otherFormat = Request(eDynamicFormat_Position2TexCoord, 8);
    DynamicDrawData* const otherMode =
        Request(eDynamicFormat_Position3Color, 8, DynamicDrawData::kIndexModeQuads);
    for (DynamicDrawData* r : {otherFormat, otherMode}) {
        EXPECT_NE(r, a);
        EXPECT_NE(r, b);
    }
    EXPECT_EQ(otherMode->GetIndexMode(), DynamicDrawData::kIndexModeQuads);
    // Both free buffers of equal capacity fit: the later one on the free list wins.
    EXPECT_EQ(Request(eDynamicFormat_Position3Color, 8), b);
}

// A buffer handed out in frame n goes at the end of frame n + 3000 unless asked for again; a request in
// between restarts its count.
TEST_F(DynamicDraw, IdleExpiry) {
    DynamicDrawData* const kept = Request(eDynamicFormat_Color, 4);
    Request(eDynamicFormat_Scalar, 4);
    for (int32_t frame = 0; frame < DynamicDrawData::kIdleFrames; ++frame) {
        if (frame == 1000) {
            EXPECT_EQ(Request(eDynamicFormat_Color, 4), kept);
        }
        EndFrame();
    }
    EXPECT_EQ(DynamicDrawData::GetFreeCount(), 2) << "frame n + 2999 ended: both stay";
    EndFrame();
    EXPECT_EQ(DynamicDrawData::GetFreeCount(), 1) << "frame n + 3000 ended: the idle one went";
    EXPECT_EQ(Request(eDynamicFormat_Color, 4), kept);
    DynamicDrawData::FreeAll();
    EXPECT_EQ(DynamicDrawData::GetFreeCount() + DynamicDrawData::GetInUseCount(), 0);
}

// The seven formats: slots, offsets, counts, types and strides; any other kind adds nothing.
TEST_F(DynamicDraw, Formats) {
    struct Component {
        int32_t slot, offset, count, type;
    };
    struct Case {
        int32_t format;
        int32_t stride;
        std::vector<Component> components;
    };
    const Case cases[] = {
        {0, 12, {{0, 0, 3, eVTypeFloat}}},
        {1, 8, {{0, 0, 2, eVTypeFloat}}},
        {2, 4, {{5, 0, 4, eVTypeU8N}}},
        {3, 4, {{6, 0, 1, eVTypeFloat}}},
        {4, 16, {{0, 0, 3, eVTypeFloat}, {5, 12, 4, eVTypeU8N}}},
        {5, 16, {{0, 0, 2, eVTypeFloat}, {1, 8, 2, eVTypeFloat}}},
        {6, 24, {{0, 0, 3, eVTypeFloat}, {1, 12, 3, eVTypeFloat}}},
        {7, 0, {}},
        {-1, 0, {}},
    };
    for (const Case& c : cases) {
        C3VertexBuffer buffer;
        EXPECT_EQ(DynamicDrawData::SetFormat(buffer, c.format), c.stride) << c.format;
        int32_t present = 0;
        for (int32_t slot = 0; slot < kVertexSlotCount; ++slot)
            present += buffer.mVertexComponents[slot].mType != eVTypeNone ? 1 : 0;
        EXPECT_EQ(present, int32_t(c.components.size())) << c.format;
        for (const Component& k : c.components) {
            const C3VertexComponent& got = buffer.mVertexComponents[k.slot];
            EXPECT_EQ(got, (C3VertexComponent{k.offset, k.count, k.type})) << c.format << " slot " << k.slot;
        }
    }
}

// Quad i is drawn as (4i, 4i+1, 4i+2) and (4i+2, 4i+3, 4i); the shared buffer holds 16,384 quads in
// 16-bit indices, the last quad's corners still within 16 bits.
TEST_F(DynamicDraw, QuadIndexPattern) {
    std::vector<uint16_t> indices(size_t(DynamicDrawData::kQuadIndexCount));
    DynamicDrawData::FillQuadIndices(indices.data(), DynamicDrawData::kQuadCount);
    struct Case {
        int32_t quad;
        uint16_t expected[6];
    };
    const Case cases[] = {
        {0, {0, 1, 2, 2, 3, 0}},
        {1, {4, 5, 6, 6, 7, 4}},
        {16383, {65532, 65533, 65534, 65534, 65535, 65532}},
    };
    for (const Case& c : cases)
        for (int32_t k = 0; k < 6; ++k)
            EXPECT_EQ(indices[size_t(c.quad * 6 + k)], c.expected[k]) << "quad " << c.quad << " index " << k;

    C3IndexBuffer shared;
    ASSERT_TRUE(DynamicDrawData::CreateQuadIndexBuffer(shared));
    EXPECT_EQ(shared.mNumIndicies, 98304);
    EXPECT_EQ(shared.mFormat, C3IndexBuffer::kFormatIndex16);
    DynamicDrawData::SetQuadIndexBuffer(&shared);
    DynamicDrawData* const quads = Request(eDynamicFormat_Position3, 4, DynamicDrawData::kIndexModeQuads);
    EXPECT_EQ(quads->GetVertexArray().GetIndexBuffer(), &shared);
    EXPECT_EQ(Request(eDynamicFormat_Position3, 4)->GetVertexArray().GetIndexBuffer(), nullptr);
    DynamicDrawData::FreeAll();
    DynamicDrawData::SetQuadIndexBuffer(nullptr);
}

// A negative count, or one whose headroom passes 32 bits, is refused without a record; a device reset frees
// every buffer (they live in the default pool), and the next request makes a new one.
TEST_F(DynamicDraw, RefusalAndReset) {
    DynamicDrawData unrelated;
    DynamicDrawData* record = &unrelated;
    EXPECT_EQ(DynamicDrawData::GetBuffer(record, eDynamicFormat_Position3, -1, 0), nullptr);
    EXPECT_EQ(record, nullptr);
    // Its headroom would pass what a vertex count holds.
    EXPECT_EQ(DynamicDrawData::GetBuffer(record, eDynamicFormat_Position3, INT32_MAX, 0), nullptr);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(DynamicDrawData::Finish(record), nullptr);
    EXPECT_EQ(DynamicDrawData::GetInUseCount(), 0);

    Request(eDynamicFormat_Position3, 30);
    EndFrame();
    RequestDeviceReset();
    RenderDevice::ResetIfNeeded();
    EXPECT_EQ(DynamicDrawData::GetFreeCount(), 0);
    EXPECT_NE(Request(eDynamicFormat_Position3, 30), nullptr);
    // TearDown: the shutdown frees the rest; no object of the graphics layer stays alive.
}

} // namespace
} // namespace cvtest
