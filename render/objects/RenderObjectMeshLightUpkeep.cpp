// A mesh object's light upkeep in its draw: following the agent's transform, asking for a new light
// choice when the object turned or moved under point lights, the choice itself, and the dirty bits the
// triangle sets take from the object and their light groups.
#include "foundation/EngineFunctions.h"
#include "render/LightGroup.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Scene.h"
#include "scene/SceneLightGroup.h"

namespace {

// A move shorter than this (squared) keeps the light choice.
constexpr float kMinSquaredMove = 0.0005f;
// The change code a light group instance hears when its object moved or turned.
constexpr int32_t kChangeObjectMoved = 2;

bool Turned(const Quaternion& a, const Quaternion& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}

} // namespace

void RenderObject_Mesh::UpdateSettleTimers() {
    const int32_t frame = GetFrameNumber();
    if (frame == mSettleTimersFrame)
        return;
    mSettleTimersFrame = frame;
    const float elapsed = GetFrameTime();
    const bool translucent = IsTranslucentConstantAlpha();
    // An instance about to choose again may still hold a light that has gone since (its group only asked
    // for the new choice): its timers wait until the choice has replaced its lights.
    for (LightGroupInstance& instance : mLightGroupInstances)
        if (!instance.mbChooseAgain)
            instance.UpdateSettleTimers(translucent, elapsed);
}

bool RenderObject_Mesh::MaintainLights(const Transform& agentTransform) {
    UpdateSettleTimers();
    if (mbTransformChanged) {
        // Measured from where the move last counted, not from the last frame: an agent creeping a little
        // each frame would otherwise never count as moved and keep the lights of where it started.
        const bool moved = (agentTransform.mTrans - mLightChoicePosition).LengthSquared() > kMinSquaredMove;
        const bool turned = Turned(agentTransform.mRot, mWorldTransform.mRot);
        if (moved || turned) {
            mLightChoicePosition = agentTransform.mTrans;
            Scene* const scene = GetScene();
            for (LightGroupInstance& instance : mLightGroupInstances) {
                if (!instance.GetLightGroup() && scene)
                    instance.SetLightGroup(scene->GetLightGroup(instance.GetName(), false), &mRenderValues);
                LightGroup* const group = instance.GetLightGroup();
                if (turned || (group && group->HasPointLights()))
                    instance.Invalidate(kChangeObjectMoved, nullptr);
            }
        }
        mWorldTransform = agentTransform;
        Matrix4::RotationTranslation(mWorldMatrix, mWorldTransform.mRot, mWorldTransform.mTrans);
        mbTransformChanged = false;
        // The shadow passes find the object by its world bounds.
        UpdateRenderValues();
    }
    bool chose = false;
    for (LightGroupInstance& instance : mLightGroupInstances)
        if (instance.mbChooseAgain) {
            ChooseLights(instance, mbHasDeformable);
            instance.mDirty |= eRenderDirty_Colors;
            instance.mbChooseAgain = false;
            chose = true;
        }
    if (chose || GetRenderDirty() != 0)
        PropagateRenderDirty();
    return chose;
}
