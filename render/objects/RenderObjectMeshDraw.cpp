// A mesh render object's draw: culling against the camera in the object's frame, the per-frame upkeep
// of its transform and dirty bits, the motion-blur hold, the shared object transform block, and the
// items of each visible triangle set of each visible mesh instance.
#include <algorithm>
#include <cmath>

#include "anim/SkeletonInstance.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Console.h"
#include "foundation/LinearHeap.h"
#include "foundation/ScalarMath.h"
#include "foundation/ScratchBuffer.h"
#include "render/RenderDevice.h"
#include "render/effects/PostEffectInputs.h"
#include "render/effects/PostEffectParameters.h"
#include "render/effects/RenderQuality.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/objects/MeshSetDrawFrame.h"
#include "render/objects/RenderObjectMeshDraw.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/RenderPassMasks.h"
#include "render/objects/SkinningBlock.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneDrawItem.h"

namespace {

constexpr int32_t kBoxCornerCount = 8;
constexpr float kHalfTurnDegrees = 180.0f;

// Cartoon outline constants of the renderer.
constexpr float kCartoonMinSize = 0.5f;
constexpr float kCartoonSizeScale = 10.0f;
constexpr float kCartoonSizeBias = 0.01f;
constexpr float kCartoonDepthFactor = 0.85f;
constexpr float kCartoonWidthUnits = 1024.0f;
constexpr float kCartoonNearOffset = 1.5f;
constexpr float kCartoonMinNear = 0.01f;
constexpr float kCartoonRange = 3.0f;

// A serial per view block made: a draw item's version of its view block, never the block's address.
uint32_t gViewBlockSerial = 0;

uint32_t NextViewBlockSerial() {
    ++gViewBlockSerial;
    if (gViewBlockSerial == 0)
        ++gViewBlockSerial;
    return gViewBlockSerial;
}

Vector3 Forward(const Quaternion& rotation) {
    return rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
}

} // namespace

bool TransformPlanesToObject(const CameraPlane* world, const Transform& transform, CameraPlane* out) {
    if (!world)
        return false;
    const Quaternion inverse = transform.mRot.Conjugate();
    for (int32_t i = 0; i < kMeshFrustumPlaneCount; ++i) {
        out[i].mNormal = inverse.Rotate(world[i].mNormal);
        out[i].mDistance = world[i].mNormal.Dot(transform.mTrans) + world[i].mDistance;
    }
    return true;
}

bool IsMeshCulled(const CameraPlane* planes, const Sphere& sphere, const BoundingBox& box,
                  const Vector3& scale, bool scaleAboveOne) {
    // The scaled box's two values per axis, worked out once for every plane.
    const float xs[2] = {box.mMin.x * scale.x, box.mMax.x * scale.x};
    const float ys[2] = {box.mMin.y * scale.y, box.mMax.y * scale.y};
    const float zs[2] = {box.mMin.z * scale.z, box.mMax.z * scale.z};
    for (int32_t p = 0; p < kMeshFrustumPlaneCount; ++p) {
        const CameraPlane& plane = planes[p];
        if (!scaleAboveOne && plane.mNormal.Dot(sphere.mCenter) + plane.mDistance < -sphere.mRadius)
            return true;
        bool anyInside = false;
        for (int32_t c = 0; c < kBoxCornerCount && !anyInside; ++c) {
            const Vector3 corner(xs[c & 1], ys[(c >> 1) & 1], zs[(c >> 2) & 1]);
            anyInside = plane.mNormal.Dot(corner) + plane.mDistance > 0.0f;
        }
        if (!anyInside)
            return true;
    }
    return false;
}

bool IsMotionBlurJump(const MotionBlurView& previous, const MotionBlurView& current) {
    if (current.mpCamera != previous.mpCamera)
        return true;
    if (current.mbMovementTest &&
        (current.mPosition - previous.mPosition).Length() > current.mMovementThreshold)
        return true;
    if (current.mbRotationTest) {
        // The cosine between the directions is compared with the threshold in radians itself, not with
        // its cosine: the thresholds games set were tuned against this comparison (a half turn is no jump).
        const float t = std::min(std::fabs(current.mRotationThresholdDegrees), kHalfTurnDegrees) * kDegToRad;
        if (std::fabs(previous.mDirection.Dot(current.mDirection)) < t)
            return true;
    }
    return false;
}

void WriteCartoonOutlineParameters(float size, float colorSize, float pixelScale, int32_t viewportWidth,
                                   float cameraDepth) {
    const float s = std::clamp(size, 0.0f, 1.0f);
    const float c = std::clamp(colorSize, 0.0f, 1.0f);
    const float a = kCartoonSizeScale * (1.0f - s + kCartoonSizeBias) * pixelScale;
    const float b = kCartoonSizeScale * (1.0f - c + kCartoonSizeBias) * pixelScale;
    // A viewport one pixel wide halves to 0: such a viewport counts as 1 unit wide.
    const int32_t w = std::max(viewportWidth / 2, 1);
    const float k = kCartoonWidthUnits / float(w);
    PostEffectFrameValues& post = GetPostEffectFrameValues();
    post.mOutlineDistFader = a != 0.0f ? 1.0f / (k * a) : 0.0f;
    post.mOutlineDistFaderColors = b != 0.0f ? 1.0f / (k * b) : 0.0f;
    post.mOutlineAlpha = 1.0f;
    const float z = std::max(cameraDepth - kCartoonNearOffset, kCartoonMinNear);
    post.mCartoonNearZ = z;
    post.mCartoonFarZ = z + kCartoonRange;
}

void RenderObject_Mesh::Draw(DrawContext& context) {
    // 1. to 3.
    if (!mbDraw || !RenderDevice::GetDevice())
        return;
    // The object's first main-pass draw (none has left its camera yet) says what it drew.
    const bool report = !mpPrevCamera && (context.mPassMask & kPassMain);
    // A shown mesh that the cache let go is read again here and followed before it draws.
    FollowReloadedMeshes(true);
    PrepareToDraw();
    if (mMeshInstanceList.IsEmpty() && !mBaseMeshInstance.mhD3DMesh.HasObject())
        return;
    Agent* const agent = GetAgent();
    if (!agent)
        return;
    // 4. and 5.
    const int32_t shadingMode = GetEffectQuality();
    Camera* const camera = context.mpCamera;
    Scene* const scene = agent->GetScene();
    const Transform agentTransform = agent->GetWorldTransform();
    const Vector3 S = mAxisScale * mObjectScale;

    // 6. The bounds follow the skeleton's root bone.
    SkeletonInstance* const skeleton = GetSkeletonInstance();
    NoteDrawAndPrefetchNext(skeleton);
    if (skeleton)
        UpdateSkinnedBounds(*skeleton);
    PaceDrawHints();
    const Transform T = GetRootBoneAdjustedTransform(skeleton);

    // 7. and 8. Culling in the object's frame.
    CameraPlane planes[kMeshFrustumPlaneCount];
    const bool hasPlanes = camera && TransformPlanesToObject(camera->GetFrustum(), T, planes);
    if (hasPlanes && mbCulling && IsMeshCulled(planes, mBoundingSphere, mBoundingBox, S, mbScaleAboveOne))
        return;

    // 9. A new shading mode redoes everything.
    if (shadingMode != mShadingMode) {
        SetRenderDirty(kRenderDirtyAll);
        mShadingMode = shadingMode;
        for (LightGroupInstance& group : mLightGroupInstances)
            group.Reset();
    }
    // 10. Loaded meshes are kept by the cache while drawn.
    ForEachMeshInstance([](MeshInstance& instance) {
        if (instance.mbVisible)
            static_cast<void>(instance.mhD3DMesh.GetObject());
    });

    // 11. Scratch memory taken during the draw goes at its end.
    const int scratchMark = FastTempBuffer::GetMark();

    // 12. The renderer's cartoon outline values: the last cartoon mesh drawn decides them.
    if (mbFXCartoon && scene && camera) {
        const Vector3 position = agentTransform.mTrans;
        const float f = std::max(std::clamp(scene->GetFXCartoonSize(), 0.0f, 1.0f), kCartoonMinSize);
        int32_t width = 0, height = 0;
        GetRenderViewportSize(width, height);
        const Transform& view = camera->WorldTransform();
        const float depth = view.ToLocal(position).z;
        WriteCartoonOutlineParameters(scene->GetFXCartoonSize(), scene->GetFXCartoonColorSize(),
                                      camera->GetPixelScaleMinDepth(position, f * kCartoonDepthFactor), width,
                                      depth);
    }

    // 13. Light-group bounds after a material change.
    if (GetRenderDirty() & eRenderDirty_LightGroups)
        RebuildLightGroupBounds();
    // 14. The transform the lighting uses follows the agent; lights are chosen again where asked, and every
    // set redoes what the dirty bits say. Vertex lighting, once on, is refreshed every drawn frame (read
    // before the choice, which may switch it off).
    PaceDrawHints();
    const bool vertexLit = mbVertexLightingValid;
    const bool chose = MaintainLights(agentTransform);
    if (vertexLit) {
        UpdateVertexLighting();
        PropagateRenderDirty();
    }

    // 15. Motion blur, held off for a while after the view jumps.
    bool motionBlur = false;
    if ((context.mPassMask & kPassVelocity) && mbMotionBlur) {
        if (camera && camera->mFXMotionBlurActive) {
            motionBlur = true;
            MotionBlurView previous;
            previous.mpCamera = mpPrevCamera.get();
            previous.mPosition = mPrevCameraPosition;
            previous.mDirection = mPrevCameraDirection;
            const Transform& view = camera->WorldTransform();
            MotionBlurView current;
            current.mpCamera = camera;
            current.mPosition = view.mTrans;
            current.mDirection = Forward(view.mRot);
            current.mbMovementTest = camera->mFXMotionBlurMovementThresholdActive;
            current.mMovementThreshold = camera->mFXMotionBlurMovementThreshold;
            current.mbRotationTest = camera->mFXMotionBlurRotationThresholdActive;
            current.mRotationThresholdDegrees = camera->mFXMotionBlurRotationThreshold;
            if (IsMotionBlurJump(previous, current)) {
                motionBlur = false;
                mMotionBlurHoldFrames = kMotionBlurHoldFrames;
            }
        }
        if (mMotionBlurHoldFrames != 0) {
            --mMotionBlurHoldFrames;
            motionBlur = false;
        }
    }

    // 16. to 18. The object transform block, with fog and the previous frame's transform; the frame
    // heap hands it out as a default block already.
    auto* const view = LinearHeap::GetFrameRenderingHeap().New<ViewParameterBlock>();
    if (!view) {
        FastTempBuffer::Release(scratchMark);
        return;
    }
    view->SetFromAgent(*agent, camera, mbCameraFacing, mCamFacingType.mCameraFacingType);
    float depth = 0.0f;
    if (camera) {
        const Vector3 centre = agentTransform.mRot.Rotate(mBoundingSphere.mCenter) + agentTransform.mTrans;
        const Matrix4& m = camera->GetViewMatrix();
        depth = -(m.m[0][2] * centre.x + m.m[1][2] * centre.y + m.m[2][2] * centre.z + m.m[3][2]);
    }
    bool fog = scene && scene->IsFogEnabled();
    Color fogColour = scene ? scene->GetFogColor() : Color();
    float fogNear = scene ? scene->GetFogNearPlane() : 0.0f;
    float fogFar = scene ? scene->GetFogFarPlane() : 0.0f;
    if (mbFogOverride) {
        fog = mbFogMeshEnabled;
        fogColour = mFogMeshColor;
        fogNear = mFogMeshNearPlane;
        fogFar = mFogMeshFarPlane;
    }
    if (fog && fogNear <= mBoundingSphere.mRadius + depth) {
        const float colour[4] = {fogColour.r, fogColour.g, fogColour.b, fogColour.a};
        view->SetFog(fogNear, fogFar, colour);
    }
    if ((context.mPassMask & kPassVelocity) && camera) {
        if (motionBlur)
            view->SetPreviousWorldViewProjection(mPrevTransform, mpPrevCamera.get(), mbCameraFacing,
                                                 mCamFacingType.mCameraFacingType, mPrevViewProjection);
        else
            view->SetPreviousWorldViewProjection(agentTransform, camera, mbCameraFacing,
                                                 mCamFacingType.mCameraFacingType,
                                                 camera->GetViewMatrix() * camera->GetProjectionMatrix());
    }
    view->ComputeVariantBits();
    PaceDrawHints();

    // 19. The base item every set's items copy; its object block is the set's (ScaleBlockOf).
    SceneDrawItem base;
    base.mBlocks[eParamGroup_View] = {view, NextViewBlockSerial()};
    // The frame options: the post-effect group's block at its defaults, through which the items' effects
    // get the frame's values (the cartoon outline values above among them). The defaults never change, so
    // one block and its key serve every draw.
    static const PostEffectParameterBlock kFrameOptions = [] {
        PostEffectParameterBlock block;
        block.ComputeKey();
        return block;
    }();
    base.mBlocks[eParamGroup_PostEffects] = {&kFrameOptions, kFrameOptions.mKey};

    // 20. Render textures take their target for this frame.
    UpdateRenderTextures(context.mbNested);
    PaceDrawHints();

    // 21. Each visible instance's sets.
    MeshSetDrawFrame frame;
    frame.mPassMask = context.mPassMask;
    frame.mpPlanes = hasPlanes ? planes : nullptr;
    frame.mpBase = &base;
    frame.mpCamera = camera;
    frame.mpSkeleton = skeleton;
    frame.mDepth = depth;
    frame.mpLists = context.mpLists;
    frame.mbNested = context.mbNested;
    frame.mbMotionBlur = motionBlur;
    frame.mScale = S;
    ForEachMeshInstance([&](MeshInstance& instance) { DrawMeshInstance(frame, instance); });

    if (report) {
        ConsoleLine line(eConsoleInfo, "Render");
        line << GetAgentName().c_str() << " draws " << frame.mItemsAdded << " items, "
             << frame.mItemsWithEffect << " with an effect";
        if (frame.mSetsSkinned > 0)
            line << ", " << frame.mSetsSkinned << " set(s) skinned by "
                 << skeleton->GetSkeletonHandle().GetObjectName().c_str();
    }

    // 22. Everything redone; the previous frame's view for the next motion blur.
    if (chose)
        for (LightGroupInstance& group : mLightGroupInstances)
            group.mDirty = 0;
    ClearAllRenderDirty();
    if ((context.mPassMask & kPassMain) && camera) {
        const Transform& cameraTransform = camera->WorldTransform();
        mPrevTransform = agentTransform;
        mpPrevCamera = camera;
        mPrevObjectScale = mObjectScale;
        mPrevAxisScale = mAxisScale;
        StorePrevViewProjection(camera->GetViewMatrix(), camera->GetProjectionMatrix());
        mPrevCameraPosition = cameraTransform.mTrans;
        mPrevCameraDirection = Forward(cameraTransform.mRot);
    }
    FastTempBuffer::Release(scratchMark);
}

void RenderObject_Mesh::DrawMeshInstance(MeshSetDrawFrame& frame, MeshInstance& instance) {
    if (!instance.mbVisible || !instance.mbSetUp)
        return;
    D3DMesh* const mesh = instance.mhD3DMesh.GetObject();
    if (!mesh)
        return;
    // The local transforms live until the instance's sets are drawn.
    const int scratchMark = FastTempBuffer::GetMark();
    // Built at the first draw, and again after the mesh let its buffers go.
    if (instance.mbNeedsVertexArrays)
        BuildVertexArrays(instance, *mesh);
    // A deformable mesh's vertex animation for the frame, then its local transforms for the camera.
    const bool deformable = (mesh->mFlags.mFlags & D3DMesh::eDeformable) != 0;
    if (deformable)
        UpdateVertexAnimation(instance);
    frame.mpLocalTransforms = deformable ? ComputeLocalTransforms(*mesh, frame.mpCamera) : nullptr;
    for (int32_t i = 0; i < mesh->mTriangleSets.GetSize(); ++i) {
        DrawTriangleSet(frame, instance, *mesh, i);
        PaceDrawHints();
    }
    frame.mpLocalTransforms = nullptr;
    FastTempBuffer::Release(scratchMark);
}
