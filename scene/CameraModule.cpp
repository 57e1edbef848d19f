// The camera module: agents that carry "module_camera.prop" get a camera whose settings follow the
// agent's camera keys; the module file with the keys' defaults; the colour filter the active camera
// hands to its scene, the clamped radial-blur keys, "Camera Push" and the one-frame motion-blur delay.
#include "foundation/Callbacks.h"
#include "foundation/WeakPointer.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

constexpr float kMaxRadialBlurIntensity = 2.0f;
constexpr float kMaxRadialBlurRadius = 1.0f;
// Both tints of the module file start red.
constexpr Color kDefaultTint{1.0f, 0.0f, 0.0f, 1.0f};

// Within [0, maximum]; below 0 and NaN give 0.
float ClampTo(float value, float maximum) {
    if (!(value > 0.0f))
        return 0.0f;
    return value >= maximum ? maximum : value;
}

enum class CameraKeyKind { eFloat, eBool, eColor };

// One camera key: its name, its default in the module file and the camera's setter (none: a key of the
// file that the camera does not follow).
struct CameraKey {
    const char* mpName;
    CameraKeyKind mKind;
    float mFloat;
    bool mBool;
    FunctionBase* (*mpBind)(Camera* camera);
};

template <auto Method> FunctionBase* Bind(Camera* camera) {
    return NewCallback(camera, Method);
}
template <auto Field, class Arg> FunctionBase* BindStored(Camera* camera) {
    return NewCallback(camera, &Camera::SetStoredKey<Field, Arg>);
}

constexpr CameraKeyKind F = CameraKeyKind::eFloat;
constexpr CameraKeyKind B = CameraKeyKind::eBool;
constexpr CameraKeyKind C = CameraKeyKind::eColor;
using ColorRef = const Color&;

// In the order the module file defines them and the camera binds them.
const CameraKey kCameraKeys[] = {
    {"Field of View", F, 60.0f, false, &Bind<&Camera::SetFOV>},
    {"Field of View Scale", F, 1.0f, false, &Bind<&Camera::SetFOVScale>},
    {"Aspect Ratio", F, 0.0f, false, &Bind<&Camera::SetAspectRatio>},
    {"Clip Plane - Near", F, 0.01f, false, &Bind<&Camera::SetNearClip>},
    {"Clip Plane - Far", F, 200.0f, false, &Bind<&Camera::SetFarClip>},
    {"Camera Push", B, 0.0f, false, &Bind<&Camera::SetPushed>},
    {"Cull Objects", B, 0.0f, true, &Bind<&Camera::SetCullObjects>},
    {"Depth Of Field Enabled", B, 0.0f, false, &BindStored<&Camera::mbDOFEnabled, bool>},
    {"Depth Of Field - Near", F, 2.0f, false, &BindStored<&Camera::mDOFNear, float>},
    {"Depth Of Field - Far", F, 4.0f, false, &BindStored<&Camera::mDOFFar, float>},
    {"Depth Of Field Fall Off - Near", F, 1.0f, false, &BindStored<&Camera::mDOFNearRamp, float>},
    {"Depth Of Field Fall Off - Far", F, 4.0f, false, &BindStored<&Camera::mDOFFarRamp, float>},
    {"Exclude from Auto Director", B, 0.0f, false, nullptr},
    {"FX Color Enabled", B, 0.0f, false, &Bind<&Camera::SetFXColorActive>},
    {"FX Color Tint", C, 0.0f, false, &Bind<&Camera::SetFXColor>},
    {"FX Color Opacity", F, 0.5f, false, &Bind<&Camera::SetFXColorOpacity>},
    {"FX Levels Enabled", B, 0.0f, false, &BindStored<&Camera::mFXLevelsActive, bool>},
    {"FX Levels Black Point", F, 0.0f, false, &BindStored<&Camera::mFXLevelsBlack, float>},
    {"FX Levels White Point", F, 1.0f, false, &BindStored<&Camera::mFXLevelsWhite, float>},
    {"FX Levels Intensity", F, 1.0f, false, &BindStored<&Camera::mFXLevelsIntensity, float>},
    {"FX Levels Saturation R", F, 1.0f, false, &BindStored<&Camera::mFXLevelsSaturationR, float>},
    {"FX Levels Saturation G", F, 1.0f, false, &BindStored<&Camera::mFXLevelsSaturationG, float>},
    {"FX Levels Saturation B", F, 1.0f, false, &BindStored<&Camera::mFXLevelsSaturationB, float>},
    {"FX Levels Saturation RGB", F, 1.0f, false, &BindStored<&Camera::mFXLevelsSaturationRGB, float>},
    {"FX Radial Blur Enabled", B, 0.0f, false, &BindStored<&Camera::mFXRadialBlurActive, bool>},
    {"FX Radial Blur Intensity", F, 1.0f, false, &Bind<&Camera::SetFXRadialBlurIntensity>},
    {"FX Radial Blur In Radius", F, 0.0f, false, &Bind<&Camera::SetFXRadialBlurInnerRadius>},
    {"FX Radial Blur Out Radius", F, 1.0f, false, &Bind<&Camera::SetFXRadialBlurOuterRadius>},
    {"FX Radial Blur Tint", C, 0.0f, false, &BindStored<&Camera::mFXRadialBlurTint, ColorRef>},
    {"FX Radial Blur Tint Intensity", F, 0.0f, false, &Bind<&Camera::SetFXRadialBlurTintIntensity>},
    {"FX Radial Blur Scale", F, 1.0f, false, &Bind<&Camera::SetFXRadialBlurScale>},
    {"FX Motion Blur Enabled", B, 0.0f, false, &BindStored<&Camera::mFXMotionBlurActive, bool>},
    {"FX Motion Blur Intensity", F, 1.0f, false, &BindStored<&Camera::mFXMotionBlurIntensity, float>},
    {"FX Motion Blur Movement Threshold Enabled", B, 0.0f, true,
     &BindStored<&Camera::mFXMotionBlurMovementThresholdActive, bool>},
    {"FX Motion Blur Movement Threshold", F, 8.0f, false,
     &BindStored<&Camera::mFXMotionBlurMovementThreshold, float>},
    {"FX Motion Blur Rotation Threshold Enabled", B, 0.0f, true,
     &BindStored<&Camera::mFXMotionBlurRotationThresholdActive, bool>},
    {"FX Motion Blur Rotation Threshold", F, 12.0f, false,
     &BindStored<&Camera::mFXMotionBlurRotationThreshold, float>},
    {"FX Delay Motion Blur", B, 0.0f, false, &Bind<&Camera::SetFXDelayMotionBlur>},
};

const Symbol& KeyDelayMotionBlur() {
    static const Symbol key("FX Delay Motion Blur");
    return key;
}

} // namespace

void Camera::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    if (!node || !AgentModules::AgentCarries(agent, module))
        return;
    Camera* const camera = new Camera;
    // The binding applies the agent's keys: "Camera Push" pushes the camera, and the scene's
    // camera-change callbacks a push runs may end the agent with its node (a script's "SceneDeleteAgent").
    const WeakPtr<Agent> alive(&agent);
    camera->BindPropertyCallbacks(&agent);
    if (!alive) {
        // Its agent and the agent's sets are gone; the scene still lets go of the camera as it ends.
        camera->SetAgent(nullptr);
        delete camera;
        return;
    }
    // The node owns the camera from here on and ends it with its object data.
    if (!node->AddObjData<Camera>(camera, Symbol()))
        delete camera;
}

void Camera::BindPropertyCallbacks(Agent* agent) {
    SetAgent(agent);
    if (!agent)
        return;
    PropertySet* const props = agent->GetAgentProps().GetObject();
    if (!props)
        return;
    for (const CameraKey& key : kCameraKeys)
        if (key.mpBind)
            props->AddKeyCallback(Symbol(key.mpName), key.mpBind(this));
    props->CallAllCallbacks(this);
    // A camera already marked active hands its colour filter to the scene again.
    SetActiveInScene(mbActiveCamera);
}

bool Camera::CreateModuleProps() {
    PropertySet defaults;
    for (const CameraKey& key : kCameraKeys) {
        const Symbol name(key.mpName);
        switch (key.mKind) {
        case CameraKeyKind::eFloat:
            defaults.SetKeyValue(name, key.mFloat);
            break;
        case CameraKeyKind::eBool:
            defaults.SetKeyValue(name, key.mBool);
            break;
        case CameraKeyKind::eColor:
            defaults.SetKeyValue(name, kDefaultTint);
            break;
        }
    }
    return WriteModulePropertyFile(kModulePropsName, defaults);
}

int32_t Camera::GetModuleKeyCount() {
    return static_cast<int32_t>(sizeof kCameraKeys / sizeof kCameraKeys[0]);
}

void Camera::SetPushed(bool pushed) {
    if (pushed == mbPushed)
        return;
    mbPushed = pushed;
    Scene* const scene = mpAgent ? mpAgent->GetScene() : nullptr;
    if (!scene)
        return;
    if (pushed)
        scene->PushCamera(this);
    else
        scene->PopCamera(this);
}

void Camera::SetActiveInScene(bool active) {
    if (active && mpScene) {
        mpScene->SetFXColorActive(mFXColorActive);
        mpScene->SetFXColorOpacity(mFXColorOpacity);
        mpScene->SetFXColor(mFXColor);
    }
    mbActiveCamera = active;
}

void Camera::SetFXColorActive(bool active) {
    if (active == mFXColorActive)
        return;
    mFXColorActive = active;
    if (mbActiveCamera && mpScene)
        mpScene->SetFXColorActive(active);
}

void Camera::SetFXColor(const Color& color) {
    // A NaN equals nothing: it counts as a change.
    if (color == mFXColor)
        return;
    mFXColor = color;
    if (mbActiveCamera && mpScene)
        mpScene->SetFXColor(color);
}

void Camera::SetFXColorOpacity(float opacity) {
    if (opacity == mFXColorOpacity)
        return;
    mFXColorOpacity = opacity;
    if (mbActiveCamera && mpScene)
        mpScene->SetFXColorOpacity(opacity);
}

void Camera::SetFXRadialBlurIntensity(float value) {
    mFXRadialBlurIntensity = ClampTo(value, kMaxRadialBlurIntensity);
}

void Camera::SetFXRadialBlurTintIntensity(float value) {
    mFXRadialBlurTintIntensity = ClampTo(value, kMaxRadialBlurIntensity);
}

void Camera::SetFXRadialBlurInnerRadius(float value) {
    const float radius = ClampTo(value, kMaxRadialBlurRadius);
    if (radius < mFXRadialBlurOuterRadius)
        mFXRadialBlurInnerRadius = radius;
}

void Camera::SetFXRadialBlurOuterRadius(float value) {
    const float radius = ClampTo(value, kMaxRadialBlurRadius);
    if (radius > mFXRadialBlurInnerRadius)
        mFXRadialBlurOuterRadius = radius;
}

void Camera::SetFXRadialBlurScale(float value) {
    mFXRadialBlurScale = value > 0.0f ? value : 0.0f;
}

void Camera::SetFXDelayMotionBlur(bool delay) {
    mbFXDelayMotionBlur = delay;
}

void Camera::ClearDelayMotionBlur() {
    if (!mbFXDelayMotionBlur)
        return;
    PropertySet* const props = mpAgent ? mpAgent->GetAgentProps().GetObject() : nullptr;
    if (props)
        props->SetKeyValue(KeyDelayMotionBlur(), false);
    // The key callback would clear the flag at the next drain; a free camera has no key to wait for.
    mbFXDelayMotionBlur = false;
}
