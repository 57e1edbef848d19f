// Draw lists: sort keys, sorting by key, and execution on the recording device: one begin per run of an
// effect, every pass over the run's items, profiler events only for passes that hold items, kinds in
// mask order.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/LinearHeap.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/RenderDevice.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/ShadowPasses.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawSeams.h"
#include "scene/SceneDrawLists.h"
#include "tests/render/EffectBinaryBytes.h"
#include "tests/render/RenderTestSupport.h"

using namespace platform;

namespace cvtest {
namespace {

// Layer first, then the low word; a blended key at distance 0 equals the overlay key; distances clamp
// to [0, 1000]; depth keys run near to far; a pre-pass item without its flag goes last.
TEST(DrawSortKeys, Ordering) {
    EXPECT_LT(MakeSortKeyGrouped(0, 0, 2), MakeSortKeyGrouped(0, 0, 3)) << "effect ids";
    EXPECT_LT(MakeSortKeyGrouped(0, -1, 0xFFFFFFFFu), MakeSortKeyGrouped(0, 0, 1)) << "layer before id";
    EXPECT_LT(MakeSortKeyGrouped(1, 40000, 9), MakeSortKeyGrouped(2, -40000, 1)) << "class before layer";
    EXPECT_EQ(MakeSortKeyGrouped(0, 40000, 0), MakeSortKeyGrouped(0, 32767, 0)) << "layer clamps";
    EXPECT_EQ(MakeSortKeyGrouped(6, 0, 0), MakeSortKeyGrouped(2, 0, 0)) << "two class bits survive";
    EXPECT_EQ(MakeSortKeyBlended(2, 5, 7, 0.0f), MakeSortKeyOverlay(2, 5, 7));
    EXPECT_EQ(MakeSortKeyBlended(2, 5, 7, 1500.0f), MakeSortKeyBlended(2, 5, 7, 1000.0f));
    EXPECT_EQ(MakeSortKeyBlended(0, 0, 0, -3.0f), MakeSortKeyBlended(0, 0, 0, NAN)) << "both as 0";
    EXPECT_GT(MakeSortKeyBlended(0, 0, 0, 10.0f), MakeSortKeyBlended(0, 0, 0, 20.0f)) << "far first";
    EXPECT_LT(MakeSortKeyDepth(10.0f), MakeSortKeyDepth(20.0f));
    EXPECT_EQ(MakeSortKeyDepth(1000.0f), uint64_t(0xFFFFFF) << 22);
    EXPECT_EQ(MakeSortKeyBlended(0, 0, 2000, 0.0f), MakeSortKeyBlended(0, 0, 1023, 0.0f)) << "order clamps";
    EXPECT_LT(MakeSortKeyPrepass(0, true, 7), MakeSortKeyPrepass(-5, false, 1));
    SceneDrawItem item;
    item.SetSortKeyOverlay(2, -12, 3);
    EXPECT_EQ(item.GetSortLayer(), -12);
    EXPECT_EQ(item.mSortKey >> 62, 2u);
}

// An item's primitive ranges keep their order through copies, also past the few the item holds itself;
// a copy of fewer ranges replaces a longer list whole.
TEST(DrawItemPrimitives, RangesKeepOrderThroughCopies) {
    for (const int count : {0, 1, 4, 5, 9}) {
        DrawItem item;
        for (int i = 0; i < count; ++i)
            item.mPrimitives.PushBack({4 + i % 2, uint32_t(i * 30), uint32_t(i + 1)});
        DrawItem copy;
        copy.mPrimitives.PushBack({6, 7, 8});
        for (int i = 0; i < 6; ++i)
            copy.mPrimitives.PushBack({5, 1, 1});
        copy = item;
        const DrawItem constructed(item);
        const DrawItem* const kinds[] = {&item, &copy, &constructed};
        for (const DrawItem* made : kinds) {
            ASSERT_EQ(made->mPrimitives.GetSize(), count);
            int i = 0;
            for (const DrawPrimitiveRange& range : made->mPrimitives) {
                EXPECT_EQ(range.mPrimitiveType, 4 + i % 2) << count << " ranges, range " << i;
                EXPECT_EQ(range.mStart, uint32_t(i * 30)) << count << " ranges, range " << i;
                EXPECT_EQ(range.mCount, uint32_t(i + 1)) << count << " ranges, range " << i;
                ++i;
            }
            EXPECT_EQ(i, count);
        }
    }
}

// Lists handed out for the overlay and the shadow maps come back empty when handed out again after
// their release, and two lists out at once are two lists.
TEST(SceneDrawSeamsLists, ReleasedListsComeBackEmpty) {
    InstallSceneDrawSeams();
    auto* const first = static_cast<SceneDrawLists*>(gFrameSeams.CreateDrawLists());
    auto* const second = static_cast<SceneDrawLists*>(gFrameSeams.CreateDrawLists());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    SceneDrawItem item;
    ASSERT_TRUE(first->AddItem(3, &item));
    first->SortPasses(SceneDrawLists::kAllPassKinds);
    EXPECT_EQ(first->GetCount(3), 1);
    gShadowPassSeams.ReleaseDrawLists(first);
    gShadowPassSeams.ReleaseDrawLists(second);
    for (int round = 0; round < 3; ++round) {
        auto* const again = static_cast<SceneDrawLists*>(gFrameSeams.CreateDrawLists());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->CountItems(SceneDrawLists::kAllPassKinds), 0);
        EXPECT_EQ(again->GetSorted(3), nullptr);
        gShadowPassSeams.ReleaseDrawLists(again);
    }
    gFrameSeams = FrameSeams{};
    gShadowPassSeams = ShadowPassSeams{};
}

class DrawListsTest : public ::testing::Test {
protected:
    ~DrawListsTest() override {
        mLists.Reset();
        LinearHeap::GetFrameRenderingHeap().Reset();
    }
    SceneDrawItem* Add(int32_t kind, uint64_t key) {
        SceneDrawItem* const item = SceneDrawLists::NewItem();
        item->mSortKey = key;
        EXPECT_TRUE(mLists.AddItem(kind, item));
        return item;
    }
    SceneDrawLists mLists;
};

// An item made from a base carries the base's states, geometry, ranges and blocks, and a key, effect and
// link of its own; changing it leaves the base as it was.
TEST_F(DrawListsTest, AnItemFromABaseCopiesTheEffectsPartOnly) {
    DrawItem base;
    C3RenderStateBlock::SetField(base.mStateBlock, eRS_DepthWrite, 1);
    base.mpVertexArray = reinterpret_cast<C3VertexArray*>(uintptr_t(0x40));
    base.mPrimitives.PushBack(DrawPrimitiveRange{4, 12, 160});
    base.mPrimitives.PushBack(DrawPrimitiveRange{5, 600, 7});
    base.mMinIndex = 3;
    base.mMaxIndex = 70000;
    int blockA = 0;
    int blockB = 0;
    base.mBlocks[0] = {&blockA, 17};
    base.mBlocks[7] = {&blockB, 0};
    SceneDrawItem* const item = SceneDrawLists::NewItem(base);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(C3RenderStateBlock::GetField(item->mStateBlock, eRS_DepthWrite), 1u);
    EXPECT_EQ(item->mpVertexArray, base.mpVertexArray);
    ASSERT_EQ(item->mPrimitives.GetSize(), 2);
    EXPECT_EQ(item->mPrimitives[1].mPrimitiveType, 5);
    EXPECT_EQ(item->mPrimitives[1].mStart, 600u);
    EXPECT_EQ(item->mPrimitives[1].mCount, 7u);
    EXPECT_EQ(item->mMinIndex, 3u);
    EXPECT_EQ(item->mMaxIndex, 70000u);
    EXPECT_EQ(item->mBlocks[0].mpBlock, &blockA);
    EXPECT_EQ(item->mBlocks[0].mVersion, 17u);
    EXPECT_EQ(item->mBlocks[7].mpBlock, &blockB);
    EXPECT_EQ(item->mBlocks[3].mpBlock, nullptr);
    EXPECT_EQ(item->mSortKey, 0u);
    EXPECT_EQ(item->mpEffect, nullptr);
    EXPECT_EQ(item->mpNext, nullptr);
    item->mPrimitives.PushBack(DrawPrimitiveRange{4, 0, 1});
    EXPECT_EQ(base.mPrimitives.GetSize(), 2);
}

// Sorting: ascending unsigned keys (the top bit included), the array ends with null, an empty kind
// gets no array, bits past the nine kinds sort nothing, a kind outside 0..8 takes no item.
TEST_F(DrawListsTest, SortsByUnsignedKey) {
    SceneDrawItem* const high = Add(3, uint64_t(1) << 63);
    SceneDrawItem* const low = Add(3, 5);
    SceneDrawItem* const mid = Add(3, 0x100000000ull);
    EXPECT_FALSE(mLists.AddItem(9, SceneDrawLists::NewItem()));
    EXPECT_FALSE(mLists.AddItem(-1, SceneDrawLists::NewItem()));
    mLists.SortPasses(0xFE00);
    EXPECT_EQ(mLists.GetSorted(3), nullptr) << "only bits 9 and above";
    mLists.SortPasses(0x9);
    EXPECT_EQ(mLists.GetSorted(0), nullptr) << "an empty kind allocates nothing";
    SceneDrawItem* const* const sorted = mLists.GetSorted(3);
    ASSERT_NE(sorted, nullptr);
    EXPECT_EQ(sorted[0], low);
    EXPECT_EQ(sorted[1], mid);
    EXPECT_EQ(sorted[2], high);
    EXPECT_EQ(sorted[3], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sorted) % 16, 0u);
    EXPECT_EQ(mLists.CountItems(0x8), 3);
    EXPECT_EQ(mLists.CountItems(0x1F7), 0);
    mLists.ResetPasses(0x8);
    EXPECT_EQ(mLists.CountItems(SceneDrawLists::kAllPassKinds), 0);
    EXPECT_EQ(mLists.GetSorted(3), nullptr);
}

// Execution on the recording device with two effects of one binary: A (two passes) and B (one pass).
class DrawListsOnDevice : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        UseProfile(CapsProfileKind::eShaderModel3);
        ResetRenderSurfaceMetrics();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
        RegisterEffectBinaryTypes();
        C3HlslEffect_D3D::ResetDeviceCaches();
        C3EffectBinary stored;
        FillSampleBinary(stored);
        ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), *mBinary));
        mpA = static_cast<C3HlslEffect_D3D*>(mBinary->GetEffect(0));
        mpB = static_cast<C3HlslEffect_D3D*>(mBinary->GetEffect(0x10));
        ASSERT_NE(mpA, nullptr);
        ASSERT_NE(mpB, nullptr);
        ASSERT_EQ(mpA->GetPassCount(), 2);
        ASSERT_EQ(mpB->GetPassCount(), 1);
        mpPositions->Create(64, 12, eVertexStream_Position, eVertexUsage_Static);
        mpPositions->SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat);
        mpArray->SetVertexBuffer(mpPositions.get());
    }
    void TearDown() override {
        mLists.Reset();
        LinearHeap::GetFrameRenderingHeap().Reset();
        mBinary.reset();
        mpArray.reset();
        mpPositions.reset();
        RenderDeviceTest::TearDown();
    }
    // An item whose one primitive range starts at `start`: the draw call names the item.
    void Add(int32_t kind, C3HlslEffect_D3D* effect, uint64_t key, uint32_t start) {
        SceneDrawItem* const item = SceneDrawLists::NewItem();
        item->mSortKey = key;
        item->mpEffect = effect;
        item->mpVertexArray = mpArray.get();
        item->mPrimitives.PushBack({4, start, 1});
        mLists.AddItem(kind, item);
    }
    // The calls that show the order: "begin A/B" (a pass's shader set), "end" (cleared), "draw <start>",
    // the profiler events by name and their ends.
    std::vector<std::string> Trace() {
        std::vector<std::string> out;
        for (const std::string& text : CallTexts(Backend().GetLog())) {
            if (text.rfind("DrawPrimitive(", 0) == 0)
                out.push_back("draw " + text.substr(text.find(", ") + 2, text.find(',', text.find(", ") + 2) -
                                                                             text.find(", ") - 2));
            else if (text.rfind("BeginPerfEvent(", 0) == 0)
                out.push_back(text.find("Render Pass") != std::string::npos
                                  ? "pass " + text.substr(text.find("Render Pass") + 12, 1)
                                  : std::string("object"));
            else if (text.rfind("EndPerfEvent(", 0) == 0)
                out.push_back("/");
            else if (text.rfind("SetVertexShader(", 0) == 0)
                out.push_back(text.rfind("SetVertexShader(null)", 0) == 0 ? "end" : "begin");
        }
        // Object brackets are checked once; the rest reads better without them.
        std::vector<std::string> compact;
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i] == "object" && i + 2 < out.size() && out[i + 2] == "/") {
                compact.push_back(out[i + 1]);
                i += 2;
                continue;
            }
            compact.push_back(out[i]);
        }
        return compact;
    }

    std::unique_ptr<C3EffectBinary> mBinary = std::make_unique<C3EffectBinary>();
    C3HlslEffect_D3D* mpA = nullptr;
    C3HlslEffect_D3D* mpB = nullptr;
    std::unique_ptr<C3VertexBuffer> mpPositions = std::make_unique<C3VertexBuffer>();
    std::unique_ptr<C3VertexArray> mpArray = std::make_unique<C3VertexArray>();
    SceneDrawLists mLists;
};

// Three items of a two-pass effect: begun once, the three drawn in pass 0, then again in pass 1.
TEST_F(DrawListsOnDevice, TwoPassEffectDrawsItsRunPerPass) {
    Add(3, mpA, 3, 30);
    Add(3, mpA, 1, 10);
    Add(3, mpA, 2, 20);
    mLists.SortPasses(0x8);
    Backend().GetLog().Clear();
    mLists.ExecutePasses(0x8);
    const std::vector<std::string> expected = {"pass 3", "begin",   "draw 10", "draw 20", "draw 30", "end",
                                               "begin",  "draw 10", "draw 20", "draw 30", "end",     "/"};
    EXPECT_EQ(Trace(), expected);
}

// Runs A, B, A: A is begun twice, each run over its own items; items without an effect are skipped.
TEST_F(DrawListsOnDevice, SeparateRunsBeginAgain) {
    Add(3, mpA, 1, 10);
    Add(3, mpB, 2, 20);
    Add(3, nullptr, 3, 30);
    Add(3, mpA, 4, 40);
    mLists.SortPasses(0x8);
    Backend().GetLog().Clear();
    mLists.ExecutePasses(0x8);
    const std::vector<std::string> expected = {"pass 3", "begin", "draw 10", "end", "begin", "draw 10",
                                               "end",    "begin", "draw 20", "end", "begin", "draw 40",
                                               "end",    "begin", "draw 40", "end", "/"};
    EXPECT_EQ(Trace(), expected);
}

// A pass long enough that each draw first fetches the items after it: every item is still drawn once per
// pass of its effect, in key order, up to the last one before the list's end (the look-ahead stops there).
TEST_F(DrawListsOnDevice, LongPassDrawsEveryItemInItsRuns) {
    constexpr uint32_t kItems = 150;
    for (uint32_t i = kItems; i-- > 0;)
        Add(3, i < 100 ? mpA : mpB, i, i);
    mLists.SortPasses(0x8);
    Backend().GetLog().Clear();
    mLists.ExecutePasses(0x8);
    std::vector<std::string> expected = {"pass 3"};
    for (int pass = 0; pass < 2; ++pass) {
        expected.push_back("begin");
        for (uint32_t i = 0; i < 100; ++i)
            expected.push_back("draw " + std::to_string(i));
        expected.push_back("end");
    }
    expected.push_back("begin");
    for (uint32_t i = 100; i < kItems; ++i)
        expected.push_back("draw " + std::to_string(i));
    expected.push_back("end");
    expected.push_back("/");
    EXPECT_EQ(Trace(), expected);
}

// Kinds run in ascending order whatever order they were filled in; an empty kind in the mask opens no
// event; an unsorted kind is sorted before it is drawn.
TEST_F(DrawListsOnDevice, MaskOrderAndEmptyPasses) {
    Add(7, mpB, 1, 70);
    Add(5, mpB, 2, 52);
    Add(5, mpB, 1, 51);
    Backend().GetLog().Clear();
    mLists.ExecutePasses(0xA1); // kinds 0 (empty), 5, 7
    const std::vector<std::string> expected = {"pass 5", "begin", "draw 51", "draw 52", "end", "/",
                                               "pass 7", "begin", "draw 70", "end",     "/"};
    EXPECT_EQ(Trace(), expected);
    Backend().GetLog().Clear();
    mLists.ExecutePasses(0x1);
    EXPECT_TRUE(Backend().GetLog().GetSize() == 0) << "an empty pass touches nothing";
}

} // namespace
} // namespace cvtest
