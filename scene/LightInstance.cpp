// LightInstance: the module's set-up, the light's life in its scene and groups, its placement and colour
// queries, and the renderer's view it keeps current.
#include "scene/LightInstance.h"

#include "foundation/Console.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/SizeClassPool.h"
#include "object/PropertySet.h"
#include "render/RenderDevice.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Scene.h"
#include "scene/SceneConsole.h"
#include "scene/SceneLightGroup.h"

namespace {

// Ties a light to its agent's node and mirrors its settings into a RenderLight, whose address the
// scene's light list and the light groups receive. Set-up allocates the light from a pool; its
// constructor binds the agent's keys, fills the mirror, and then joins the scene and listens to
// the node. When the node moves, the cached transform is marked stale, the mirror's placement is
// refreshed and the groups are told, in that order. The destructor takes the mirror out of the
// scene and drops the key callbacks, so neither keeps a pointer to a dead light.
constexpr const char* kLightPoolName = "LightInstance";
// A directional light stands this far behind its direction.
constexpr float kDirectionalDistance = 1000.0f;
const Vector3 kForward{0.0f, 0.0f, 1.0f};

// GetPosition lists the same three kinds in its switch; a new directional kind has to be added in
// both places.
bool IsDirectionalKind(int32_t type) {
    return type == eLightType_Directional || type == eLightType_DirectionalShadows ||
           type == eLightType_DirectionalSceneShadows;
}

// A field that makes the class outgrow the pool's element stops the build here instead of
// overrunning memory at run time.
static_assert(sizeof(LightInstance) <= kLightInstancePoolElementBytes, "a light fits its pool's element");

} // namespace

void* LightInstance::operator new(size_t bytes) noexcept {
    // The pool is looked up once, at the first light, so it must exist by then; a failed lookup is
    // remembered as well. Because this operator is noexcept, returning null makes the new
    // expression yield null without running the constructor.
    static SizeClassPool* const pool = SizeClassPool::FindByName(kLightPoolName);
    return pool ? pool->Alloc(static_cast<int>(bytes), kLightPoolName) : nullptr;
}

void LightInstance::operator delete(void* p) {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kLightPoolName);
    // The pool itself is not tested: a non-null pointer came from operator new, which had found
    // the pool under the same name.
    if (p)
        pool->Free(p);
}

void LightInstance::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    // The last test keeps a node to one light, so running the set-up again for the same agent
    // changes nothing.
    if (!node || !AgentModules::AgentCarries(agent, module) || FindForAgent(agent))
        return;
    LightInstance* const light = new LightInstance(&agent);
    if (!light)
        return;
    // The node owns the light from here on and ends it with its object data.
    if (!node->AddObjData<LightInstance>(light, Symbol())) {
        // The constructor has already joined the scene and bound the keys, so a refused light must
        // be deleted to undo both.
        delete light;
        return;
    }
    ConsoleLine(eConsoleInfo, kSceneConsoleChannel)
        << "light of " << agent.GetName().c_str() << ": kind " << light->mLightType.mLightType << ", "
        << static_cast<int32_t>(light->mGroups.size()) << " group(s)";
}

LightInstance* LightInstance::FindForAgent(const Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<LightInstance>(Symbol(), false) : nullptr;
}

LightInstance::LightInstance(Agent* agent) : mpAgent(agent) {
    TakeAgentName();
    if (PropertySet* const props = GetAgentPropertySet())
        BindKeys(*props);
    // Runs even when there is no property set, so the scene is handed a filled-in light, from the
    // field defaults if need be.
    UpdateRenderLight();
    if (Scene* const scene = GetScene())
        scene->AddLightInstance(&mRenderLight);
    if (Node* const node = mpAgent ? mpAgent->GetNode() : nullptr)
        node->AddListener(this);
}

LightInstance::~LightInstance() {
    if (mpAgent) {
        // The scene unlinks the light and takes it out of every group that holds it.
        if (Scene* const scene = GetScene())
            scene->RemoveLightInstance(&mRenderLight);
        // The callbacks point at this object; left in place, a later key change would call into
        // freed memory.
        if (PropertySet* const props = GetAgentPropertySet())
            props->RemoveCallbacksOf(this);
    }
}

Scene* LightInstance::GetScene() const {
    return mpAgent ? mpAgent->GetScene() : nullptr;
}

PropertySet* LightInstance::GetAgentPropertySet() const {
    return mpAgent ? mpAgent->GetAgentProps().GetObject() : nullptr;
}

void LightInstance::OnGlobalTransformChanged() {
    // The flag must be set before UpdatePlacement, which reads the transform through the cache and
    // would otherwise copy the old placement. Groups hear of it last, when the mirror already
    // holds the new one.
    mbWorldTransformDirty = true;
    UpdatePlacement();
    NotifyGroups(eChange_Placement);
}

const Transform& LightInstance::GetWorldTransform() {
    if (mbWorldTransformDirty) {
        // Without a node the last known transform stays in use, and the flag is cleared all the
        // same.
        if (Node* const node = mpAgent ? mpAgent->GetNode() : nullptr)
            mWorldTransform = node->GetGlobalTransform();
        mbWorldTransformDirty = false;
    }
    return mWorldTransform;
}

Vector3 LightInstance::GetDirection() {
    if (!IsDirectionalKind(mLightType.mLightType))
        return Vector3{};
    return GetWorldTransform().mRot.Rotate(kForward);
}

Vector3 LightInstance::GetPosition() {
    switch (mLightType.mLightType) {
    case eLightType_Directional:
    case eLightType_DirectionalShadows:
    case eLightType_DirectionalSceneShadows:
        // A node at (5, 0, 0) facing +z gives (5, 0, -1000).
        return GetWorldTransform().mTrans - GetDirection() * kDirectionalDistance;
    case eLightType_PointLight:
    case eLightType_LocalAmbient:
    case eLightType_PointShadows:
    case eLightType_PointLightSimple:
    case eLightType_LocalAmbientFalloff:
        return GetWorldTransform().mTrans;
    default:
        return Vector3{};
    }
}

Color LightInstance::GetEffectiveColor() const {
    Color c = mColor;
    // Conversion comes before scaling because the gamma curve is not linear: dimming first would
    // change the brightness by a different factor. It works on a copy, so mColor keeps the value
    // as set.
    if (RenderDevice::IsSRGBActive())
        c.GammaToLinear();
    // With dimmer 0.5 and intensity 3 the scale is 1.5, so channels can go above 1. The alpha of
    // mColor is not passed on.
    const float scale = mDimmer * mIntensity;
    return Color{c.r * scale, c.g * scale, c.b * scale, mColorCorrection};
}

bool LightInstance::IsShadowType() const {
    const int32_t type = mLightType.mLightType;
    return type == eLightType_DirectionalShadows || type == eLightType_PointShadows ||
           type == eLightType_DirectionalSceneShadows;
}

void LightInstance::TakeAgentName() {
    if (!mpAgent)
        return;
    mRenderLight.mpAgentName = mpAgent->GetName().c_str();
    mRenderLight.mAgentNameCrc = mpAgent->GetNameSymbol().GetCRC();
}

Symbol LightInstance::GetAgentName() const {
    return mpAgent ? mpAgent->GetNameSymbol() : Symbol();
}

void LightInstance::ResetSceneShadowLayers() {
    if (Scene* const scene = GetScene())
        scene->ResetShadowLayers();
}

void LightInstance::NotifyGroups(int32_t change) {
    Scene* const scene = GetScene();
    if (!scene)
        return;
    // Groups are looked up without being created, so names unknown to the scene are skipped. They
    // receive the mirror's address, so it must be up to date before this call.
    for (const Symbol& name : mGroups)
        if (SceneLightGroup* const group = scene->GetLightGroup(name, false))
            group->Notify(change, &mRenderLight);
}

void LightInstance::SetGroups(const Set<Symbol>& groups) {
    Scene* const scene = GetScene();
    // The old groups are left first, while mGroups still names them, so it may be replaced only
    // after both loops. Going from {A, B} to {B, C} leaves A and B, then joins B and C. Without a
    // scene just the set is stored.
    if (scene) {
        for (const Symbol& name : mGroups)
            if (SceneLightGroup* const group = scene->GetLightGroup(name, false))
                group->RemoveLight(&mRenderLight);
        for (const Symbol& name : groups)
            if (SceneLightGroup* const group = scene->GetLightGroup(name, true))
                group->AddLight(&mRenderLight);
    }
    // The caller may pass mGroups itself, which needs no copy.
    if (&groups != &mGroups)
        mGroups = groups;
    ResetSceneShadowLayers();
}

void LightInstance::UpdatePlacement() {
    mRenderLight.mPosition = GetPosition();
    // The renderer aims every kind (spot and shadow projections too) along the node's forward axis.
    mRenderLight.mDirection = GetWorldTransform().mRot.Rotate(kForward);
}

void LightInstance::UpdateRenderLight() {
    RenderLight& r = mRenderLight;
    r.mLightType = mLightType.mLightType;
    r.mbTurnedOn = mbTurnedOn;
    r.mIntensity = mIntensity;
    // This colour already contains dimmer and intensity, while mKeyColor below carries the colour
    // as set. A red of 0.8 with dimmer 0.5 and intensity 3 is 1.2 here, without the linear
    // conversion, and 0.8 there.
    r.mColor = GetEffectiveColor();
    r.mDiffuseIntensity = mDiffuseIntensity;
    r.mSpecularIntensity = mSpecularIntensity;
    r.mAmbientOcclusion = mAmbientOcclusion;
    r.mColorCorrection = mColorCorrection;
    r.mNearDistance = mMinDistance;
    r.mFarDistance = mMaxDistance;
    r.mWrapAround = mWrapAround;
    r.mSHWrap = mWrapAround;
    r.mbLightsLightmapped = mbDynamicOnLightMap;
    r.mShadowMaxDistance = mShadowMaxDistance;
    r.mShadowDistanceFalloff = mShadowDistanceFalloff;
    r.mShadowCascades = mShadowCascades;
    r.mKeyColor = mColor;
    r.mDimmer = mDimmer;
    r.mbKeyLight = mbKeyLight;
    UpdatePlacement();
}
