// A mesh's "Receive Shadows" key makes its scene build its shadow layers again.
#include <gtest/gtest.h>

#include "object/PropertySet.h"
#include "render/frame/ShadowLayer.h"
#include "render/objects/RenderObject_Mesh.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

using MeshShadowKeysTest = MeshRenderObjectTest;

TEST_F(MeshShadowKeysTest, ReceiveShadowsChangeMakesTheLayersStale) {
    Agent* const hero = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    PropertySet* const props = hero->GetAgentProps().GetObject();
    ASSERT_NE(props, nullptr);
    // The rows run in order on one mesh, each starting from the value the last one left. Writing
    // true first changes nothing, as the mesh already receives shadows; only the two real changes,
    // to false and back, give a stale state and 0x04.
    const struct {
        bool value;
        bool stale;
        uint32_t dirty;
    } cases[] = {{true, false, 0x00}, {false, true, 0x04}, {false, false, 0x00}, {true, true, 0x04}};
    for (const auto& c : cases) {
        // Fresh layers and cleared dirty bits make this row's key write the only possible cause of
        // what is checked below.
        mpScene->EnsureShadowLayers();
        ASSERT_FALSE(mpScene->GetShadowLayers().IsStale());
        mesh->ClearRenderDirty(0xFFu);
        props->SetKeyValue(Symbol("Receive Shadows"), c.value);
        props->RunPendingCallbacks(false);
        EXPECT_EQ(mesh->mbReceiveShadowsNew, c.value);
        EXPECT_EQ(mpScene->GetShadowLayers().IsStale(), c.stale) << c.value;
        EXPECT_EQ(mesh->GetRenderDirty(), c.dirty) << c.value;
    }
}

} // namespace
} // namespace cvtest
