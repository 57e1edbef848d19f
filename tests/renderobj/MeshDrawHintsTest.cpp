// The prefetch hints of mesh draws: each draw notes where it found its data, and the draw before it in
// the next frame brings that in. The notes are never read through: objects that go, come or change their
// order between frames draw as they would without them (under the address sanitizer, a note read
// through after its object went would fail).
#include <gtest/gtest.h>

#include <vector>

#include "foundation/FrameTiming.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Scene.h"
#include "scene/SceneDrawItem.h"
#include "tests/renderobj/MeshDrawTestSupport.h"

namespace cvtest {
namespace {

// What identifies an object's main-pass items apart from the frame heap's addresses.
struct MainItems {
    std::vector<uint64_t> mKeys;
    std::vector<uint32_t> mMaterialVersions;
    bool operator==(const MainItems&) const = default;
};

MainItems MainItemsOf(const std::vector<Items>& items) {
    MainItems out;
    for (const SceneDrawItem* item : items[3]) {
        out.mKeys.push_back(item->mSortKey);
        out.mMaterialVersions.push_back(item->mBlocks[eParamGroup_Material].mVersion);
    }
    return out;
}

// Draws of one object that fill a frame's journal past the count below which frames take no hints.
constexpr int kPaddingDraws = 120;

TEST_F(MeshDrawTest, ObjectsThatGoComeOrSwapBetweenFramesDrawTheirOwnItems) {
    ASSERT_TRUE(mbDevice);
    std::vector<Agent*> agents = {MakeRenderableAgent("first"), MakeRenderableAgent("second"),
                                  MakeRenderableAgent("third")};
    for (Agent* agent : agents)
        ASSERT_NE(MeshOf(agent), nullptr);
    const auto pad = [&] {
        for (int i = 0; i < kPaddingDraws; ++i)
            Draw(*MeshOf(agents[0]), 0x08, &mCamera);
    };
    AdvanceFrameCounter();
    std::vector<MainItems> drawn;
    for (Agent* agent : agents)
        drawn.push_back(MainItemsOf(Draw(*MeshOf(agent), 0x08, &mCamera)));
    ASSERT_EQ(drawn[2].mKeys.size(), 3u) << "the hero mesh's three sets";
    pad();

    // The second object goes: the first one's draw now brings in what the freed one found last frame.
    mpScene->DestroyAgent(agents[1]);
    AdvanceFrameCounter();
    EXPECT_EQ(MainItemsOf(Draw(*MeshOf(agents[0]), 0x08, &mCamera)), drawn[0]);
    EXPECT_EQ(MainItemsOf(Draw(*MeshOf(agents[2]), 0x08, &mCamera)), drawn[2]);
    pad();

    // A new object, then the order reversed: every draw still gives the object's own items.
    Agent* const fourth = MakeRenderableAgent("fourth");
    ASSERT_NE(MeshOf(fourth), nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        AdvanceFrameCounter();
        EXPECT_EQ(MainItemsOf(Draw(*MeshOf(agents[2]), 0x08, &mCamera)), drawn[2]);
        EXPECT_EQ(MainItemsOf(Draw(*MeshOf(fourth), 0x08, &mCamera)).mKeys, drawn[0].mKeys);
        EXPECT_EQ(MainItemsOf(Draw(*MeshOf(agents[0]), 0x08, &mCamera)), drawn[0]);
        pad();
    }
    // Drawn again within the frame: the journal's entries past the frame's, never read through.
    EXPECT_EQ(MainItemsOf(Draw(*MeshOf(agents[0]), 0x08, &mCamera)), drawn[0]);
}

} // namespace
} // namespace cvtest
