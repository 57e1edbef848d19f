// The mesh draw tests' fixture: the mesh render-object tests' game on a recording device, a camera 5 units
// behind the origin looking down +z, and one draw of an object into fresh lists.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "render/C3RenderStateBlock.h"
#include "scene/Camera.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

class GameWindow_Native;
namespace platform {
class RecordingBackend;
}

namespace cvtest {

using Items = std::vector<const SceneDrawItem*>;

class MeshDrawTest : public MeshRenderObjectTest {
protected:
    MeshDrawTest();
    ~MeshDrawTest() override;

    D3DMesh& Mesh() { return *Handle<D3DMesh>(String("hero.d3dmesh")).GetObject(); }

    // The object's items of each pass kind of the mask after one draw into fresh lists.
    std::vector<Items> Draw(RenderObject_Mesh& mesh, uint32_t mask, Camera* camera, bool nested = false);

    static uint32_t Field(const SceneDrawItem* item, int32_t field) {
        return C3RenderStateBlock::GetField(item->mStateBlock, field);
    }

    // A mesh of `count` vertices whose colour alphas are the given bytes (none: no colour stream).
    void AddColouredMesh(const char* name, int32_t count, const std::vector<uint8_t>& alphas);

    std::unique_ptr<GameWindow_Native> mpWindow;
    std::unique_ptr<platform::RecordingBackend> mpBackend;
    bool mbDevice = false;
    Camera mCamera;
    SceneDrawLists mLists;
};

} // namespace cvtest
