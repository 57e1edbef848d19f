// The start-up table: its steps run in the fixed order with the names stored data uses, and running it
// again, or after a type was reached through a member first, leaves one description per type with the
// members and operations it had.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/IdleSlotDefaults.h"
#include "anim/MovieCaptureInfo.h"
#include "anim/SkeletonPoseValue.h"
#include "anim/compressed/CompressedPhonemeKeys.h"
#include "anim/compressed/CompressedStreamKeys.h"
#include "anim/compressed/CompressedVertexKeys.h"
#include "anim/mixers/AnimationMixer.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgElemInstanceData.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "lang/LanguageDB.h"
#include "object/MetaClassDescription.h"
#include "object/MetaHandle.h"
#include "object/MetaContainers.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/SoundReverbPreset.h"
#include "tests/typereg/DescriptionSnapshot.h"
#include "typereg/TypeRegistration.h"

namespace {

// The eager order: each step's name as the table lists it, and the registry's spelling of the type's
// name where it differs (maps and sets carry their ordering). Steps whose owners are not built yet keep
// their places; once built, the registry's name must be the spelling given here, so replacing a stand-in
// needs no change below.
struct ExpectedStep {
    const char* mpListed;
    const char* mpRegistered = nullptr; // null: as listed
};
const ExpectedStep kExpectedOrder[] = {
    {"ActingOverridablePropOwner"},
    {"CameraFacingTypes"},
    {"Chore::EnumExtentsMode"},
    {"Color"},
    {"CompressedPhonemeKeys"},
    {"CompressedQuaternionKeys2"},
    {"CompressedSkeletonPoseKeys"},
    {"CompressedTransformKeys"},
    {"CompressedVector3Keys2"},
    {"CompressedVertexNormalKeys"},
    {"CompressedVertexPositionKeys"},
    {"DCArray<bool>"},
    {"DCArray<Color>"},
    {"DCArray<DCArray<String>>"},
    {"DCArray<float>"},
    {"DCArray<Handle<AnimOrChore>>"},
    {"DCArray<Handle<AudioData>>"},
    {"DCArray<Handle<SoundData>>"},
    {"DCArray<Handle<Chore>>"},
    {"DCArray<Handle<D3DMesh>>"},
    {"DCArray<Handle<PropertySet>>"},
    {"DCArray<Handle<Rules>>"},
    {"DCArray<Handle<Scene>>"},
    {"DCArray<Handle<C3Texture>>"},
    {"DCArray<HandleLock<Scene>>"},
    {"DCArray<Map<String,String>>", "DCArray<Map<String,String,less<String>>>"},
    {"DCArray<int>"},
    {"DCArray<String>"},
    {"DCArray<C3ToonGradientRegion>"},
    {"DCArray<Vector3>"},
    {"List<bool>"},
    {"List<Color>"},
    {"List<DCArray<String>>"},
    {"List<float>"},
    {"List<Handle<AnimOrChore>>"},
    {"List<Handle<AudioData>>"},
    {"List<Handle<SoundData>>"},
    {"List<Handle<Chore>>"},
    {"List<Handle<D3DMesh>>"},
    {"List<Handle<PropertySet>>"},
    {"List<Handle<Rules>>"},
    {"List<Handle<Scene>>"},
    {"List<Handle<C3Texture>>"},
    {"List<HandleLock<Scene>>"},
    {"List<Map<String,String>>", "List<Map<String,String,less<String>>>"},
    {"List<int>"},
    {"List<String>"},
    {"List<C3ToonGradientRegion>"},
    {"List<Vector3>"},
    {"List<PropertySet>"},
    {"DialogItem::EnumPlaybackMode"},
    {"DlgChoice"},
    {"DlgChoicesChildPre"},
    {"DlgChoicesChildPost"},
    {"DlgConditionalCase"},
    {"DlgConditionInput"},
    {"DlgConditionRule"},
    {"DlgConditionTime"},
    {"DlgFolderChild"},
    {"DlgNodeChoices"},
    {"DlgNodeConditional"},
    {"DlgNodeChore"},
    {"DlgNodeExchange"},
    {"DlgNodeExit"},
    {"DlgNodeIdle"},
    {"DlgNodeJump"},
    {"DlgNodeLogic"},
    {"DlgNodeNotes"},
    {"DlgObjectProps"},
    {"DlgNodeScript"},
    {"DlgNodeSequence"},
    {"DlgNodeSequence::Element"},
    {"DlgNodeParallel"},
    {"DlgNodeParallel::PElement"},
    {"DlgNodeStart"},
    {"DlgNodeText"},
    {"DlgNodeWait"},
    {"DlgNodeMarker"},
    {"DlgNodeCancelChoices"},
    {"DlgObjID"},
    {"LanguageRes"},
    {"LanguageResProxy"},
    {"LanguageLookupMap"},
    {"Map<DlgObjID,int,DlgObjIDLess>"},
    {"DlgNodeInstanceSequence::ElemInstanceData"},
    {"DCArray<DlgNodeInstanceSequence::ElemInstanceData>"},
    {"DlgNodeInstanceParallel::ElemInstanceData"},
    {"DCArray<DlgNodeInstanceParallel::ElemInstanceData>"},
    {"EnumPlatformType"},
    {"FilterArea"},
    {"Handle<D3DMesh>"},
    {"Handle<PhonemeTable>"},
    {"IdleSlotDefaults"},
    {"InverseKinematics"},
    {"InverseKinematicsAttach"},
    {"KeyframedValue<C3VertexBufferSample<C3NormalSampleData,C3HeapAllocator>>"},
    {"KeyframedValue<Handle<Chore>>"},
    {"LightType"},
    {"Map<int,LanguageResource>", "Map<int,LanguageResource,less<int>>"},
    {"Map<int,PropertySet>", "Map<int,PropertySet,less<int>>"},
    {"Map<String,bool>", "Map<String,bool,less<String>>"},
    {"Map<String,float>", "Map<String,float,less<String>>"},
    {"Map<String,int>", "Map<String,int,less<String>>"},
    {"Map<String,PhonemeTable::PhonemeEntry>", "Map<String,PhonemeTable::PhonemeEntry,less<String>>"},
    {"Map<String,String>", "Map<String,String,less<String>>"},
    {"Map<String,StyleGuideRef>", "Map<String,StyleGuideRef,less<String>>"},
    {"Map<Symbol,bool>", "Map<Symbol,bool,less<Symbol>>"},
    {"Map<Symbol,PhonemeTable::PhonemeEntry>", "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>"},
    {"Map<Symbol,Symbol>", "Map<Symbol,Symbol,less<Symbol>>"},
    {"Map<String,DCArray<String>>", "Map<String,DCArray<String>,less<String>>"},
    {"Map<String,Vector3>", "Map<String,Vector3,less<String>>"},
    {"Map<String,PropertySet>", "Map<String,PropertySet,less<String>>"},
    {"MovieCaptureInfo"},
    {"NavCam::EnumMode"},
    {"PhonemeKey"},
    {"PhonemeTable"},
    {"Map<Symbol,PhonemeTable::PhonemeEntry>", "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>"},
    {"Polar"},
    {"Procedural_LookAt"},
    {"Procedural_LookAt::Constraint"},
    {"DCArray<Procedural_LookAt::Constraint>"},
    {"Procedural_LookAt_Value"},
    {"ProceduralEyes"},
    {"Rect"},
    {"Map<Symbol,Symbol>", "Map<Symbol,Symbol,less<Symbol>>"},
    {"Set<String>", "Set<String,less<String>>"},
    {"Set<Symbol>", "Set<Symbol,less<Symbol>>"},
    {"SingleQuaternionValue"},
    {"SingleVector3Value"},
    {"SkeletonPoseValue"},
    {"SoundReverbPreset"},
    {"StringFilter"},
    {"Symbol"},
    {"Scene::AgentInfo"},
    {"TRange<float>"},
    {"UID::Generator"},
    {"UID::Owner"},
    {"Vector2"},
    {"Vector3"},
    {"C3RenderStateBlock"},
    {"C3SamplerStateBlock"},
    {"C3ToonGradientRegion"},
    {"TextAlignmentType"},
    {"ZTestFunction"},
    {"C3EffectBinaryDataHlsl_D3D"},
};

// The resource types whose handles the animation mixers blend, in order.
const char* const kExpectedMixerHandleTypes[] = {
    "ActorAgentMapper",
    "AgentMap",
    "Animation",
    "AnimOrChore",
    "AudioData",
    "BlendMode",
    "SoundData",
    "Chore",
    "D3DMesh",
    "DialogResource",
    "Dlg",
    "Font",
    "InputMapper",
    "LanguageDatabase",
    "LanguageResource",
    "PhonemeTable",
    "PropertySet",
    "Rule",
    "Rules",
    "SaveGame",
    "Scene",
    "Skeleton",
    "StyleGuide",
    "StyleGuideRef",
    "C3EffectBinary",
    "C3Texture",
    "VoiceData",
    "WalkBoxes",
};

int RegistryCount(uint64_t symbol) {
    int count = 0;
    for (MetaClassDescription* d = MetaClassDescription::GetRegistryHead(); d; d = d->mpNext)
        count += d->MatchesSymbol(symbol);
    return count;
}

void RunStartup() {
    RegisterMetaClassDescriptions();
    RegisterTypeRegDescriptions();
}

// How many steps name a type of `expected`; each must answer that type's own description.
size_t BuiltInPlace(const std::map<std::string, MetaClassDescription*>& expected) {
    const auto steps = GetTypeRegistrationSteps();
    const auto record = GetTypeRegistrationRecord();
    size_t found = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto it = expected.find(steps[i].mpName);
        if (it == expected.end())
            continue;
        ++found;
        EXPECT_NE(steps[i].mpGetter, nullptr) << it->first;
        EXPECT_EQ(record[i], it->second) << it->first;
    }
    return found;
}

} // namespace

TEST(TypeRegistrationOrder, StepsRunInTheFixedOrderWithStoredNames) {
    RunStartup();
    const auto steps = GetTypeRegistrationSteps();
    const auto record = GetTypeRegistrationRecord();
    ASSERT_EQ(steps.size(), std::size(kExpectedOrder));
    ASSERT_EQ(record.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        const ExpectedStep& expected = kExpectedOrder[i];
        EXPECT_STREQ(steps[i].mpName, expected.mpListed) << "step " << i + 1;
        if (record[i]) {
            EXPECT_EQ(std::string(record[i]->GetTypeName().c_str()),
                      expected.mpRegistered ? expected.mpRegistered : expected.mpListed)
                << "step " << i + 1;
        }
    }
}

// The compressed vector, rotation and transform streams are built in their places (the boot log names
// them without "(not built yet)"), each step answering the type's own description.
TEST(TypeRegistrationOrder, CompressedStreamTypesAreBuilt) {
    RunStartup();
    const std::map<std::string, MetaClassDescription*> expected = {
        {"CompressedVector3Keys2", GetMetaClassDescription<CompressedVector3Keys2>()},
        {"CompressedQuaternionKeys2", GetMetaClassDescription<CompressedQuaternionKeys2>()},
        {"CompressedTransformKeys", GetMetaClassDescription<CompressedTransformKeys>()},
    };
    EXPECT_EQ(BuiltInPlace(expected), 3u);
}

// The phoneme and vertex streams, the skeleton pose value, the idle-slot defaults and the movie capture
// settings are built in their places, each step answering the type's own description.
TEST(TypeRegistrationOrder, PoseVertexAndIdleTypesAreBuilt) {
    RunStartup();
    const std::map<std::string, MetaClassDescription*> expected = {
        {"CompressedPhonemeKeys", GetMetaClassDescription<CompressedPhonemeKeys>()},
        {"CompressedVertexNormalKeys", GetMetaClassDescription<CompressedVertexNormalKeys>()},
        {"CompressedVertexPositionKeys", GetMetaClassDescription<CompressedVertexPositionKeys>()},
        {"IdleSlotDefaults", GetMetaClassDescription<IdleSlotDefaults>()},
        {"MovieCaptureInfo", GetMetaClassDescription<MovieCaptureInfo>()},
        {"SkeletonPoseValue", GetMetaClassDescription<SkeletonPoseValue>()},
    };
    EXPECT_EQ(BuiltInPlace(expected), 6u);
}

// The Dlg node kinds and child kinds are built in their places, each step answering the kind's own
// description (a stored ".dlog" names them by these types).
TEST(TypeRegistrationOrder, DlgKindsAreBuilt) {
    RunStartup();
    const std::map<std::string, MetaClassDescription*> expected = {
        {"DlgChoice", GetMetaClassDescription<DlgChoice>()},
        {"DlgChoicesChildPre", GetMetaClassDescription<DlgChoicesChildPre>()},
        {"DlgChoicesChildPost", GetMetaClassDescription<DlgChoicesChildPost>()},
        {"DlgConditionalCase", GetMetaClassDescription<DlgConditionalCase>()},
        {"DlgNodeChoices", GetMetaClassDescription<DlgNodeChoices>()},
        {"DlgNodeConditional", GetMetaClassDescription<DlgNodeConditional>()},
        {"DlgNodeChore", GetMetaClassDescription<DlgNodeChore>()},
        {"DlgNodeExchange", GetMetaClassDescription<DlgNodeExchange>()},
        {"DlgNodeExit", GetMetaClassDescription<DlgNodeExit>()},
        {"DlgNodeIdle", GetMetaClassDescription<DlgNodeIdle>()},
        {"DlgNodeJump", GetMetaClassDescription<DlgNodeJump>()},
        {"DlgNodeLogic", GetMetaClassDescription<DlgNodeLogic>()},
        {"DlgNodeNotes", GetMetaClassDescription<DlgNodeNotes>()},
        {"DlgNodeScript", GetMetaClassDescription<DlgNodeScript>()},
        {"DlgNodeSequence", GetMetaClassDescription<DlgNodeSequence>()},
        {"DlgNodeSequence::Element", GetMetaClassDescription<DlgNodeSequence::Element>()},
        {"DlgNodeParallel", GetMetaClassDescription<DlgNodeParallel>()},
        {"DlgNodeParallel::PElement", GetMetaClassDescription<DlgNodeParallel::PElement>()},
        {"DlgNodeStart", GetMetaClassDescription<DlgNodeStart>()},
        {"DlgNodeText", GetMetaClassDescription<DlgNodeText>()},
        {"DlgNodeWait", GetMetaClassDescription<DlgNodeWait>()},
        {"DlgNodeMarker", GetMetaClassDescription<DlgNodeMarker>()},
        {"DlgNodeCancelChoices", GetMetaClassDescription<DlgNodeCancelChoices>()},
    };
    EXPECT_EQ(BuiltInPlace(expected), 23u);
}

// The saved element state of sequence and parallel node instances and its arrays are built in their
// places, each step answering the record's or array's own description.
TEST(TypeRegistrationOrder, DlgElemInstanceDataIsBuilt) {
    RunStartup();
    const std::map<std::string, MetaClassDescription*> expected = {
        {"DlgNodeInstanceSequence::ElemInstanceData", GetMetaClassDescription<DlgSequenceElemInstanceData>()},
        {"DCArray<DlgNodeInstanceSequence::ElemInstanceData>",
         GetMetaClassDescription<DCArray<DlgSequenceElemInstanceData>>()},
        {"DlgNodeInstanceParallel::ElemInstanceData", GetMetaClassDescription<DlgParallelElemInstanceData>()},
        {"DCArray<DlgNodeInstanceParallel::ElemInstanceData>",
         GetMetaClassDescription<DCArray<DlgParallelElemInstanceData>>()},
    };
    EXPECT_EQ(BuiltInPlace(expected), 4u);
}

// The step after the descriptions builds each resource type the mixers blend and its handle, in order:
// the handle is the registry's Handle<T> of the type's name, with the handle kind flags, and it carries
// operation 7, which makes a mixer of that handle type.
TEST(TypeRegistrationOrder, MixerHandleTypesFollowTheDescriptions) {
    RunStartup();
    const auto steps = GetMixerHandleSteps();
    const auto record = GetMixerHandleRecord();
    ASSERT_EQ(steps.size(), std::size(kExpectedMixerHandleTypes));
    ASSERT_EQ(record.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string name = kExpectedMixerHandleTypes[i];
        EXPECT_EQ(steps[i].mpName, name) << "entry " << i + 1;
        if (!record[i])
            continue;
        EXPECT_EQ(std::string(record[i]->GetTypeName().c_str()), "Handle<" + name + ">");
        EXPECT_EQ(record[i]->mFlags & 0x20004u, 0x20004u) << name;
        const MetaClassDescription* type = MetaClassDescription::FindByName(name.c_str());
        ASSERT_NE(type, nullptr) << name;
        EXPECT_TRUE(type->IsInitialized()) << name;
        ASSERT_NE(record[i]->GetOperation(eMetaOp_CreateAnimMixer), nullptr) << name;
        MetaCreateAnimMixer request;
        EXPECT_EQ(RunMetaOperation(nullptr, record[i], nullptr, eMetaOp_CreateAnimMixer, &request), 1);
        const std::unique_ptr<AnimationValueInterfaceBase> mixer(request.mpResult);
        ASSERT_NE(mixer, nullptr) << name;
        EXPECT_NE(mixer->AsMixer(), nullptr) << name;
        EXPECT_EQ(mixer->GetValueDescription(), record[i]) << name;
        EXPECT_EQ(std::string(mixer->GetMetaClassDescription()->GetTypeName().c_str()),
                  "AnimationMixer<Handle<" + name + ">>");
    }
}

// Only the resource types of that step get a handle mixer: the handle of a language resource's proxy has a
// computed value but cannot be mixed, and neither can a handle no step names.
TEST(TypeRegistrationOrder, OtherHandlesHaveNoMixer) {
    RunStartup();
    for (MetaClassDescription* handle : {GetMetaClassDescription<Handle<LanguageRes>>(),
                                         GetMetaClassDescription<Handle<SoundReverbPreset>>()}) {
        EXPECT_NE(handle->GetOperation(eMetaOp_CreateComputedValue), nullptr)
            << handle->GetTypeName().c_str();
        EXPECT_EQ(handle->GetOperation(eMetaOp_CreateAnimMixer), nullptr) << handle->GetTypeName().c_str();
    }
}

// The two steps listed twice answer the description the first built.
TEST(TypeRegistrationOrder, RepeatedStepsAnswerTheFirstDescription) {
    RunStartup();
    const auto record = GetTypeRegistrationRecord();
    const std::string symbolMap = "Map<Symbol,Symbol,less<Symbol>>";
    MetaClassDescription* first = nullptr;
    int seen = 0;
    for (MetaClassDescription* d : record)
        if (d && d->GetTypeName() == symbolMap.c_str()) {
            if (!first)
                first = d;
            EXPECT_EQ(d, first);
            ++seen;
        }
    EXPECT_EQ(seen, 2);
}

// A second run leaves every description single in the registry with its members and operations unchanged.
TEST(TypeRegistrationOrder, RunningAgainAddsNothing) {
    RunStartup();
    const cvtest::DescriptionSnapshot before = cvtest::TakeSnapshot(GetTypeRegistrationRecord());
    const cvtest::DescriptionSnapshot handlesBefore = cvtest::TakeSnapshot(GetMixerHandleRecord());
    RunStartup();
    RunStartup();
    EXPECT_EQ(cvtest::TakeSnapshot(GetTypeRegistrationRecord()), before);
    EXPECT_EQ(cvtest::TakeSnapshot(GetMixerHandleRecord()), handlesBefore);
    for (const auto record : {GetTypeRegistrationRecord(), GetMixerHandleRecord()})
        for (MetaClassDescription* d : record)
            if (d) {
                EXPECT_EQ(RegistryCount(d->GetTypeSymbol().GetCRC()), 1) << d->GetTypeName().c_str();
            }
}

// Before the descriptions, the start-up gives the basic value types their operations, one registration
// list per operation: a type missing from a list would be written, read, shown, compared, mixed or
// converted by the generic fallback (or not at all) in every file and script that holds it.
TEST(TypeRegistrationOrder, BasicValueTypesCarryTheirOperations) {
    struct Case {
        int32_t mId;
        std::vector<const char*> mTypes;
    };
    const Case cases[] = {
        {20,
         {"float", "double", "bool", "int", "unsigned int", "char", "short", "long", "unsigned char",
          "unsigned short", "unsigned long", "String", "unsigned __int64"}},
        {23,
         {"String", "DebugString", "bool", "int", "float", "unsigned long", "unsigned int", "long",
          "unsigned char", "unsigned short", "unsigned __int64"}},
        {10,
         {"String", "DebugString", "bool", "int", "unsigned int", "float", "unsigned long",
          "unsigned __int64"}},
        {14, {"int", "float", "bool"}},
        {15,
         {"bool", "char", "unsigned char", "short", "unsigned short", "int", "long", "unsigned long",
          "unsigned __int64", "float", "double", "String"}},
        {7,
         {"Vector3", "Quaternion", "Transform", "float", "int", "bool", "String", "Color", "AnimOrChore",
          "PhonemeKey", "Polar"}},
        {9,
         {"bool", "char", "unsigned char", "short", "unsigned short", "int", "long", "unsigned long", "float",
          "double", "String"}},
        {12, {"String", "bool", "int", "float", "unsigned long", "Vector3", "Quaternion", "Transform"}},
        {6, {"unsigned long", "int", "String"}},
        {41,
         {"char", "unsigned char", "short", "unsigned short", "int", "long", "unsigned long", "float",
          "double"}},
        {42,
         {"char", "unsigned char", "short", "unsigned short", "int", "long", "unsigned long", "float",
          "double"}},
        {48,
         {"Vector3", "Quaternion", "Transform", "float", "int", "bool", "String", "Color", "AnimOrChore",
          "PhonemeKey", "Polar"}},
    };
    RunStartup();
    for (const Case& c : cases)
        for (const char* name : c.mTypes) {
            MetaClassDescription* d = MetaClassDescription::FindByName(name);
            ASSERT_NE(d, nullptr) << name;
            EXPECT_NE(d->GetOperation(c.mId), nullptr) << "operation " << c.mId << " of " << name;
        }
    // Operation 14 is the three numbers' alone, and it answers 1 whatever it is given.
    for (const char* name : {"int", "float", "bool"}) {
        MetaClassDescription* d = MetaClassDescription::FindByName(name);
        EXPECT_EQ(RunMetaOperation(nullptr, d, nullptr, 14, nullptr), 1) << name;
    }
    for (const char* name : {"unsigned long", "double", "String", "Vector3"})
        EXPECT_EQ(MetaClassDescription::FindByName(name)->GetOperation(14), nullptr) << name;
}
