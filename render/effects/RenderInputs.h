// What the parameter blocks and shadow passes read of scenes, lights, cameras and meshes: plain values
// the scene and render-object libraries (above the renderer) keep up to date on their objects. Each
// struct is the renderer's view of one of their classes: a `LightInstance` keeps a RenderLight, a
// `Scene` a SceneRenderValues, a `RenderObject_Mesh` a MeshRenderValues; cameras are RenderCamera
// (RenderSceneInputs.h). The frame code reaches scenes, their switches and active cameras through
// gFrameSeams (frame/FrameSeams.h).
//
// Keys built from these objects use their mObjectId, a stable 32-bit number (RenderObjectId.h), never an
// address: equal scenes must give equal keys in a 64-bit process as in a 32-bit one. A copy keeps the id.
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Matrix4.h"
#include "foundation/Vector.h"
#include "render/RenderObjectId.h"
#include "render/RenderSceneInputs.h"

// "Light Type" values (the scene's LightType holds one).
enum : int32_t {
    eLightType_Directional = 0,             // "Directional"
    eLightType_PointLight = 1,              // "Point Light"
    eLightType_LocalAmbient = 2,            // "Local Ambient Light"
    eLightType_DirectionalShadows = 3,      // "Directional shadows"
    eLightType_PointShadows = 4,            // "Point shadows"
    eLightType_SpotLight = 5,               // "Spot Light"
    eLightType_SpotLightMultiply = 6,       // "Spot Light Multiply"
    eLightType_PointLightSimple = 7,        // "Point Light Simple"
    eLightType_LocalAmbientFalloff = 8,     // "Local Ambient Falloff"
    eLightType_DirectionalSceneShadows = 9, // "Directional scene shadows"
};

// A light's values as the renderer reads them.
struct RenderLight {
    uint32_t mObjectId = NextRenderObjectId();
    int32_t mLightType = eLightType_PointLight;
    bool mbTurnedOn = true;       // "Light Turned On"
    const char* mpAgentName = ""; // the light agent's name (profiler events)
    float mIntensity = 1.0f;      // "Light Intensity"
    // World position (directional kinds: their position minus 1000 times the direction) and direction.
    Vector3 mPosition;
    Vector3 mDirection{0.0f, 0.0f, 1.0f};
    Color mColor{1.0f, 1.0f, 1.0f, 1.0f}; // the effective colour
    float mDiffuseIntensity = 1.0f;
    float mSpecularIntensity = 0.0f;
    float mAmbientOcclusion = 0.0f;
    float mColorCorrection = 0.0f;
    float mNearDistance = 0.0f;
    float mFarDistance = 1.0f;
    float mWrapAround = 0.0f;
    float mSHWrap = 0.0f;                // the spherical-harmonics wrap value
    bool mbLightsLightmapped = false;    // may light objects that have a light map
    float mShadowMaxDistance = 0.0f;     // "Light Shadow Max Distance"
    float mShadowDistanceFalloff = 0.0f; // "Light Shadow Distance Falloff"
    int32_t mShadowCascades = 1;         // "Light Shadow Cascades", kept within 1..10 by the light
    // What the light groups' ranking and the mesh light choice read besides the values above.
    Color mKeyColor{1.0f, 1.0f, 1.0f, 1.0f}; // "Light Color" as set (mColor is the effective colour)
    float mDimmer = 1.0f;                    // "Light Dimmer"
    bool mbKeyLight = false;                 // "Light Key Light"
    uint64_t mAgentNameCrc = 0;              // the light agent's name Symbol
};

// The scene's values the material and light blocks read.
struct SceneRenderValues {
    uint32_t mObjectId = NextRenderObjectId();
    Color mAmbientColor{0.0f, 0.0f, 0.0f, 1.0f};            // "Ambient Color"
    Color mShadowColor{0.0f, 0.0f, 0.0f, 1.0f};             // "Shadow Color"
    bool mbFXTonemapEnabled = false;                        // "FX Tonemap Enabled"
    float mFXTonemapIntensity = 1.0f;                       // "FX Tonemap Intensity"
    float mFXTonemapWhitePoint = 1.0f;                      // "FX Tonemap White Point"
    float mFXTonemapBlackPoint = 0.0f;                      // "FX Tonemap Black Point"
    float mFXAmbientOcclusionIntensity = 1.0f;              // "FX Ambient Occlusion Intensity"
    float mFXAmbientOcclusionFalloff = 1.0f;                // "FX Ambient Occlusion Falloff"
    float mFXAmbientOcclusionLightmap = 0.0f;               // "FX Ambient Occlusion Lightmap"
    bool mbSpecularMultiplierEnabled = false;               // "Specular Multiplier Enabled"
    Color mSpecularColorMultiplier{1.0f, 1.0f, 1.0f, 1.0f}; // "Specular Color Multiplier"
    float mSpecularIntensityMultiplier = 1.0f;              // "Specular Intensity Multiplier"
    float mSpecularExponentMultiplier = 1.0f;               // "Specular Exponent Multiplier"
    bool mFXColorActive = false;
    Color mFXColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mFXColorOpacity = 0.0f;
    // The run-time override of the effect colour: replaces the three members above while active.
    bool mbFXColorOverrideActive = false;
    Color mFXColorOverride{1.0f, 1.0f, 1.0f, 1.0f};
    float mFXColorOverrideOpacity = 0.0f;
};

// The camera helpers the blocks and shadow passes need, over the scene's camera (RenderSceneInputs.h).
// tan(vertical view angle / 2) x camera-space depth x 0.2, the depth's magnitude first limited to at most
// maxDepth and at least minDepth (each limit only when non-zero; the sign stays).
float GetCameraPixelScale(RenderCamera& camera, const Vector3& worldPoint, float maxDepth = 0.0f,
                          float minDepth = 0.0f);
// The projected depth (z / w after the projection) of a point this far in front of the camera.
float GetCameraProjectedDepth(RenderCamera& camera, float distance);
// The world corners of the view-frustum slice between two distances, in the order of
// RenderCamera::GetFrustumCorners: 0..3 at the near distance, 4..7 at the far one, each four as (left,
// top), (right, top), (left, bottom), (right, bottom). The view looks down -z.
void GetCameraFrustumSliceCorners(RenderCamera& camera, float nearDistance, float farDistance,
                                  Vector3 corners[8]);

class LightGroup;

// A mesh render object's values the material block and the shadow passes read.
struct MeshRenderValues {
    uint32_t mObjectId = NextRenderObjectId();
    // The render object these values describe: opaque to the renderer, its own library casts it back.
    void* mpOwner = nullptr;
    const SceneRenderValues* mpScene = nullptr; // the mesh agent's scene
    float mSpecularFresnel = 0.0f;
    float mRecShadowsIntensity = 1.0f;
    bool mbFXColorActive = false;
    bool mbReceiveShadowsNew = false;
    bool mbCastShadow = false; // "Cast Shadow"
    bool mbHidden = false;
    // World bounds: the centre and the 8 box corners (bit 0 z, bit 1 y, bit 2 x; corner 0 the minimum).
    Vector3 mWorldCentre{};
    Vector3 mWorldCorners[8] = {};
    // The light groups of its triangle sets: a light lights the mesh when one of them holds it.
    const LightGroup* const* mpLightGroups = nullptr;
    int32_t mLightGroupCount = 0;
    float mVertexValue = 0.0f;
    float mAmbientOcclusionValues[3] = {0.0f, 0.0f, 0.0f};
};

// Mesh lighting's accumulation of one light into nine spherical-harmonics coefficients (direction
// towards the light in object space, colour, wrap value). Installed by the render-object library; until
// then (null) lights folded on the CPU leave the coefficients as they are.
using SphericalHarmonicsAccumulator = void (*)(Vector4 coefficients[9], const Vector3& direction,
                                               const Color& colour, float wrap);
void SetSphericalHarmonicsAccumulator(SphericalHarmonicsAccumulator accumulator);
SphericalHarmonicsAccumulator GetSphericalHarmonicsAccumulator();
