// One triangle set of a drawn mesh into the draw lists: its checks, blend mode and alpha, its cached
// parameter blocks and render states refreshed by their dirty bits, and one item per pass kind it
// takes part in.
#include <algorithm>
#include <cmath>

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Console.h"
#include "foundation/LinearHeap.h"
#include "render/C3IndexBuffer.h"
#include "render/C3RenderTarget.h"
#include "render/C3Texture.h"
#include "render/LightGroup.h"
#include "render/RenderDevice.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/MaterialParameterBlock.h"
#include "render/effects/RenderQuality.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/effects/ShaderParams.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/MeshSetDrawFrame.h"
#include "render/objects/MeshSetEffects.h"
#include "render/objects/RenderObjectMeshDraw.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/RenderPassMasks.h"
#include "render/objects/RenderTexture.h"
#include "render/objects/SkinningBlock.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"

namespace {

using TriSet = D3DMesh::TriangleSet;

// The pass kinds items go to.
enum PassKind : int32_t {
    // These values go unchanged to SceneDrawLists::AddItem as the pass kind, so the numbers are a
    // contract with the draw lists and can't be reordered on this side alone.
    ePassKind_Depth = 0,
    ePassKind_AlphaDepth = 1,
    ePassKind_Kind8 = 2,
    ePassKind_Main = 3,
    ePassKind_Velocity = 4,
    ePassKind_Glow = 5,
    ePassKind_ShadowMap = 6,
    ePassKind_Glow2 = 7,
};

// Texture slots the draw reads.
constexpr int kDiffuse = 0, kLightMap = 1, kBump = 2, kExtra3 = 3, kDetail = 4, kDetailBump = 5, kExtra6 = 6,
              kExtra7 = 7, kToon = 8, kExtra9 = 9, kStaticShadow = 10;

// Stencil values: the mask bit of the render mask and the codes of the shadow layers below it.
constexpr uint32_t kStencilMaskBit = 0x40;
// 0x7F is the mask bit 0x40 together with the code bits 0x3F, so one write stores both.
constexpr uint32_t kStencilWriteWithMask = 0x7F;
// Leaves out bit 0x40, so writing a shadow code keeps the render mask already in the stencil.
constexpr uint32_t kStencilWriteCodes = 0x3F;
constexpr uint32_t kStencilCompareEqual = 2;
constexpr uint32_t kStencilCompareAlways = 7;
constexpr uint32_t kStencilOpReplace = 2;
// Three low bits, 1 + 2 + 4, one a colour channel; the alpha channel's bit stays clear.
constexpr uint32_t kColorWriteRgb = 7;
constexpr float kAlphaReferenceScale = 255.0f;
// The alpha reference as the render state takes it: the fraction clamped to [0, 1] and truncated to a
// byte; a reference that is not a number (a key set to 0/0) tests nothing away.
uint32_t AlphaReferenceByte(float fraction) {
    // The test for NaN has to come first: clamp hands a NaN through, and converting it to an
    // integer is undefined. A fraction of 0.5 gives 127, 1.0 gives 255, and anything above 1 also
    // gives 255.
    return std::isnan(fraction) ? 0u : uint32_t(std::clamp(fraction, 0.0f, 1.0f) * kAlphaReferenceScale);
}
// The lighting block's flag bit recording that it was built for a shadow receiver.
constexpr uint32_t kLightFlagShadowReceiver = 0x80;
// The grouped key's layer for outlines drawn apart from their set's layer.
constexpr int32_t kOutlineLayer = -32768;
// A set's outline size is half its stored outline width.
constexpr float kOutlineSizeOfSet = 0.5f;
// A set instance whose indices were found bad has been reported (kept above the dirty bits).
constexpr uint32_t kReportedBadSet = 0x80000000u;

template <class T> T* NewInFrame() {
    return LinearHeap::GetFrameRenderingHeap().New<T>();
}

// Goes through two tables: the set's index for the slot picks an entry of the mesh instance's
// list, and that entry picks the object's texture instance. With mTxIndex[slot] = 2 and
// mTextureIndices[slot][2] = 5 the result is mTextureInstances[slot][5]. An index out of range at
// either step gives null, which callers take as a slot without a texture.
RenderObject_Mesh::TextureInstance* SlotInstance(RenderObject_Mesh& object,
                                                 const RenderObject_Mesh::MeshInstance& instance,
                                                 const TriSet& set, int slot) {
    const int32_t i = set.mTxIndex[slot];
    if (i < 0 || i >= instance.mTextureIndices[slot].GetSize())
        return nullptr;
    const int32_t j = instance.mTextureIndices[slot][i];
    return j >= 0 && j < object.mTextureInstances[slot].GetSize() ? &object.mTextureInstances[slot][j]
                                                                  : nullptr;
}

// The texture a texture instance draws: the one a key or an animation chose, else the mesh's own. The
// instance listens to the texture it resolves, so that the cached blocks pointing at it are built again
// once it goes (a hidden light map, which the draw binds all the same, included).
C3Texture* TextureOf(RenderObject_Mesh::TextureInstance* instance) {
    // Accepts null so that callers can pass the result of SlotInstance straight in.
    if (!instance)
        return nullptr;
    // GetTexture has to be asked first: its answer takes precedence, and the mesh's own handle is
    // only the fallback when it has none.
    if (C3Texture* const current = instance->GetTexture())
        return current;
    return instance->mhTexture.GetObject();
}

Vector3 Scaled(const Vector3& s, const Vector3& v) {
    return Vector3(s.x * v.x, s.y * v.y, s.z * v.z);
}

Color Mul(const Color& a, const Color& b) {
    return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// A texture instance's coordinate transform: its move, scale, shear and rotation, the mesh's scale of the
// slot, and the texture's own offset and scale.
TextureTransformParams UVTransformOf(const RenderObject_Mesh::TextureInstance& t, const Vector2& meshScale,
                                     const C3Texture* texture) {
    // Offsets add up and scales multiply. A mesh scale of 2, an instance scale of 0.5 and a
    // texture scale of 4 give 2 * 0.5 * 4 = 4. Pivots, shear and rotation come from the instance
    // alone.
    TextureTransformParams uv;
    uv.mTranslation = Vector2(t.mMoveU, t.mMoveV);
    uv.mScale = Vector2(meshScale.x * t.mScaleU, meshScale.y * t.mScaleV);
    // Without a texture the instance's move and the mesh's scale stand by themselves.
    if (texture) {
        uv.mTranslation = uv.mTranslation + texture->mUVOffset;
        uv.mScale = Vector2(uv.mScale.x * texture->mUVScale.x, uv.mScale.y * texture->mUVScale.y);
    }
    uv.mScalePivot = Vector2(t.mScaleOriginU, t.mScaleOriginV);
    uv.mShear = Vector2(t.mShearU, t.mShearV);
    uv.mShearPivot = Vector2(t.mShearOriginU, t.mShearOriginV);
    uv.mAngleDegrees = t.mRotate;
    uv.mRotationPivot = Vector2(t.mRotateOriginU, t.mRotateOriginV);
    return uv;
}

// A light or shadow map's offset and scale: the mesh's scale of the slot, the texture's own offset and
// scale when it has a texture.
void MapTransformOf(const Vector2& meshScale, const C3Texture* texture, float out[4]) {
    // The order in the array is offset x, offset y, scale x, scale y. Without a texture the offset
    // is 0 and the scale is the mesh's alone, so the transform is complete either way.
    out[0] = texture ? texture->mUVOffset.x : 0.0f;
    out[1] = texture ? texture->mUVOffset.y : 0.0f;
    out[2] = meshScale.x * (texture ? texture->mUVScale.x : 1.0f);
    out[3] = meshScale.y * (texture ? texture->mUVScale.y : 1.0f);
}

// Touches only the reference and the write mask. Whether the stencil is tested, and with which
// comparison, stays as the block already has it.
void SetStencilFields(C3RenderStateBlock& states, uint32_t reference, uint32_t writeMask) {
    C3RenderStateBlock::SetField(states, eRS_StencilReference, reference);
    C3RenderStateBlock::SetField(states, eRS_StencilWriteMask, writeMask);
}

// The target the texture instance's render texture holds this frame; none for a nested draw.
C3RenderTarget* RenderTargetOf(const RenderObject_Mesh::TextureInstance* instance, bool nested) {
    // A nested draw gets none because UpdateRenderTextures does not update render textures when
    // nested; the set then keeps its ordinary diffuse texture.
    if (!instance || nested || !instance->mpRenderTexture)
        return nullptr;
    return instance->mpRenderTexture->GetRenderTarget();
}

} // namespace

// Returns null when every index of the set fits, else a short reason that DrawTriangleSet puts
// into its console line. It runs before anything else uses the set's indices, so a new index field
// that the draw follows needs its check here too.
const char* FindBadTriangleSetIndex(const RenderObject_Mesh& object,
                                    const RenderObject_Mesh::MeshInstance& instance, const D3DMesh& mesh,
                                    const D3DMesh::TriangleSet& set) {
    const C3IndexBuffer* const indices = mesh.GetIndexBuffer();
    // A mesh without an index buffer counts as having 0 indices: a set with triangles then fails
    // the next check, and a set with none passes it.
    const int64_t indexCount = indices ? indices->mNumIndicies : 0;
    constexpr int64_t kListIndicesPerTriangle = 3;
    // The sum is taken in 64 bits because three times a large primitive count overflows 32. With a
    // start of 6 and 10 primitives the end is 6 + 30 = 36, which passes with 36 indices and fails
    // with 35.
    if (set.mNumPrimitives < 0 || set.mStartIndex < 0 ||
        (set.mNumPrimitives > 0 &&
         int64_t(set.mStartIndex) + int64_t(set.mNumPrimitives) * kListIndicesPerTriangle > indexCount))
        return "triangle list outside the indices";
    // Neighbouring entries are compared in pairs: they may not decrease, and a later one may not
    // exceed the index count. An equal pair is an empty strip and passes; a list of fewer than two
    // entries has no pair to check.
    for (int32_t i = 0; i + 1 < set.mTriStrips.GetSize(); ++i)
        if (set.mTriStrips[i + 1] < set.mTriStrips[i] || set.mTriStrips[i + 1] > indexCount)
            return "strip outside the indices";
    const int32_t vertices = mesh.GetVertexCount();
    // The upper bound is tested only when the mesh reports vertices; with a count of 0 just the
    // order of the two limits is checked.
    if (set.mMinVertIndex < 0 || set.mMaxVertIndex < set.mMinVertIndex ||
        (vertices > 0 && set.mMaxVertIndex >= vertices))
        return "vertex range";
    for (int slot = 0; slot < RenderObject_Mesh::kTextureSlotCount; ++slot) {
        // Follows the same two steps as SlotInstance, but tells an unused slot, which has a
        // negative first index and is fine, from an index that points outside its table, which is
        // an error.
        const int32_t i = set.mTxIndex[slot];
        if (i < 0)
            continue;
        if (i >= instance.mTextureIndices[slot].GetSize())
            return "texture index";
        const int32_t j = instance.mTextureIndices[slot][i];
        if (j < 0 || j >= object.mTextureInstances[slot].GetSize())
            return "texture instance index";
    }
    // A negative index means the set has no palette and passes here. The next check reads the
    // palette itself, so this bound has to come before it.
    if (set.mBonePaletteIndex >= mesh.mBonePalettes.GetSize())
        return "bone palette index";
    if (set.mBonePaletteIndex >= 0 &&
        mesh.mBonePalettes[set.mBonePaletteIndex].GetSize() > kSkinningPaletteCapacity)
        return "bone palette larger than the shaders take";
    // The order of the conditions matters: the palette index is tested against the list first,
    // then for being negative, and only then is the palette read to bound the transform index.
    if (set.mLocalTransformPaletteIndex >= mesh.mLocalTransformPalettes.GetSize() ||
        (set.mLocalTransformPaletteIndex >= 0 &&
         set.mLocalTransformIndex >= mesh.mLocalTransformPalettes[set.mLocalTransformPaletteIndex].GetSize()))
        return "local transform index";
    return nullptr;
}

// Works in stages: checks and culling, the resolved alpha and blend mode, the refresh of the set
// instance's cached blocks, then one item per pass kind. False means that the set was rejected,
// culled or hidden. The items point at blocks inside the set instance, so it has to stay in place
// until they are drawn.
bool RenderObject_Mesh::DrawTriangleSet(const MeshSetDrawFrame& frame, MeshInstance& instance,
                                        const D3DMesh& mesh, int32_t setIndex) {
    // Both arrays are checked because the mesh and its instance each keep their own list, and the
    // same index is used on both.
    if (setIndex < 0 || setIndex >= mesh.mTriangleSets.GetSize() ||
        setIndex >= instance.mTriangleSets.GetSize())
        return false;
    const TriSet& set = mesh.mTriangleSets[setIndex];
    TriangleSetInstance& si = instance.mTriangleSets[setIndex];
    if (const char* const why = FindBadTriangleSetIndex(*this, instance, mesh, set)) {
        // The bit shares mDirty with the refresh bits, so the line appears once for a set instance
        // and not every frame. The refreshes below clear only their own bits; overwriting mDirty
        // as a whole would bring the message back.
        if (!(si.mDirty & kReportedBadSet)) {
            si.mDirty |= kReportedBadSet;
            ConsoleLine(eConsoleError, "Render")
                << GetAgentName().c_str() << ": triangle set " << setIndex << " of " << mesh.mName.c_str()
                << " is not drawn (" << why << ")";
        }
        return false;
    }
    // The pass tests below see only the low eight bits of the frame's mask.
    const uint32_t P = frame.mPassMask & 0xFF;
    const int32_t layer = GetRenderLayer();
    Agent* const agent = GetAgent();
    Scene* const scene = agent ? agent->GetScene() : nullptr;
    const uint32_t flags = set.mFlags.mFlags;

    // 2. Scale and outline flags.
    const Vector3 S = mAxisScale * mObjectScale;
    const bool toon = flags & TriSet::eFlagToonRendering;
    const bool outline = flags & eMeshSetFlag_Outline;
    // The fixed-size flag counts only together with the outline flag; by itself it does nothing
    // here.
    const bool fixedOutline = outline && (flags & eMeshSetFlag_FixedOutline);

    // 3. Alpha.
    const float a = mAlphaStreamValue * mAlphaMultiply;
    // Partial means a constant alpha in [0, 1): a stream value of 0.8 times a multiplier of 0.5
    // gives 0.4 and is partial, while exactly 1 or a negative product is not.
    const bool partial = mbConstantAlpha && a >= 0.0f && a < 1.0f;
    const bool zAlpha = WritesDepthInAlphaPass(RenderDevice::GetSettings().mbForcedAlphaEnablesZWrites);

    // 4.
    bool ao = scene && scene->IsFXAmbientOcclusionEnabled();
    const bool deform = mesh.mFlags.mFlags & D3DMesh::eDeformable;
    const bool kind8 = (si.mEffectFeatures & eEffectFeature_SSS) && (P & kPassKind8);

    // 5. Culling of the set against the planes in the object's frame.
    if (!deform && mbCulling && frame.mpPlanes) {
        Vector3 centre = set.mBoundingSphere.mCenter;
        float radius = set.mBoundingSphere.mRadius;
        if (mbScaleAboveOne) {
            centre = Vector3();
            const Vector3 lo = Scaled(S, set.mBoundingBox.mMin);
            const Vector3 hi = Scaled(S, set.mBoundingBox.mMax);
            radius = std::max(lo.Length(), hi.Length());
        }
        for (int32_t p = 0; p < kMeshFrustumPlaneCount; ++p) {
            // A set is dropped as soon as its sphere lies wholly behind one plane. With a radius
            // of 3, a signed distance of -2.5 still crosses the plane and is kept, and -3.1 is
            // culled.
            const CameraPlane& plane = frame.mpPlanes[p];
            if (plane.mNormal.Dot(centre) + plane.mDistance < -radius)
                return false;
        }
    }

    // 6. Defaults.
    float glow = set.mGlowIntensity;
    Color colour = Mul(mDiffuseColor, set.mDiffuseColor);
    // This and the values after it stand as they are when the set has no diffuse texture instance.
    int32_t blend = set.mAlphaMode;
    int32_t lightGroupIndex = -1;
    float alphaFactor = 1.0f;
    float lightIntensity = 1.0f;
    float specularIntensity = 1.0f;
    float alphaRef = mSortedAlphaRef;
    int32_t textureAlphaMode = eTxNoAlpha;

    // 7. The diffuse texture instance.
    TextureInstance* const t0 = SlotInstance(*this, instance, set, kDiffuse);
    C3Texture* const diffuseTexture = TextureOf(t0);
    if (t0) {
        // Leaving here comes before any refresh, so the set's dirty bits survive and its blocks
        // are rebuilt when the texture is shown again.
        if (t0->mbHidden)
            return false;
        // Negative values on the instance mean "not set" and leave the set's or the object's value
        // in place. The same holds for the alpha reference and the alpha mode below; 0 is a real
        // value and overrides.
        if (t0->mGlowIntensity >= 0.0f)
            glow = t0->mGlowIntensity;
        if (t0->mAlphaRef >= 0.0f)
            alphaRef = t0->mAlphaRef;
        alphaFactor = t0->mAlpha;
        lightGroupIndex = t0->mLightGroupIndex;
        colour = Mul(colour, t0->mLightColorDiffuse);
        colour = Color(colour.r * t0->mLightIntensityDiffuse, colour.g * t0->mLightIntensityDiffuse,
                       colour.b * t0->mLightIntensityDiffuse, colour.a * t0->mLightIntensityDiffuse);
        lightIntensity = t0->mLightIntensity;
        specularIntensity = t0->mLightIntensitySpecular;
        if (t0->mAlphaMode.mVal >= 0)
            blend = t0->mAlphaMode.mVal;
        // Without a texture the mode stays at no alpha, which lets the opaque fallback of the
        // blend resolution apply.
        if (diffuseTexture)
            textureAlphaMode = diffuseTexture->mAlphaMode;
    }

    // 8. Blend resolution.
    int32_t L = C3RenderStateBlock::EffectivePreset(blend, partial, false);
    // Each negative axis flips the triangles' winding, so an odd number of them mirrors the mesh:
    // a scale of (-1, 1, 1) has the product -1, while (-1, -1, 1) gives 1 and keeps the winding.
    const bool mirrored = S.x * S.y * S.z < 0.0f;
    // Settled before the opaque fallback below changes L. A set that falls back to the normal
    // preset therefore still counts as alpha for the depth pass and the sort keys. Constant alpha
    // counts through its flag, even at a value of 1.
    const bool isAlpha =
        (L != eBlendModeNormal && L != eBlendModeAlphaTest) || mbConstantAlpha || mbForceAsAlpha;
    // The separate depth item is needed only when the main alpha item doesn't write depth itself,
    // hence the exclusion of zAlpha.
    const bool z3d = mbZ3DAlpha && !(flags & TriSet::eFlagOverride3DAlpha) && isAlpha && !zAlpha;
    const bool maskWrite = mRenderMaskWrite.mVal != EnumRenderMaskWrite::eRenderMaskWrite_None;
    const bool maskTest = mRenderMaskTest.mVal != EnumRenderMaskTest::eRenderMaskTest_None;
    // An alpha mode on a texture without alpha draws opaque.
    if (!partial && !(flags & TriSet::eFlagVertexAlpha) && textureAlphaMode == eTxNoAlpha &&
        L >= eBlendModeAlpha && L <= eBlendModeAlphaTest)
        L = eBlendModeNormal;

    // 9.
    const bool depthPass = (P & kPassDepth) && mbZWrite && !isAlpha;
    // Ambient occlusion is kept only for sets that fill the depth pre-pass, so alpha sets go
    // without it.
    ao = ao && depthPass && mShadingMode == 0;

    // 10. The set's base item: a copy of the object's.
    SceneDrawItem base = *frame.mpBase;

    // 11. A skinned or locally animated set binds a palette of its own, the others the object's scale.
    if (si.mEffectFeatures & eEffectFeature_SKN)
        if (SkinningBlock* const skin = MakeSetSkinningBlock(
                frame, instance, mesh, setIndex, t0 ? t0->mRenderScale : Vector3(1.0f, 1.0f, 1.0f), S))
            base.mBlocks[eParamGroup_Object] = {skin, skin->mKey};
    // Reached with no block when the set isn't skinned or MakeSetSkinningBlock returned none; a
    // block already in the object's base item is kept.
    if (!base.mBlocks[eParamGroup_Object].mpBlock)
        if (const SkinningBlock* const scale = ScaleBlockOf(frame))
            base.mBlocks[eParamGroup_Object] = {scale, scale->mKey};

    // 12. Lighting block.
    bool recvShadow = false;
    // Code 0 stands for no shadow layer. The code gets into the stencil through the pre-pass item
    // below, which is why recvShadow also asks for depthPass.
    uint32_t shadowCode = 0;
    const ShaderParams shader{set};
    // Without a valid group, or outside the main pass, the base item keeps whatever lighting block
    // the object's item brought.
    if (lightGroupIndex >= 0 && lightGroupIndex < mLightGroupInstances.GetSize() && (P & kPassMain)) {
        LightGroupInstance& group = mLightGroupInstances[lightGroupIndex];
        if (mbReceiveShadowsNew && group.GetLightGroup()) {
            shadowCode = group.GetLightGroup()->GetShadowStencilCode();
            recvShadow = shadowCode >= 1 && depthPass;
        }
        // A shadow-map draw leaves the camera noted by an earlier draw in place, so the block does
        // not take the shadow view's camera.
        if (!(P & kPassShadowMap))
            si.mLightingBlock.mpCamera = frame.mpCamera;
        // Whether the set receives shadows depends on this frame's passes and the group's code,
        // which no dirty bit records. The flag kept from the last fill is compared instead, and a
        // change forces a new fill.
        const bool builtForReceiver = si.mLightingBlock.mFlags & kLightFlagShadowReceiver;
        if ((si.mDirty & eRenderDirty_Colors) || builtForReceiver != recvShadow) {
            // The group's light choice for this object lights the set.
            MeshLightSet lights;
            DCArray<MeshLightSet::GroupedLight> further, directionals;
            group.FillLightSet(lights, further, directionals, 0);
            LightFillParams fill;
            fill.mpScene = scene ? &scene->GetRenderValues() : nullptr;
            fill.mpShaderParams = &shader;
            fill.mpLightSet = &lights;
            fill.mWorldMatrix = mWorldMatrix;
            // The emission is tinted by the resolved colour, so a black diffuse colour also
            // removes the emission.
            fill.mExtraColor = Mul(colour, mConstantEmission);
            fill.mIntensity = lightIntensity;
            fill.mColor = colour;
            fill.mSpecularStrength = specularIntensity;
            const C3Texture* const lightMap = TextureOf(SlotInstance(*this, instance, set, kLightMap));
            // A set without a light map uses the neutral scale of 1.
            fill.mLightmapIntensity = lightMap ? lightMap->mHDRLightmapScale : 1.0f;
            fill.mbFirstFlag = recvShadow;
            fill.mbSecondFlag = ao;
            fill.mEffectQuality = GetEffectQuality();
            fill.mbExtendedSpecular = RenderDevice::GetSettings().mbExtendedSpecular;
            si.mLightingBlock.Fill(fill);
            // Replaces only the receiver bit and keeps the other flags. It has to match the value
            // given to this fill, since the next draw compares against it.
            si.mLightingBlock.mFlags = (si.mLightingBlock.mFlags & ~kLightFlagShadowReceiver) |
                                       (recvShadow ? kLightFlagShadowReceiver : 0u);
            si.mLightingBlock.ComputeKey();
            si.mDirty &= ~eRenderDirty_Colors;
        }
        base.mBlocks[eParamGroup_Lights] = {&si.mLightingBlock, si.mLightingBlock.mKey};
    }

    // 13. Material block.
    if (si.mDirty & eRenderDirty_Parameters) {
        // The diffuse instance's alpha applies in either case: a constant alpha of 0.5 and a
        // factor of 0.5 give 0.25, and with constant alpha off the result is the factor alone.
        const float alpha = (mbConstantAlpha ? a : 1.0f) * alphaFactor;
        si.mMaterialBlock.Fill(shader, GetRenderValues().mVertexValue, alpha, ao, GetRenderValues());
        si.mMaterialBlock.mGlowIntensity = glow;
        if (fixedOutline) {
            // A fixed outline keeps its size between the object's limits and the set's depth limits.
            const float size = std::max(0.0f, set.mToonOutlineSize * kOutlineSizeOfSet + mOutlineModifySize);
            // The tighter limit wins on both sides: the smaller of the two upper limits and the
            // larger of the two lower ones. Upper limits of 4 and 3 give 3; lower limits of 1 and
            // 2 give 2.
            si.mMaterialBlock.SetSilhouetteParams(size,
                                                  std::min(mOutlineMaxSize, set.mToonMinZConstOutlineSize),
                                                  std::max(mOutlineMinSize, set.mToonMaxZConstOutlineSize));
        }
        // The bump scales are multiplied in place, so they belong right after Fill in the same
        // refresh; repeated on a block that wasn't filled again, they would compound.
        if (const TextureInstance* const bump = SlotInstance(*this, instance, set, kBump))
            si.mMaterialBlock.mBumpScale *= bump->mBumpScale;
        if (const TextureInstance* const detailBump = SlotInstance(*this, instance, set, kDetailBump))
            si.mMaterialBlock.mDetailBumpScale *= detailBump->mBumpScale;
        // The key is taken after the last change to the block, since the base item carries the
        // block's pointer and key as a pair and both must describe the same contents.
        si.mMaterialBlock.ComputeKey();
        si.mDirty &= ~eRenderDirty_Parameters;
    }
    // 14. A screen-space outline follows the camera every draw.
    if (outline && !fixedOutline && agent && frame.mpCamera) {
        // This happens outside the dirty bits because the camera can move while nothing on the
        // object changes. The key has to be computed again for the same reason.
        si.mMaterialBlock.SetOutlineScale(shader, agent->GetWorldPosition(), *frame.mpCamera);
        si.mMaterialBlock.ComputeKey();
    }
    base.mBlocks[eParamGroup_Material] = {&si.mMaterialBlock, si.mMaterialBlock.mKey};

    // 16. Texture block.
    if (si.mDirty & eRenderDirty_Textures) {
        TextureParameterBlock& tb = si.mTextureBlock;
        if (t0) {
            tb.SetDiffuseTexture(diffuseTexture);
            // Camera-space coordinates replace the instance's own transform; the two branches
            // exclude each other.
            if (set.mUVGenMode == TriSet::eUVGENPositionCameraSpace) {
                // Texture coordinates from the position as the scene's active camera sees it.
                tb.SetScreenSpaceZoom(scene ? scene->GetActiveCamera() : nullptr, agent,
                                      GetRenderViewportAspect(), set.mUVScreenSpaceScaling, Vector3(),
                                      (flags & TriSet::eFlagUVScreenSpaceZoom) != 0);
            } else {
                tb.SetTextureTransform0(UVTransformOf(*t0, mesh.mDiffuseScale, diffuseTexture));
            }
        }
        if (TextureInstance* const lightMap = SlotInstance(*this, instance, set, kLightMap)) {
            C3Texture* const texture = TextureOf(lightMap);
            float transform[4];
            MapTransformOf(mesh.mLightMapScale, texture, transform);
            tb.SetLightMap(texture);
            tb.SetLightmapTransform(transform);
        }
        if (TextureInstance* const shadowMap = SlotInstance(*this, instance, set, kStaticShadow)) {
            C3Texture* const texture = TextureOf(shadowMap);
            float transform[4];
            MapTransformOf(mesh.mShadowMapScale, texture, transform);
            tb.SetStaticShadowMap(texture);
            tb.SetShadowmapTransform(transform);
        }
        if (TextureInstance* const bump = SlotInstance(*this, instance, set, kBump))
            tb.SetNormalMap(TextureOf(bump));
        // The detail normal map is looked up only inside this branch, so without a detail texture
        // instance it is not set.
        if (TextureInstance* const detail = SlotInstance(*this, instance, set, kDetail)) {
            C3Texture* const texture = TextureOf(detail);
            tb.SetTextureTransform1(UVTransformOf(*detail, mesh.mDetailScale, texture));
            tb.SetDetailMap(texture);
            if (TextureInstance* const detailBump = SlotInstance(*this, instance, set, kDetailBump))
                tb.SetDetailNormalMap(TextureOf(detailBump));
        }
        if (TextureInstance* const extra = SlotInstance(*this, instance, set, kExtra6))
            tb.SetSpecularMap(TextureOf(extra));
        if (TextureInstance* const extra = SlotInstance(*this, instance, set, kExtra3))
            tb.SetReflectionMap(TextureOf(extra));
        if (TextureInstance* const extra = SlotInstance(*this, instance, set, kExtra7))
            tb.SetExtraTexture(TextureOf(extra));
        if (TextureInstance* const extra = SlotInstance(*this, instance, set, kExtra9))
            tb.SetSubsurfaceScatteringMap(TextureOf(extra));
        // A ramp texture on the slot takes precedence; only without one does a cartoon-shaded set
        // pick a ramp by its number of shades.
        if (TextureInstance* const ramp = SlotInstance(*this, instance, set, kToon))
            tb.SetToonTexture(TextureOf(ramp));
        else if (toon || mbFXCartoon)
            tb.SetToonTextureByKey(set.mToonShades);
        tb.ComputeKey();
        si.mDirty &= ~eRenderDirty_Textures;
    }
    base.mBlocks[eParamGroup_Textures] = {&si.mTextureBlock, si.mTextureBlock.mKey};
    // 17. A render texture's target this frame stands for the diffuse texture in a copy of the block.
    if (C3RenderTarget* const target = RenderTargetOf(t0, frame.mbNested))
        if (auto* const copy =
                LinearHeap::GetFrameRenderingHeap().New<TextureParameterBlock>(si.mTextureBlock)) {
            // Changing a copy leaves the cached block on its ordinary texture, so a later frame
            // without a target needs no rebuild. If the frame heap has no room, the base item
            // simply keeps the cached block.
            copy->SetDiffuseTexture(&target->GetTexture());
            copy->ComputeKey();
            base.mBlocks[eParamGroup_Textures] = {copy, copy->mKey};
        }

    // 18. Render states.
    if (si.mDirty & eRenderDirty_RenderStates) {
        C3RenderStateBlock& rs = si.mRenderStates;
        // Starting from the default drops every field of the last refresh, such as a stencil test
        // that is no longer wanted.
        rs = C3RenderStateBlock::GetDefault();
        C3RenderStateBlock::SetField(rs, eRS_DepthTest, mbZTest ? 1u : 0u);
        // The stored test type is one above the value the render state takes, so type 1 becomes 0.
        C3RenderStateBlock::SetField(rs, eRS_DepthCompare, uint32_t(mZFunc.mZTestType - 1));
        // Toon sets are culled even when flagged double-sided. For the others the mirrored scale
        // swaps the side, because the winding on screen is reversed.
        const uint32_t cull = (flags & TriSet::eFlagDoubleSided) && !toon ? eCull_None
                              : mirrored                                  ? eCull_CCW
                                                                          : eCull_CW;
        C3RenderStateBlock::SetField(rs, eRS_CullMode, cull);
        C3RenderStateBlock::SetPreset(rs, L);
        // Set after the preset so that it holds whatever the preset chose. The main item may still
        // replace it with 0.
        C3RenderStateBlock::SetField(rs, eRS_ColorWriteMask, kColorWriteRgb);
        if (L == eBlendModeAlphaAlphaTest || L == eBlendModeAlphaTest || L == eBlendModeInvAlphaTest)
            C3RenderStateBlock::SetField(rs, eRS_AlphaReference, AlphaReferenceByte(alphaRef));
        // Only a set that tests the mask without writing it gets a stencil test here. The read
        // mask of 0x40 hides the shadow codes from the comparison, so a pixel holding 0x43 still
        // equals a reference of 0x40.
        if (maskTest && !maskWrite) {
            C3RenderStateBlock::SetField(rs, eRS_StencilTest, 1);
            C3RenderStateBlock::SetField(rs, eRS_StencilCompare, kStencilCompareEqual);
            C3RenderStateBlock::SetField(rs, eRS_StencilReadMask, kStencilMaskBit);
            C3RenderStateBlock::SetField(
                rs, eRS_StencilReference,
                mRenderMaskTest.mVal == EnumRenderMaskTest::eRenderMaskTest_Set ? kStencilMaskBit : 0u);
        } else {
            C3RenderStateBlock::SetField(rs, eRS_StencilTest, 0);
            C3RenderStateBlock::SetField(rs, eRS_StencilCompare, kStencilCompareAlways);
        }
        si.mDirty &= ~eRenderDirty_RenderStates;
    }
    // Taken by value: the per-item changes below alter copies and not the cached states.
    base.mStateBlock = si.mRenderStates;

    // 19. Effects.
    if (si.mDirty & eRenderDirty_Effect)
        UpdateTriangleSetVertexState(instance, scene, set, si);

    // 20. Sort keys.
    const uint32_t sortClass = isAlpha ? 2u : uint32_t(BlendModeSortClass(L));
    // Orders 0 and 1 are reserved for the depth item and the outline of 3D alpha, so set 0 gets 2
    // and set 3 gets 5.
    const int32_t order = setIndex + 2;
    const float distance = frame.mDepth;
    const uint64_t keyBlended = MakeSortKeyBlended(sortClass, layer, order, distance);
    const uint64_t keyDepth = MakeSortKeyDepth(distance);

    // 21. The item's variant bits and geometry.
    const auto variantOf = [](const SceneDrawItem& item) {
        // Collects the bits of the view, lighting and material blocks; an absent block adds none.
        // The casts rely on each group's entry holding the block type of that group.
        uint32_t bits = 0;
        if (const auto* view = static_cast<const ViewParameterBlock*>(item.mBlocks[eParamGroup_View].mpBlock))
            bits |= view->mVariantBits;
        if (const auto* lights =
                static_cast<const LightParameterBlock*>(item.mBlocks[eParamGroup_Lights].mpBlock))
            bits |= lights->mVariantBits;
        if (const auto* material =
                static_cast<const MaterialParameterBlock*>(item.mBlocks[eParamGroup_Material].mpBlock))
            bits |= material->mVariantBits;
        return bits;
    };
    // Has to follow the choice of all blocks, since the bits select the effect variant of every
    // item below.
    const uint32_t variant = variantOf(base);
    // Done on the base before the first copy, so that each item carries the geometry.
    SetupDrawItemGeometry(base, instance, mesh, set);

    SceneDrawLists* const lists = frame.mpLists;
    // Adds a copy of the base item; the caller sets the copy's states.
    const auto add = [&](int32_t effectKind, int32_t passKind, auto keyOf, auto&& states) {
        // Without draw lists the blocks above have still been refreshed; only the items are left
        // out.
        if (!lists)
            return;
        SceneDrawItem* const item = SceneDrawLists::NewItem(base);
        if (!item)
            return;
        // The effect is looked up before the key because some keys group items by its object id. A
        // missing effect gives id 0, and the item is added all the same.
        item->mpEffect = GetTriangleSetEffect(si, effectKind, variant);
        item->mSortKey = keyOf(item->mpEffect ? item->mpEffect->mObjectId : 0u);
        states(item->mStateBlock);
        // The counters grow only for items the list accepted.
        if (lists->AddItem(passKind, item)) {
            ++frame.mItemsAdded;
            frame.mItemsWithEffect += item->mpEffect ? 1 : 0;
        }
    };
    // Wraps a ready key in the form add expects, for passes whose order doesn't depend on the
    // effect.
    const auto fixedKey = [](uint64_t key) { return [key](uint32_t) { return key; }; };
    const auto noStates = [](C3RenderStateBlock&) {};

    // 22a. Depth: 3D alpha writes its depth first; opaque sets fill the pre-pass.
    if (isAlpha && z3d) {
        // Order 0 places this depth item ahead of the outline's 1 and the sets' 2 and up at the
        // same class, layer and distance.
        add(eMeshEffect_AlphaDepth, ePassKind_Main,
            fixedKey(MakeSortKeyBlended(sortClass, layer, 0, distance)),
            [](C3RenderStateBlock& rs) { C3RenderStateBlock::SetField(rs, eRS_DepthWrite, 1); });
    } else if (depthPass) {
        // When the object writes the mask, the write setting decides the bit; otherwise the test
        // setting does.
        const bool maskSet = maskWrite ? mRenderMaskWrite.mVal == EnumRenderMaskWrite::eRenderMaskWrite_Set
                                       : mRenderMaskTest.mVal == EnumRenderMaskTest::eRenderMaskTest_Set;
        // Shadow code 3 with the mask set gives 0x43. The write mask below then decides whether
        // bit 0x40 really reaches the stencil.
        const uint32_t reference = (mbReceiveShadowsNew ? shadowCode : 0u) | (maskSet ? kStencilMaskBit : 0u);
        const uint32_t writeMask = maskWrite ? kStencilWriteWithMask : kStencilWriteCodes;
        const auto prepassStates = [&](C3RenderStateBlock& rs) {
            SetStencilFields(rs, reference, writeMask);
            C3RenderStateBlock::SetField(rs, eRS_DepthWrite, 1);
        };
        const auto prepassKey = [&](uint32_t effect) { return MakeSortKeyPrepass(layer, maskWrite, effect); };
        add(eMeshEffect_PrePass, ePassKind_Depth, prepassKey, prepassStates);
        // A second pre-pass item with the same key rule and states; it differs only in its effect.
        if (fixedOutline && recvShadow && (flags & eMeshSetFlag_TintedDetail))
            add(eMeshEffect_ShadowDepth, ePassKind_Depth, prepassKey, prepassStates);
    }
    // 22b. The render mask written without a depth pre-pass.
    if (!depthPass && maskWrite && (P & (kPassDepth | kPassAlphaDepth))) {
        const uint32_t reference =
            mRenderMaskWrite.mVal == EnumRenderMaskWrite::eRenderMaskWrite_Set ? kStencilMaskBit : 0u;
        // When both passes are present the item goes to the depth pass only, so the mask is
        // written once.
        add(eMeshEffect_AlphaDepth, (P & kPassDepth) ? ePassKind_Depth : ePassKind_AlphaDepth,
            fixedKey(keyDepth), [&](C3RenderStateBlock& rs) {
                // The item exists for the stencil alone: depth stays untouched, the comparison
                // lets every pixel through, and the write mask of 0x40 preserves the shadow codes.
                C3RenderStateBlock::SetField(rs, eRS_DepthWrite, 0);
                C3RenderStateBlock::SetField(rs, eRS_StencilTest, 1);
                C3RenderStateBlock::SetField(rs, eRS_StencilCompare, kStencilCompareAlways);
                C3RenderStateBlock::SetField(rs, eRS_StencilPass, kStencilOpReplace);
                SetStencilFields(rs, reference, kStencilMaskBit);
            });
    }
    // 22c. The main colour item.
    const bool zMain = isAlpha ? zAlpha : (!depthPass && mbZWrite);
    // An item that would write neither depth nor colour is not queued.
    if ((P & kPassMain) && (zMain || mbColorWrite)) {
        const auto mainKey = [&](uint32_t effect) {
            // Alpha sets are keyed by distance because blending depends on the order of drawing;
            // opaque ones are grouped by effect instead.
            return isAlpha ? keyBlended : MakeSortKeyGrouped(sortClass, layer, effect);
        };
        add(eMeshEffect_Main, ePassKind_Main, mainKey, [&](C3RenderStateBlock& rs) {
            // An opaque set that went through the pre-pass has its depth already, so zMain is
            // false and the main item leaves depth writing off.
            C3RenderStateBlock::SetField(rs, eRS_DepthWrite, zMain ? 1u : 0u);
            // With colour writing off the item still goes in to write depth, with a colour mask of
            // 0.
            C3RenderStateBlock::SetField(rs, eRS_ColorWriteMask, mbColorWrite ? kColorWriteRgb : 0u);
        });
    }
    // 22d. Shadow casting.
    if ((P & kPassShadowMap) && mbCastShadows && (flags & TriSet::eFlagCastShadows))
        add(eMeshEffect_ShadowCaster, ePassKind_ShadowMap, fixedKey(keyDepth), noStates);
    // 22e. Outline, glow, the kind-8 pass and motion blur.
    if (mbColorWrite) {
        if ((P & kPassMain) && outline) {
            const auto outlineKey = [&](uint32_t effect) {
                // With 3D alpha the outline takes order 1, between the depth item and the blended
                // sets. Otherwise it goes to the outline layer, apart from its own set's layer.
                return isAlpha && z3d ? MakeSortKeyBlended(sortClass, layer, 1, distance)
                                      : MakeSortKeyGrouped(0, kOutlineLayer, effect);
            };
            add(eMeshEffect_Outline, ePassKind_Main, outlineKey, [&](C3RenderStateBlock& rs) {
                C3RenderStateBlock::SetField(rs, eRS_DepthWrite, mbZWrite ? 1u : 0u);
            });
        }
        if (glow > 0.0f) {
            // The two glow passes are independent and may both get an item: this one draws with
            // the main effect, the other with the glow effect.
            if (P & kPassGlow)
                add(eMeshEffect_Main, ePassKind_Glow, fixedKey(keyDepth), noStates);
            if (P & kPassGlow2)
                add(eMeshEffect_Glow, ePassKind_Glow2, fixedKey(keyDepth), noStates);
        }
        if (kind8)
            add(
                eMeshEffect_Kind8, ePassKind_Kind8,
                [&](uint32_t effect) { return MakeSortKeyGrouped(sortClass, layer, effect); }, noStates);
        // Velocity items depend on the frame's motion blur switch and on colour writing, not on a
        // bit of the pass mask.
        if (frame.mbMotionBlur)
            add(eMeshEffect_Velocity, ePassKind_Velocity, fixedKey(keyDepth), noStates);
    }
    // True says that the set got past the checks, culling and hiding. It does not promise an item,
    // since the pass mask or absent lists may have left none.
    return true;
}
