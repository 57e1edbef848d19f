// The renderable module's default file, written with every key and its default, alone and by the
// authoring step of all modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "platform/FileSystem.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/AgentModules.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

// Writes the module's property file to a temporary directory, reads it back through a stream and
// compares what comes out with fixed defaults. One test calls the mesh object's own writer, the
// other the step that covers all modules, and both end in the same read and key count. The first
// test also loads the file into the fixture's module set and creates an agent from it, so the
// values are followed from disk to the mesh object.
class MeshModuleTest : public MeshRenderObjectTest {
protected:
    std::string ModuleFilePath() const {
        return mTemp.Path() + "/pack/Properties/Modules/module_renderable.prop";
    }
    // A failed open short-circuits the read, so false covers both a missing file and one that does
    // not parse.
    bool ReadModuleFile(PropertySet& read) const {
        MetaStream stream;
        return stream.Open(ModuleFilePath().c_str(), MetaStream::eMetaStream_Read) &&
               PerformMetaSerialize(stream, &read, GetMetaClassDescription<PropertySet>());
    }
};

// A missing key is reported without ending the test, and the fallback is returned. Callers mostly
// pass a fallback unlike the expected default, so the comparison then fails too.
template <class T> T KeyOf(PropertySet& set, const char* key, const T& absent) {
    T value = absent;
    EXPECT_TRUE(set.GetKeyValue(Symbol(key), value, false)) << key;
    return value;
}

// The file holds the 49 keys of the module with the file's defaults, those that differ from a new
// object's and those no setter reads among them.
TEST_F(MeshModuleTest, ModuleFileHoldsEveryKeyWithItsDefault) {
    ASSERT_TRUE(RenderObject_Mesh::CreateModuleProps());
    PropertySet read;
    ASSERT_TRUE(ReadModuleFile(read));
    // The checks below compare 30 keys by value; the other 19 are covered by this count alone.
    EXPECT_EQ(read.GetNumKeys(false), 49);
    struct FloatDefault {
        const char* key;
        float value;
    };
    for (const FloatDefault& d :
         {FloatDefault{"Render Global Scale", 1.0f}, FloatDefault{"Render Constant Alpha", -1.0f},
          FloatDefault{"Fog Mesh Near Plane", 1.0f}, FloatDefault{"Fog Mesh Far Plane", 20.0f},
          FloatDefault{"Render Sorted Alpha Ref", 0.5f},
          FloatDefault{"Render Specular Fresnel", 0.027777778f},
          FloatDefault{"Render Color Correction", 0.0f},
          FloatDefault{"Render Ambient Occlusion Lightmap", 0.5f},
          FloatDefault{"Receive Shadow Intensity", 1.0f}})
        EXPECT_FLOAT_EQ(KeyOf(read, d.key, -99.0f), d.value) << d.key;
    struct BoolDefault {
        const char* key;
        bool value;
    };
    // The fallback is the opposite of the default: "Cast Shadow" expects false, so a missing key
    // would yield true.
    for (const BoolDefault& d :
         {BoolDefault{"Render Depth Test", true}, BoolDefault{"Render Depth Write Alpha", false},
          BoolDefault{"Receive Shadows", true}, BoolDefault{"Motion Blur Enabled", true},
          BoolDefault{"Render FX Color Enabled", true}, BoolDefault{"Render Cull", true},
          BoolDefault{"Render Receive Shadows Intensity", false}, BoolDefault{"Cast Shadow", false}})
        EXPECT_EQ(KeyOf(read, d.key, !d.value), d.value) << d.key;
    EXPECT_EQ(KeyOf(read, "Render Emission Color", Color(1, 1, 1, 1)), Color(0, 0, 0, 0));
    EXPECT_EQ(KeyOf(read, "Fog Mesh Color", Color(0, 0, 0, 0)), Color(1, 1, 1, 1));
    EXPECT_EQ(KeyOf(read, "Render Axis Scale", Vector3()), Vector3(1, 1, 1));
    EXPECT_EQ(KeyOf(read, "Render Layer", int32_t(-1)), 0);
    EXPECT_EQ(KeyOf(read, "Render Depth Test Function", ZTestFunction{1}).mZTestType, 4);
    EXPECT_EQ(KeyOf(read, "Render Mask Test", EnumRenderMaskTest{3}).mVal, 1);
    EXPECT_EQ(KeyOf(read, "Render Mask Write", EnumRenderMaskWrite{3}).mVal, 1);
    EXPECT_EQ(KeyOf(read, "Camera Facing Type", CameraFacingTypes{2}).mCameraFacingType, 0);
    EXPECT_EQ(KeyOf(read, "Render Pixel Shader", String("x")), String());
    EXPECT_TRUE(KeyOf(read, "D3D Mesh", Handle<D3DMesh>(String("hero.d3dmesh"))).IsEmpty());
    // Here the fallback is as empty as the expected value, so only the check inside KeyOf notices
    // a missing key.
    EXPECT_EQ(KeyOf(read, "D3D Mesh List", DCArray<Handle<D3DMesh>>()).GetSize(), 0);
    EXPECT_TRUE(KeyOf(read, "Render Lighting Groups", Map<Symbol, Symbol>()).empty());
    EXPECT_TRUE(KeyOf(read, "Render Texture Overrides", Map<String, String>()).empty());

    // An agent whose module set holds the file's values ends with them.
    mModule.GetObject()->ClearKeys(false);
    // This must come before the agent is made, because attaching is what applies the set's values
    // to the mesh.
    ASSERT_TRUE(ReadModuleFile(*mModule.GetObject()));
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    // A new mesh object starts with fog planes 10 and 100, so 1 and 20 can only have come from the
    // set.
    EXPECT_EQ(mesh->mFogMeshNearPlane, 1.0f);
    EXPECT_EQ(mesh->mFogMeshFarPlane, 20.0f);
    // The alpha is the colour correction, which the emission setter leaves alone: construction
    // gives 1, and "Render Color Correction" brings it to 0.
    EXPECT_EQ(mesh->mConstantEmission, Color(0, 0, 0, 0));
}

// The authoring step of all modules writes the renderable module's file too.
TEST_F(MeshModuleTest, AuthoringStepWritesTheFile) {
    // Without this, a file left from earlier could satisfy the read below.
    ASSERT_FALSE(platform::PathExists(ModuleFilePath()));
    AgentModules::CreateModuleProps();
    PropertySet read;
    ASSERT_TRUE(ReadModuleFile(read));
    EXPECT_EQ(read.GetNumKeys(false), 49);
}

} // namespace
} // namespace cvtest
