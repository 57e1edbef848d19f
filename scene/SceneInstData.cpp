// SceneInstData: the scene keys of a scene agent's property set and the Scene setter each one drives.
#include "scene/SceneInstData.h"

#include "app/SceneAudioLevels.h"
#include "foundation/Callbacks.h"
#include "foundation/WeakPointer.h"
#include "object/MetaClassTable.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/RenderObjectInterface.h"
#include "scene/Scene.h"
#include "scene/SceneRenderDirty.h"
#include "scene/SoundReverbPreset.h"

namespace {

// One row of the key table: a property key and the function that makes its callback. It holds no
// scene, so one static table serves every scene and the scene is supplied only when the row is
// bound.
struct KeyBinding {
    const char* mpKey;
    // Makes a new callback on each call; the constructor hands it straight to the property set and
    // keeps no pointer to it.
    FunctionBase* (*mpBind)(Scene* scene);
};

// The setter is a template argument, not a run-time one, so each setter gets a function of its own
// with the same plain signature. That is what lets setters with different parameter types sit in
// one table.
template <auto Method> FunctionBase* Bind(Scene* scene) {
    return NewCallback(scene, Method);
}
// For keys that only need a field set: the field, the dirty mask and the argument type are all
// fixed at compile time. "Fog Near Plane", for example, binds SetRenderSetting with mFogNearPlane,
// kParameters and float. Arg must suit the field's type; colours go by reference through ColorRef.
template <auto Field, uint32_t Mask, class Arg> FunctionBase* BindSetting(Scene* scene) {
    return NewCallback(scene, &Scene::SetRenderSetting<Field, Mask, Arg>);
}
// Store is a free function that takes only the level, yet the callback is still made on the scene.
// The destructor removes callbacks by scene, so the audio keys go together with the others.
template <void (*Store)(float)> FunctionBase* BindAudio(Scene* scene) {
    return NewCallback(scene, &Scene::SetAudioSetting<Store>);
}

using ColorRef = const Color&;

} // namespace

// The binding order is the order the keys are applied in when the object is made. The table lives in a
// member so that it may name the scene's fields.
const void* SceneInstData::GetBindings(int32_t& count) {
    // A key whose change takes more than storing a field and marking dirty bits is bound to a
    // named setter through Bind; plain fields use BindSetting with the mask of what must be
    // refreshed, kNone where nothing is. The strings become Symbols and have to match the property
    // set's key names.
    static const KeyBinding kBindings[] = {
        {"Ambient Color", &BindSetting<&Scene::mAmbientColor, SceneRenderDirty::kColors, ColorRef>},
        {"Shadow Color", &BindSetting<&Scene::mShadowColor, SceneRenderDirty::kParameters, ColorRef>},
        {"Active Camera", &Bind<&Scene::SetActiveCameraByName>},
        {"Walk Boxes", &Bind<&Scene::SetWalkBoxes>},
        {"Scene Render Priority", &Bind<&Scene::SetRenderPriority>},
        {"Exclude From Save Games", &Bind<&Scene::SetExcludeFromSaveGames>},
        {"Scene Time Scale", &Bind<&Scene::SetTimeScale>},
        {"Scene Input Enabled", &Bind<&Scene::SetInputEnabled>},
        {"Scene Audio: Master", &BindAudio<&SetSceneMasterLevel>},
        {"Scene Audio: Voice", &BindAudio<&SetSceneVoiceLevel>},
        {"Scene Audio: SFX", &BindAudio<&SetSceneSfxLevel>},
        {"Scene Audio: Music", &BindAudio<&SetSceneMusicLevel>},
        {"Scene Audio: Ambient", &BindAudio<&SetSceneAmbientLevel>},
        {"Scene Audio Reverb", &Bind<&Scene::SetAudioReverb>},
        {"Scene Audio Reverb Scale", &BindAudio<&SetSceneReverbScale>},
        {"Scene Preloadable", &Bind<&Scene::SetPreloadable>},
        {"After Effects Enabled", &BindSetting<&Scene::mbAfterEffectEnabled, SceneRenderDirty::kNone, bool>},
        {"Glow Clear Color", &BindSetting<&Scene::mGlowClearColor, SceneRenderDirty::kNone, ColorRef>},
        {"2D Shadow Enabled", &BindSetting<&Scene::mb2DShadowEnabled, SceneRenderDirty::kNone, bool>},
        {"2D Shadow Size", &BindSetting<&Scene::m2DShadowSize, SceneRenderDirty::kNone, float>},
        {"2D Shadow Background Intensity",
         &BindSetting<&Scene::m2DShadowBIntensity, SceneRenderDirty::kNone, float>},
        {"2D Shadow Contour Intensity",
         &BindSetting<&Scene::m2DShadowCIntensity, SceneRenderDirty::kNone, float>},
        {"2D Shadow Min Z", &BindSetting<&Scene::m2DShadowZMin, SceneRenderDirty::kNone, float>},
        {"2D Shadow Max Z", &BindSetting<&Scene::m2DShadowZMax, SceneRenderDirty::kNone, float>},
        {"FX Color Enabled",
         &BindSetting<&Scene::mFXColorActive, SceneRenderDirty::kParametersAndEffect, bool>},
        {"FX Color Tint", &BindSetting<&Scene::mFXColor, SceneRenderDirty::kParameters, ColorRef>},
        {"FX Color Opacity", &BindSetting<&Scene::mFXColorOpacity, SceneRenderDirty::kParameters, float>},
        {"FX Sharp Shadows Enabled",
         &BindSetting<&Scene::mbFXSharpShadowsEnabled, SceneRenderDirty::kNone, bool>},
        {"FX Levels Enabled", &BindSetting<&Scene::mFXLevelsActive, SceneRenderDirty::kNone, bool>},
        {"FX Levels Black Point", &BindSetting<&Scene::mFXLevelsBlack, SceneRenderDirty::kNone, float>},
        {"FX Levels White Point", &BindSetting<&Scene::mFXLevelsWhite, SceneRenderDirty::kNone, float>},
        {"FX Levels Intensity", &BindSetting<&Scene::mFXLevelsIntensity, SceneRenderDirty::kNone, float>},
        {"FX Levels Saturation R",
         &BindSetting<&Scene::mFXLevelsSaturationR, SceneRenderDirty::kNone, float>},
        {"FX Levels Saturation G",
         &BindSetting<&Scene::mFXLevelsSaturationG, SceneRenderDirty::kNone, float>},
        {"FX Levels Saturation B",
         &BindSetting<&Scene::mFXLevelsSaturationB, SceneRenderDirty::kNone, float>},
        {"FX Levels Saturation RGB",
         &BindSetting<&Scene::mFXLevelsSaturationRGB, SceneRenderDirty::kNone, float>},
        {"FX Tonemap Enabled",
         &BindSetting<&Scene::mbFXTonemapEnabled, SceneRenderDirty::kParametersAndEffect, bool>},
        {"FX Tonemap Intensity", &Bind<&Scene::SetFXTonemapIntensity>},
        {"FX Tonemap White Point", &Bind<&Scene::SetFXTonemapWhitePoint>},
        {"FX Tonemap Black Point", &Bind<&Scene::SetFXTonemapBlackPoint>},
        {"FX Ambient Occlusion Enabled",
         &BindSetting<&Scene::mbFXAmbientOcclusionEnabled, SceneRenderDirty::kParametersAndColors, bool>},
        {"FX Ambient Occlusion Intensity",
         &BindSetting<&Scene::mFXAmbientOcclusionIntensity, SceneRenderDirty::kParameters, float>},
        {"FX Ambient Occlusion Falloff",
         &BindSetting<&Scene::mFXAmbientOcclusionFalloff, SceneRenderDirty::kParameters, float>},
        {"FX Ambient Occlusion Radius",
         &BindSetting<&Scene::mFXAmbientOcclusionRadius, SceneRenderDirty::kNone, float>},
        {"FX Ambient Occlusion Lightmap",
         &BindSetting<&Scene::mFXAmbientOcclusionLightmap, SceneRenderDirty::kParameters, float>},
        {"Fog Enabled", &BindSetting<&Scene::mbFogEnabled, SceneRenderDirty::kParameters, bool>},
        {"Fog Color", &BindSetting<&Scene::mFogColor, SceneRenderDirty::kParameters, ColorRef>},
        {"Fog Near Plane", &BindSetting<&Scene::mFogNearPlane, SceneRenderDirty::kParameters, float>},
        {"Fog Far Plane", &BindSetting<&Scene::mFogFarPlane, SceneRenderDirty::kParameters, float>},
        {"FX Cartoon Enabled", &BindSetting<&Scene::mbFXCartoonEnabled, SceneRenderDirty::kNone, bool>},
        {"FX Cartoon Size", &BindSetting<&Scene::mFXCartoonSize, SceneRenderDirty::kNone, float>},
        {"FX Cartoon Color Size", &BindSetting<&Scene::mFXCartoonColorSize, SceneRenderDirty::kNone, float>},
        {"Frame Buffer Scale Override",
         &BindSetting<&Scene::mbFrameBufferScaleOverride, SceneRenderDirty::kNone, bool>},
        {"Frame Buffer Scale Factor",
         &BindSetting<&Scene::mFrameBufferScaleFactor, SceneRenderDirty::kNone, float>},
        {"Specular Multiplier Enabled",
         &BindSetting<&Scene::mbSpecularMultiplierEnabled, SceneRenderDirty::kColors, bool>},
        {"Specular Color Multiplier",
         &BindSetting<&Scene::mSpecularColorMultiplier, SceneRenderDirty::kColors, float>},
        {"Specular Intensity Multiplier",
         &BindSetting<&Scene::mSpecularIntensityMultiplier, SceneRenderDirty::kColors, float>},
        {"Specular Exponent Multiplier",
         &BindSetting<&Scene::mSpecularExponentMultiplier, SceneRenderDirty::kParameters, float>},
        {"HDR lightmaps Enabled",
         &BindSetting<&Scene::mbHDRLightmapsEnabled, SceneRenderDirty::kColors, bool>},
        {"HDR lightmaps Intensity",
         &BindSetting<&Scene::mHDRLightmapsIntensity, SceneRenderDirty::kColors, float>},
    };
    // Taken from the array itself, so an added row is bound and counted without another edit.
    count = static_cast<int32_t>(sizeof kBindings / sizeof kBindings[0]);
    // KeyBinding is local to this .cpp and the header cannot name it, hence the untyped pointer;
    // the constructor casts it back to the same type.
    return kBindings;
}

// Works in two passes: every key is bound first, and only then are the current values applied.
// With a null agent, or an agent without a scene, nothing is bound and the destructor has nothing
// to undo.
SceneInstData::SceneInstData(Agent* agent) : mpAgent(agent), mpScene(agent ? agent->GetScene() : nullptr) {
    if (!mpAgent || !mpScene)
        return;
    // Kept in the member so that the destructor unbinds from the very set that was bound here,
    // without asking the agent again.
    mhAgentProps = mpAgent->GetAgentProps();
    PropertySet* const props = mhAgentProps.GetObject();
    if (!props)
        return;
    int32_t count = 0;
    const KeyBinding* const bindings = static_cast<const KeyBinding*>(GetBindings(count));
    // Each row gets its own callback made for this scene, so two scenes never share one even
    // though they share the table.
    for (int32_t i = 0; i < count; ++i)
        props->AddKeyCallback(Symbol(bindings[i].mpKey), bindings[i].mpBind(mpScene));
    // Has to be the last step: a setter run from here can lead to script that ends the agent. This
    // object is not on the node yet, so it outlives that, but the agent must not be touched
    // afterwards.
    props->CallAllCallbacks(mpScene);
}

// Removal goes by scene pointer, so no list of the single callbacks is needed. The set is tested
// with IsLoaded before its object is used, because it may be gone before this object is.
SceneInstData::~SceneInstData() {
    // A set already gone took its bindings with it.
    if (mpScene && mhAgentProps.IsLoaded())
        mhAgentProps.GetObject()->RemoveCallbacksOf(mpScene);
    mpScene = nullptr;
    mpAgent = nullptr;
}

// Needs no agent or scene, as the table is static; the returned pointer is dropped and only the
// length is used.
int32_t SceneInstData::GetKeyCount() {
    int32_t count = 0;
    GetBindings(count);
    return count;
}

// Tests the agent, builds the object, then hands it to the agent's node. Until AddObjData succeeds
// the object belongs to this function, which must delete it on any other way out.
void SceneInstData::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    if (agent.IsReferenced() || !AgentModules::AgentCarries(agent, module))
        return;
    Scene* const scene = agent.GetScene();
    Node* const node = agent.GetNode();
    // The scene agent is recognised by identity, so another agent carrying the same module leaves
    // here before a key is bound. The node is required because it will own the data.
    if (!scene || !node || scene->GetSceneAgent() != &agent)
        return;
    // Its keys apply as it is made: "Active Camera" may run the scene's camera-change callbacks, and a
    // script there may end the scene agent with its node.
    const WeakPtr<Agent> alive(&agent);
    SceneInstData* const data = new SceneInstData(&agent);
    // The order of the tests matters: once the agent has gone its node may have gone too, and the
    // short circuit keeps the stale node pointer from being used. In both failing cases the delete
    // also unbinds the keys that were just bound.
    if (!alive || !node->AddObjData(data, Symbol()))
        delete data;
}

namespace {
// Ends the object and frees its memory; a null pointer is harmless to delete, so it needs no test.
void DeleteSceneInstData(void* object) {
    delete static_cast<SceneInstData*>(object);
}
// Runs the destructor in place, which unbinds the keys, and leaves the memory to the caller.
// Unlike delete, an explicit destructor call does not accept null, hence the test.
void DestroySceneInstData(void* object) {
    if (object)
        static_cast<SceneInstData*>(object)->~SceneInstData();
}
// Leaves the memory as it was: a real object needs an agent, which this signature cannot pass.
void ConstructNothing(void*) {}
// A copy would be bound to the same scene and set, and the first of the two to end would remove
// the callbacks of both.
void CopyConstructNothing(void*, const void*) {}
// Reflection neither makes nor copies one: only the scene module does.
constexpr MetaObjectFunctionTable kSceneInstDataFunctions{
    nullptr, DeleteSceneInstData, ConstructNothing, CopyConstructNothing, DestroySceneInstData, nullptr};
} // namespace

// Supplies the name and functions for the description built below. The specialization has to stand
// before the first use that would instantiate the general template.
template <> struct MetaTypeTable<SceneInstData> {
    static constexpr const char* kName = "class SceneInstData";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kSceneInstDataFunctions;
};

template <> MetaClassDescription* GetMetaClassDescription<SceneInstData>() {
    return MetaClassDescriptionFromTable<SceneInstData>();
}
