// LightInstance: the light of an agent that carries "module_light.prop": its colour, intensities, kind,
// ranges, spot texture projection and shadow settings bound to the agent's light keys, the named light
// groups of its scene it belongs to (told what kind of change happened, so lit objects choose again),
// and the renderer's view of it (RenderLight) kept current.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Set.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "render/effects/RenderInputs.h"
#include "scene/LightType.h"
#include "scene/Node.h"

class Agent;
class C3Texture;
class PropertySet;
class Scene;

// Main thread only. Made only by the module's set-up; memory from the pool "LightInstance"; ended with its
// agent's node data.
class LightInstance : public NodeListener {
public:
    static constexpr const char* kModulePropsName = "module_light.prop";
    // What a change did, as the light groups pass it on: the light's look, its placement or range, or
    // whether (and as what kind) it lights at all.
    enum Change : int32_t { eChange_Appearance = 1, eChange_Placement = 2, eChange_Membership = 3 };

    // When the agent carries the module: a new light bound to the agent, attached to its node under the
    // empty Symbol.
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // Writes "module_light.prop" with the keys' defaults, in the file's order.
    static bool CreateModuleProps();
    static int32_t GetModuleKeyCount();
    // The light attached to the agent's node; null when none.
    static LightInstance* FindForAgent(const Agent& agent);

    // Binds every key of the agent's set and applies its values (joining its groups), then joins the
    // scene's light list and listens to the agent's node.
    explicit LightInstance(Agent* agent);
    LightInstance(const LightInstance&) = delete;
    LightInstance& operator=(const LightInstance&) = delete;
    // Leaves the scene's light list and every group, and drops its key bindings.
    ~LightInstance() override;

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* p);

    // Binds the 28 keys on the set (the agent's, at construction) and applies their values; a set without
    // "Light Groups" puts the light in "default". PropertySet::RemoveCallbacksOf(light) unbinds them.
    void BindKeys(PropertySet& props);

    // ---- NodeListener: the agent moved ----
    void OnGlobalTransformChanged() override;

    // ---- queries ----
    const Transform& GetWorldTransform();
    // Directional kinds (0, 3, 9): the node's forward axis (+z) in the world; others: zero.
    Vector3 GetDirection();
    // Directional kinds: 1000 units behind the light along its direction; point and ambient kinds: the
    // node's position; spot kinds and unknown values: zero.
    Vector3 GetPosition();
    // The colour (linear when the device reads sRGB) times dimmer and intensity; alpha the colour
    // correction.
    Color GetEffectiveColor() const;
    bool IsShadowType() const;
    bool CastsShadows() const { return IsShadowType() && mbTurnedOn; }
    Symbol GetAgentName() const;
    Agent* GetAgent() const { return mpAgent; }
    // The renderer's copy of the agent's name (its text and its Symbol's CRC), taken again after the
    // agent is renamed: the text it held went with the old name.
    void TakeAgentName();
    const RenderLight& GetRenderLight() const { return mRenderLight; }
    void ResetSceneShadowLayers();
    // Tells every existing group of mGroups the change (a code of Change).
    void NotifyGroups(int32_t change);

    // ---- key setters ----
    void SetColor(const Color& value);
    void SetIntensity(float value);
    void SetDiffuseIntensity(float value);
    void SetSpecularIntensity(float value);
    void SetMaxDistance(float value);
    void SetMinDistance(float value);
    void SetShadowMaxDistance(float value);
    void SetShadowDistanceFalloff(float value);
    void SetShadowCascades(int value);
    void SetDimmer(float value);
    void SetColorCorrection(float value);
    void SetLightType(LightType value);
    void SetKeyLight(bool value);
    // Leaves the groups it is in, joins the new ones (making missing groups), keeps the set and resets the
    // scene's shadow layers once.
    void SetGroups(const Set<Symbol>& groups);
    void SetDynamicOnLightMap(bool value);
    void SetTurnedOn(bool value);
    void SetWrapAround(float value);
    void SetSpotInnerRadius(float value);
    void SetSpotOuterRadius(float value);
    void SetSpotTexture(Handle<C3Texture> value);
    void SetSpotTextureTranslate(Vector2 value);
    void SetSpotTextureScale(Vector2 value);
    void SetSpotTextureShear(Vector2 value);
    void SetSpotTextureShearOrigin(Vector2 value);
    void SetSpotTextureRotate(float value);
    void SetSpotTextureRotateOrigin(Vector2 value);
    void SetAmbientOcclusion(float value);
    void SetStatic(bool value);

    // ---- fields (every one starts at its key's default) ----
    Transform mWorldTransform;
    LightType mLightType{eLightType_PointLight};
    float mIntensity = 1.0f;
    float mDimmer = 1.0f;
    float mColorCorrection = 0.0f;
    float mDiffuseIntensity = 1.0f;
    float mSpecularIntensity = 1.0f;
    float mAmbientOcclusion = 0.0f;
    float mSpotInnerRadius = 0.2f;
    float mSpotOuterRadius = 0.9f;
    Handle<C3Texture> mhSpotTexture;
    Vector2 mSpotTextureTranslate{0.0f, 0.0f};
    Vector2 mSpotTextureScale{1.0f, 1.0f};
    Vector2 mSpotTextureShear{0.0f, 0.0f};
    Vector2 mSpotTextureShearOrigin{1.0f, 1.0f};
    float mSpotTextureRotate = 0.0f;
    Vector2 mSpotTextureRotateOrigin{1.0f, 1.0f};
    bool mbTurnedOn = true;
    bool mbDynamicOnLightMap = false;
    bool mbKeyLight = false;
    bool mbWorldTransformDirty = true;
    bool mbStatic = false;
    Agent* mpAgent = nullptr; // not counted: the agent's node owns the light
    Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mMaxDistance = 2.0f;
    float mMinDistance = 0.01f;
    float mWrapAround = 0.0f;
    float mShadowMaxDistance = 100.0f;
    float mShadowDistanceFalloff = 0.05f;
    int32_t mShadowCascades = 1;
    Set<Symbol> mGroups;

private:
    // Stores a differing value (a NaN always differs) and updates the renderer's view; whether it stored.
    bool StoreFloat(float& field, float value);
    Scene* GetScene() const;
    PropertySet* GetAgentPropertySet() const;
    // Copies the values the renderer reads into mRenderLight (placement included).
    void UpdateRenderLight();
    void UpdatePlacement();

    RenderLight mRenderLight;
};

template <> MetaClassDescription* GetMetaClassDescription<LightInstance>();
