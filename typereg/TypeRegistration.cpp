// The start-up table of type descriptions, its run, the boot log of its steps and the record of what
// each step answered.
#include "typereg/TypeRegistration.h"

#include <array>

#include "anim/AnimOrChore.h"
#include "anim/Animation.h"
#include "anim/Skeleton.h"
#include "anim/behave/PhonemeTable.h"
#include "anim/IdleSlotDefaults.h"
#include "anim/MovieCaptureInfo.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/SkeletonPoseValue.h"
#include "anim/compressed/CompressedPhonemeKeys.h"
#include "anim/compressed/CompressedSkeletonPoseKeys.h"
#include "anim/compressed/CompressedStreamKeys.h"
#include "anim/compressed/CompressedVertexKeys.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/mixers/HandleMixer.h"
#include "anim/ik/InverseKinematics.h"
#include "anim/procedural/ProceduralEyes.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/AnimatedValueFamily.h"
#include "anim/values/DiscreteValueTypes.h"
#include "anim/values/KeyframedValueImpl.h"
#include "anim/values/SingleValue.h"
#include "app/input/InputMapper.h"
#include "audio/AudioData.h"
#include "audio/SoundData.h"
#include "audio/VoiceData.h"
#include "chore/ActorAgentMapper.h"
#include "chore/Chore.h"
#include "chore/StyleGuide.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogResource.h"
#include "dialog/Dlg.h"
#include "dialog/DlgCondition.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgElemInstanceData.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/LanguageLookupMap.h"
#include "foundation/Console.h"
#include "game/SaveGame.h"
#include "game/logic/Rule.h"
#include "game/logic/Rules.h"
#include "lang/Font.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageResource.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/C3VertexSampleData.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/MeshEnumerations.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/AgentMap.h"
#include "scene/LightType.h"
#include "scene/Scene.h"
#include "scene/SceneAgentInfo.h"
#include "scene/SoundReverbPreset.h"
#include "scene/nav/NavCam.h"
#include "scene/nav/WalkBoxes.h"
#include "script/LanguageResProxy.h"
#include "script/ScriptTypeGlue.h"
#include "typereg/FilterRecords.h"

namespace {

// Both log helpers below write to this console channel, so headings and step lines stay together
// in the boot log.
constexpr const char* kChannel = "TypeReg";

// The template argument alone chooses the description; the name is free text that the compiler
// does not check against it. The two may differ in spelling, as with DCArray<int32_t>, listed as
// "DCArray<int>", or DlgSequenceElemInstanceData, listed as
// "DlgNodeInstanceSequence::ElemInstanceData". A new entry therefore needs both halves checked by
// hand.
template <class T> constexpr TypeRegistrationStep Step(const char* name) {
    // Only the getter's address is taken, so making the table builds no description and it can be
    // a compile-time constant. Where a type has its own specialisation of the getter, that must be
    // declared before this use, which is why the types' headers are included above.
    return {name, &GetMetaClassDescription<T>};
}

using StringArray = DCArray<String>;
using StringMap = Map<String, String>;
using PhonemeEntry = PhonemeTable::PhonemeEntry;

// The order is fixed: stored data and the boot log follow it. Every step names its type and the getter
// that builds its description.
constexpr TypeRegistrationStep kSteps[] = {
    Step<ActingOverridablePropOwner>("ActingOverridablePropOwner"),
    Step<CameraFacingTypes>("CameraFacingTypes"),
    Step<Chore::EnumExtentsMode>("Chore::EnumExtentsMode"),
    Step<Color>("Color"),
    Step<CompressedPhonemeKeys>("CompressedPhonemeKeys"),
    Step<CompressedQuaternionKeys2>("CompressedQuaternionKeys2"),
    Step<CompressedSkeletonPoseKeys>("CompressedSkeletonPoseKeys"),
    Step<CompressedTransformKeys>("CompressedTransformKeys"),
    Step<CompressedVector3Keys2>("CompressedVector3Keys2"),
    Step<CompressedVertexNormalKeys>("CompressedVertexNormalKeys"),
    Step<CompressedVertexPositionKeys>("CompressedVertexPositionKeys"),
    Step<DCArray<bool>>("DCArray<bool>"),
    Step<DCArray<Color>>("DCArray<Color>"),
    Step<DCArray<StringArray>>("DCArray<DCArray<String>>"),
    Step<DCArray<float>>("DCArray<float>"),
    Step<DCArray<Handle<AnimOrChore>>>("DCArray<Handle<AnimOrChore>>"),
    Step<DCArray<Handle<AudioData>>>("DCArray<Handle<AudioData>>"),
    Step<DCArray<Handle<SoundData>>>("DCArray<Handle<SoundData>>"),
    Step<DCArray<Handle<Chore>>>("DCArray<Handle<Chore>>"),
    Step<DCArray<Handle<D3DMesh>>>("DCArray<Handle<D3DMesh>>"),
    Step<DCArray<Handle<PropertySet>>>("DCArray<Handle<PropertySet>>"),
    Step<DCArray<Handle<Rules>>>("DCArray<Handle<Rules>>"),
    Step<DCArray<Handle<Scene>>>("DCArray<Handle<Scene>>"),
    Step<DCArray<Handle<C3Texture>>>("DCArray<Handle<C3Texture>>"),
    Step<DCArray<HandleLock<Scene>>>("DCArray<HandleLock<Scene>>"),
    Step<DCArray<StringMap>>("DCArray<Map<String,String>>"),
    Step<DCArray<int32_t>>("DCArray<int>"),
    Step<DCArray<String>>("DCArray<String>"),
    Step<DCArray<C3ToonGradientRegion>>("DCArray<C3ToonGradientRegion>"),
    Step<DCArray<Vector3>>("DCArray<Vector3>"),
    Step<List<bool>>("List<bool>"),
    Step<List<Color>>("List<Color>"),
    Step<List<StringArray>>("List<DCArray<String>>"),
    Step<List<float>>("List<float>"),
    Step<List<Handle<AnimOrChore>>>("List<Handle<AnimOrChore>>"),
    Step<List<Handle<AudioData>>>("List<Handle<AudioData>>"),
    Step<List<Handle<SoundData>>>("List<Handle<SoundData>>"),
    Step<List<Handle<Chore>>>("List<Handle<Chore>>"),
    Step<List<Handle<D3DMesh>>>("List<Handle<D3DMesh>>"),
    Step<List<Handle<PropertySet>>>("List<Handle<PropertySet>>"),
    Step<List<Handle<Rules>>>("List<Handle<Rules>>"),
    Step<List<Handle<Scene>>>("List<Handle<Scene>>"),
    Step<List<Handle<C3Texture>>>("List<Handle<C3Texture>>"),
    Step<List<HandleLock<Scene>>>("List<HandleLock<Scene>>"),
    Step<List<StringMap>>("List<Map<String,String>>"),
    Step<List<int32_t>>("List<int>"),
    Step<List<String>>("List<String>"),
    Step<List<C3ToonGradientRegion>>("List<C3ToonGradientRegion>"),
    Step<List<Vector3>>("List<Vector3>"),
    Step<List<PropertySet>>("List<PropertySet>"),
    Step<DialogItem::EnumPlaybackMode>("DialogItem::EnumPlaybackMode"),
    Step<DlgChoice>("DlgChoice"),
    Step<DlgChoicesChildPre>("DlgChoicesChildPre"),
    Step<DlgChoicesChildPost>("DlgChoicesChildPost"),
    Step<DlgConditionalCase>("DlgConditionalCase"),
    Step<DlgConditionInput>("DlgConditionInput"),
    Step<DlgConditionRule>("DlgConditionRule"),
    Step<DlgConditionTime>("DlgConditionTime"),
    Step<DlgFolderChild>("DlgFolderChild"),
    Step<DlgNodeChoices>("DlgNodeChoices"),
    Step<DlgNodeConditional>("DlgNodeConditional"),
    Step<DlgNodeChore>("DlgNodeChore"),
    Step<DlgNodeExchange>("DlgNodeExchange"),
    Step<DlgNodeExit>("DlgNodeExit"),
    Step<DlgNodeIdle>("DlgNodeIdle"),
    Step<DlgNodeJump>("DlgNodeJump"),
    Step<DlgNodeLogic>("DlgNodeLogic"),
    Step<DlgNodeNotes>("DlgNodeNotes"),
    Step<DlgObjectProps>("DlgObjectProps"),
    Step<DlgNodeScript>("DlgNodeScript"),
    Step<DlgNodeSequence>("DlgNodeSequence"),
    Step<DlgNodeSequence::Element>("DlgNodeSequence::Element"),
    Step<DlgNodeParallel>("DlgNodeParallel"),
    Step<DlgNodeParallel::PElement>("DlgNodeParallel::PElement"),
    Step<DlgNodeStart>("DlgNodeStart"),
    Step<DlgNodeText>("DlgNodeText"),
    Step<DlgNodeWait>("DlgNodeWait"),
    Step<DlgNodeMarker>("DlgNodeMarker"),
    Step<DlgNodeCancelChoices>("DlgNodeCancelChoices"),
    Step<DlgObjID>("DlgObjID"),
    Step<LanguageRes>("LanguageRes"),
    Step<LanguageResProxy>("LanguageResProxy"),
    Step<LanguageLookupMap>("LanguageLookupMap"),
    Step<Map<DlgObjID, int32_t, DlgObjIDLess>>("Map<DlgObjID,int,DlgObjIDLess>"),
    Step<DlgSequenceElemInstanceData>("DlgNodeInstanceSequence::ElemInstanceData"),
    Step<DCArray<DlgSequenceElemInstanceData>>("DCArray<DlgNodeInstanceSequence::ElemInstanceData>"),
    Step<DlgParallelElemInstanceData>("DlgNodeInstanceParallel::ElemInstanceData"),
    Step<DCArray<DlgParallelElemInstanceData>>("DCArray<DlgNodeInstanceParallel::ElemInstanceData>"),
    Step<EnumPlatformType>("EnumPlatformType"),
    Step<FilterArea>("FilterArea"),
    Step<Handle<D3DMesh>>("Handle<D3DMesh>"),
    Step<Handle<PhonemeTable>>("Handle<PhonemeTable>"),
    Step<IdleSlotDefaults>("IdleSlotDefaults"),
    Step<InverseKinematics>("InverseKinematics"),
    Step<InverseKinematicsAttach>("InverseKinematicsAttach"),
    Step<KeyframedValue<C3NormalSamples>>(
        "KeyframedValue<C3VertexBufferSample<C3NormalSampleData,C3HeapAllocator>>"),
    Step<KeyframedValue<Handle<Chore>>>("KeyframedValue<Handle<Chore>>"),
    Step<LightType>("LightType"),
    Step<Map<int32_t, LanguageResource>>("Map<int,LanguageResource>"),
    Step<Map<int32_t, PropertySet>>("Map<int,PropertySet>"),
    Step<Map<String, bool>>("Map<String,bool>"),
    Step<Map<String, float>>("Map<String,float>"),
    Step<Map<String, int32_t>>("Map<String,int>"),
    Step<Map<String, PhonemeEntry>>("Map<String,PhonemeTable::PhonemeEntry>"),
    Step<StringMap>("Map<String,String>"),
    Step<Map<String, StyleGuideRef>>("Map<String,StyleGuideRef>"),
    Step<Map<Symbol, bool>>("Map<Symbol,bool>"),
    Step<Map<Symbol, PhonemeEntry>>("Map<Symbol,PhonemeTable::PhonemeEntry>"),
    Step<Map<Symbol, Symbol>>("Map<Symbol,Symbol>"),
    Step<Map<String, StringArray>>("Map<String,DCArray<String>>"),
    Step<Map<String, Vector3>>("Map<String,Vector3>"),
    Step<Map<String, PropertySet>>("Map<String,PropertySet>"),
    Step<MovieCaptureInfo>("MovieCaptureInfo"),
    Step<NavCam::EnumMode>("NavCam::EnumMode"),
    Step<PhonemeKey>("PhonemeKey"),
    Step<PhonemeTable>("PhonemeTable"),
    // Listed again: the step finds the description built and leaves it as it is.
    Step<Map<Symbol, PhonemeEntry>>("Map<Symbol,PhonemeTable::PhonemeEntry>"),
    Step<Polar>("Polar"),
    Step<Procedural_LookAt>("Procedural_LookAt"),
    Step<Procedural_LookAt::Constraint>("Procedural_LookAt::Constraint"),
    Step<DCArray<Procedural_LookAt::Constraint>>("DCArray<Procedural_LookAt::Constraint>"),
    Step<Procedural_LookAt_Value>("Procedural_LookAt_Value"),
    Step<ProceduralEyes>("ProceduralEyes"),
    Step<Rect>("Rect"),
    // Listed again, as above.
    Step<Map<Symbol, Symbol>>("Map<Symbol,Symbol>"),
    Step<Set<String>>("Set<String>"),
    Step<Set<Symbol>>("Set<Symbol>"),
    Step<SingleQuaternionValue>("SingleQuaternionValue"),
    Step<SingleVector3Value>("SingleVector3Value"),
    Step<SkeletonPoseValue>("SkeletonPoseValue"),
    Step<SoundReverbPreset>("SoundReverbPreset"),
    Step<StringFilter>("StringFilter"),
    Step<Symbol>("Symbol"),
    Step<Scene::AgentInfo>("Scene::AgentInfo"),
    Step<TRange<float>>("TRange<float>"),
    Step<UID::Generator>("UID::Generator"),
    Step<UID::Owner>("UID::Owner"),
    Step<Vector2>("Vector2"),
    Step<Vector3>("Vector3"),
    Step<C3RenderStateBlock>("C3RenderStateBlock"),
    Step<C3SamplerStateBlock>("C3SamplerStateBlock"),
    Step<C3ToonGradientRegion>("C3ToonGradientRegion"),
    Step<TextAlignmentType>("TextAlignmentType"),
    Step<ZTestFunction>("ZTestFunction"),
    Step<C3EffectBinaryDataHlsl_D3D>("C3EffectBinaryDataHlsl_D3D"),
};

// The argument is the resource type itself, not its handle: MixerHandle<Chore>("Chore") is right,
// while Handle<Chore> would ask for a handle to a handle. The result type differs from that of
// Step, so an entry cannot be put in the wrong table by mistake.
template <class T> constexpr MixerHandleStep MixerHandle(const char* name) {
    // As in Step, this stores the address without calling it; the registration first happens in
    // the second loop of RegisterTypeRegDescriptions.
    return {name, &RegisterHandleAnimMixerOperation<T>};
}

// The resource types whose handles the animation mixers blend, in their fixed order: each type and its
// handle are built here, and the handle gets its mixer (operation 7).
constexpr MixerHandleStep kMixerHandleSteps[] = {
    MixerHandle<ActorAgentMapper>("ActorAgentMapper"),
    MixerHandle<AgentMap>("AgentMap"),
    MixerHandle<Animation>("Animation"),
    MixerHandle<AnimOrChore>("AnimOrChore"),
    MixerHandle<AudioData>("AudioData"),
    MixerHandle<BlendMode>("BlendMode"),
    MixerHandle<SoundData>("SoundData"),
    MixerHandle<Chore>("Chore"),
    MixerHandle<D3DMesh>("D3DMesh"),
    MixerHandle<DialogResource>("DialogResource"),
    MixerHandle<Dlg>("Dlg"),
    MixerHandle<Font>("Font"),
    MixerHandle<InputMapper>("InputMapper"),
    MixerHandle<LanguageDatabase>("LanguageDatabase"),
    MixerHandle<LanguageResource>("LanguageResource"),
    MixerHandle<PhonemeTable>("PhonemeTable"),
    MixerHandle<PropertySet>("PropertySet"),
    MixerHandle<Rule>("Rule"),
    MixerHandle<Rules>("Rules"),
    MixerHandle<SaveGame>("SaveGame"),
    MixerHandle<Scene>("Scene"),
    MixerHandle<Skeleton>("Skeleton"),
    MixerHandle<StyleGuide>("StyleGuide"),
    MixerHandle<StyleGuideRef>("StyleGuideRef"),
    MixerHandle<C3EffectBinary>("C3EffectBinary"),
    MixerHandle<C3Texture>("C3Texture"),
    MixerHandle<VoiceData>("VoiceData"),
    MixerHandle<WalkBoxes>("WalkBoxes"),
};

// Slot i belongs to kSteps[i], and the size is taken from the table, so the two grow together. All
// slots are null until the first run. A type listed twice, such as Map<Symbol,Symbol>, has two
// slots, so a slot stands for a step and not for a distinct type.
std::array<MetaClassDescription*, std::size(kSteps)> gRecord{};
// Slot i belongs to kMixerHandleSteps[i] and holds the description of the handle, not of the
// resource type named in the entry: slot 0 is listed as "ActorAgentMapper" but answers for
// Handle<ActorAgentMapper>.
std::array<MetaClassDescription*, std::size(kMixerHandleSteps)> gMixerHandleRecord{};

// This writes a group's heading and is called before the group's work, so the heading is already
// requested if that work stops the program.
void LogList(const char* what) {
    ConsoleLine(eConsoleDebug, kChannel) << "Register: " << what;
}
// This is called after the step has run, unlike LogList. If a getter never returns, the last name
// logged is that of the step before it in the table.
void LogStep(const char* name, bool built) {
    // The suffix tells only that the entry has no function to call. A getter that ran and answered
    // null is logged like a successful one; such a case shows only as a null in the record.
    ConsoleLine(eConsoleDebug, kChannel) << "Register: " << name << (built ? "" : " (not built yet)");
}

} // namespace

// The view covers a constant table with static storage, so it stays valid for the whole program
// and can be read before any registration has run. Index i here matches index i of
// GetTypeRegistrationRecord.
std::span<const TypeRegistrationStep> GetTypeRegistrationSteps() {
    return kSteps;
}
// Index i here matches index i of GetMixerHandleRecord. These positions are separate from those of
// the eager steps: both tables count from 0.
std::span<const MixerHandleStep> GetMixerHandleSteps() {
    return kMixerHandleSteps;
}

// The span has its full length even before the first run, when every slot is null, so a caller
// must test the slots and not the size. It views the live array: a later run changes what a span
// taken earlier shows. The slots are read-only through it, but the descriptions they point to are
// not.
std::span<MetaClassDescription* const> GetTypeRegistrationRecord() {
    return gRecord;
}
// This is a live view with the same rules as the one above: full length from the start, null slots
// before the first run, and contents replaced by the next run.
std::span<MetaClassDescription* const> GetMixerHandleRecord() {
    return gMixerHandleRecord;
}

// Nothing is returned, so the outcome has to be read from the two records and the log. The steps
// in the tables leave their answers in the records; the direct calls before, between and after the
// loops leave only their headings in the log.
void RegisterTypeRegDescriptions() {
    LogList("operation 14 of int, float and bool");
    RegisterOperation14Types();
    LogList("animation mixers of the basic values");
    // One heading covers both calls below, so the skeleton pose operations have no line of their
    // own in the log.
    RegisterAnimMixerOperations();
    RegisterSkeletonPoseOperations();
    LogList("computed values of the basic values");
    RegisterComputedValueOperations();
    // The eager steps get no heading, so in the log their lines follow straight after "computed
    // values of the basic values". The bound is the table's size, which is also the size of
    // gRecord, so every slot is written on each run.
    for (size_t i = 0; i < std::size(kSteps); ++i) {
        const TypeRegistrationStep& step = kSteps[i];
        // A null getter stores null instead of keeping the old slot, so the record describes this
        // run alone. Entries made by Step carry a real address; only one written by hand with a
        // null takes the other branch. For a type listed twice the getter is simply called again,
        // and its answer goes into the second slot as well.
        gRecord[i] = step.mpGetter ? step.mpGetter() : nullptr;
        LogStep(step.mpName, step.mpGetter != nullptr);
    }
    // This group comes after the eager steps, which have already asked for some of the same types
    // and handles, for example PhonemeTable and Handle<PhonemeTable>. Others, such as Dlg, have no
    // eager step of their own and depend on this table.
    LogList("resource types of the animation mixers, their handles and the handles' mixers");
    for (size_t i = 0; i < std::size(kMixerHandleSteps); ++i) {
        const MixerHandleStep& step = kMixerHandleSteps[i];
        // One call does the work for the resource type, its handle and the handle's mixer, but
        // only the handle's description comes back to be recorded. A null entry is handled as in
        // the loop above.
        gMixerHandleRecord[i] = step.mpRegister ? step.mpRegister() : nullptr;
        // The name logged is that of the resource type, so the line "Register: Font" here stands
        // for Font and Handle<Font> together. A type in both tables, such as PhonemeTable, is
        // therefore logged twice in one run.
        LogStep(step.mpName, step.mpRegister != nullptr);
    }
    LogList("animated values");
    // The animated values come last, when the value types and handles from the tables above have
    // had their steps. Moving this group up would make it reach types before their place in the
    // fixed order.
    RegisterAllAnimatedValueDescriptions();
    // Handle<Dlg> has no entry in kSteps; its step is the "Dlg" entry of the mixer table, so this
    // call belongs after that loop. It and the next call name their handle types explicitly,
    // beside the general call above.
    RegisterAnimatedValueDescriptions<Handle<Dlg>>();
    // Handle<PhonemeTable> has been through both tables by now: its own eager step and the
    // "PhonemeTable" mixer entry. Neither this call nor the one above has a slot in the records.
    RegisterAnimatedValueDescriptions<Handle<PhonemeTable>>();
}
