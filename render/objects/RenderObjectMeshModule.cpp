// RenderObject_Mesh's module default file: every key of "module_renderable.prop" with its default.
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"

namespace {

// CreateModuleProps collects all the defaults in one PropertySet first and hands this name and the
// set to WriteModulePropertyFile in a single call, so the file is written once, from a complete
// set.
constexpr const char* kMeshModuleFileName = "module_renderable.prop";

// The file's defaults that differ from a new object's (attach applies them through the setters).
constexpr float kFileFogNearPlane = 1.0f;
constexpr float kFileFogFarPlane = 20.0f;
// In the set draw a reference of 0.5 becomes the byte 127, since 0.5 * 255 = 127.5 is truncated.
constexpr float kFileSortedAlphaRef = 0.5f;
// 1/36 is about 0.0278.
constexpr float kFileSpecularFresnel = 1.0f / 36.0f;
constexpr float kFileAmbientOcclusionLightmap = 0.5f;
// An alpha fraction lies between 0 and 1, so a negative value can stand for having none without
// colliding with a real alpha of 0.
constexpr float kNoConstantAlpha = -1.0f;

// T is deduced from the argument, so the C++ type written at the call decides the type handed to
// the set for that key. Hence the exact literals below: 1.0f and not 1, int32_t(0) and not a bare
// 0, String() and not a quoted literal, which would deduce a character array.
template <class T> void Add(PropertySet& set, const char* key, const T& value) {
    set.SetKeyValue(Symbol(key), value);
}

} // namespace

// Fills a local set from constants and default-constructed values and reads no member of the
// object, so the result is the same whatever object is at hand. A key added here has to go in at
// its place in the file's order.
bool RenderObject_Mesh::CreateModuleProps() {
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    const Color noEmission(0.0f, 0.0f, 0.0f, 0.0f);
    PropertySet defaults;
    // Every key of the module in the order the file lists them, those without a setter included.
    Add(defaults, "D3D Mesh", Handle<D3DMesh>());
    // An empty list still carries its element type, so the key exists with the right type although
    // it names no mesh.
    Add(defaults, "D3D Mesh List", DCArray<Handle<D3DMesh>>());
    Add(defaults, "Camera Facing", false);
    // The enum-like values are default-constructed, here and for the depth test function and the
    // two render masks, so their defaults come from the constructors of those types and change
    // with them.
    Add(defaults, "Camera Facing Type", CameraFacingTypes());
    Add(defaults, "Render Global Scale", 1.0f);
    Add(defaults, "Render Axis Scale", Vector3(1.0f, 1.0f, 1.0f));
    Add(defaults, "Render Layer", int32_t(0));
    Add(defaults, "Render Depth Test", true);
    Add(defaults, "Render Depth Write", true);
    Add(defaults, "Render Depth Write Alpha", false);
    Add(defaults, "Render 3D Alpha", false);
    Add(defaults, "Render Vertex Shader", String());
    Add(defaults, "Render Pixel Shader", String());
    // An empty map means that no texture is overridden; the two maps after it start empty in the
    // same way.
    Add(defaults, "Render Texture Overrides", Map<String, String>());
    Add(defaults, "Render LightMap Overrides", Map<String, String>());
    Add(defaults, "Render Lighting Groups", Map<Symbol, Symbol>());
    Add(defaults, "Render Constant Alpha", kNoConstantAlpha);
    Add(defaults, "Render Color Write", true);
    Add(defaults, "Render Force As Alpha", false);
    Add(defaults, "Render Receive Shadows Intensity", false);
    Add(defaults, "Render Depth Test Function", ZTestFunction());
    Add(defaults, "Render Share Skeleton With Agent", String());
    Add(defaults, "Render Cull", true);
    Add(defaults, "Cast Shadow", false);
    Add(defaults, "Receive Shadows", true);
    Add(defaults, "Receive Shadow Intensity", 1.0f);
    Add(defaults, "High Quality Shadow", false);
    Add(defaults, "Fog Override settings", false);
    Add(defaults, "Fog Mesh Enabled", false);
    Add(defaults, "Fog Mesh Color", white);
    Add(defaults, "Fog Mesh Near Plane", kFileFogNearPlane);
    Add(defaults, "Fog Mesh Far Plane", kFileFogFarPlane);
    Add(defaults, "Motion Blur Enabled", true);
    Add(defaults, "Cast 2D Shadow", false);
    Add(defaults, "Render FX Cartoon", false);
    Add(defaults, "Render Sorted Alpha Ref", kFileSortedAlphaRef);
    Add(defaults, "Render Specular Fresnel", kFileSpecularFresnel);
    Add(defaults, "Render FX Color Enabled", true);
    // Black with alpha 0 as well, unlike the opaque white of the diffuse and fog colours.
    Add(defaults, "Render Emission Color", noEmission);
    Add(defaults, "Render Color Correction", 0.0f);
    Add(defaults, "Render Constant Alpha Multiply", 1.0f);
    Add(defaults, "Render Ambient Occlusion", 1.0f);
    Add(defaults, "Render Ambient Occlusion Falloff", 1.0f);
    Add(defaults, "Render Ambient Occlusion Lightmap", kFileAmbientOcclusionLightmap);
    Add(defaults, "Render Diffuse Color", white);
    Add(defaults, "Render Cartoon Smooth", 1.0f);
    Add(defaults, "Render Static", false);
    Add(defaults, "Render Mask Write", EnumRenderMaskWrite());
    Add(defaults, "Render Mask Test", EnumRenderMaskTest());
    // The writer's result is the only failure reported; filling the set has no check of its own.
    return WriteModulePropertyFile(kMeshModuleFileName, defaults);
}
