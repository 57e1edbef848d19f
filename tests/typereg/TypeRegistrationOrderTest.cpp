// The start-up table: its steps run in the fixed order with the names stored data uses, and running it
// again, or after a type was reached through a member first, leaves one description per type with the
// members and operations it had.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/typereg/DescriptionSnapshot.h"
#include "typereg/TypeRegistration.h"

namespace {

// The eager order, with each type's name as the registry spells it (maps and sets carry their
// comparator). Names of types not built yet stand at their places as the table lists them.
const char* const kExpectedOrder[] = {
    "ActingOverridablePropOwner",
    "CameraFacingTypes",
    "Chore::EnumExtentsMode",
    "Color",
    "CompressedPhonemeKeys",
    "CompressedQuaternionKeys2",
    "CompressedSkeletonPoseKeys",
    "CompressedTransformKeys",
    "CompressedVector3Keys2",
    "CompressedVertexNormalKeys",
    "CompressedVertexPositionKeys",
    "DCArray<bool>",
    "DCArray<Color>",
    "DCArray<DCArray<String>>",
    "DCArray<float>",
    "DCArray<Handle<AnimOrChore>>",
    "DCArray<Handle<AudioData>>",
    "DCArray<Handle<SoundData>>",
    "DCArray<Handle<Chore>>",
    "DCArray<Handle<D3DMesh>>",
    "DCArray<Handle<PropertySet>>",
    "DCArray<Handle<Rules>>",
    "DCArray<Handle<Scene>>",
    "DCArray<Handle<C3Texture>>",
    "DCArray<HandleLock<Scene>>",
    "DCArray<Map<String,String,less<String>>>",
    "DCArray<int>",
    "DCArray<String>",
    "DCArray<C3ToonGradientRegion>",
    "DCArray<Vector3>",
    "List<bool>",
    "List<Color>",
    "List<DCArray<String>>",
    "List<float>",
    "List<Handle<AnimOrChore>>",
    "List<Handle<AudioData>>",
    "List<Handle<SoundData>>",
    "List<Handle<Chore>>",
    "List<Handle<D3DMesh>>",
    "List<Handle<PropertySet>>",
    "List<Handle<Rules>>",
    "List<Handle<Scene>>",
    "List<Handle<C3Texture>>",
    "List<HandleLock<Scene>>",
    "List<Map<String,String,less<String>>>",
    "List<int>",
    "List<String>",
    "List<C3ToonGradientRegion>",
    "List<Vector3>",
    "List<PropertySet>",
    "DialogItem::EnumPlaybackMode",
    "DlgChoice",
    "DlgChoicesChildPre",
    "DlgChoicesChildPost",
    "DlgConditionalCase",
    "DlgConditionInput",
    "DlgConditionRule",
    "DlgConditionTime",
    "DlgFolderChild",
    "DlgNodeChoices",
    "DlgNodeConditional",
    "DlgNodeChore",
    "DlgNodeExchange",
    "DlgNodeExit",
    "DlgNodeIdle",
    "DlgNodeJump",
    "DlgNodeLogic",
    "DlgNodeNotes",
    "DlgObjectProps",
    "DlgNodeScript",
    "DlgNodeSequence",
    "DlgNodeSequence::Element",
    "DlgNodeParallel",
    "DlgNodeParallel::PElement",
    "DlgNodeStart",
    "DlgNodeText",
    "DlgNodeWait",
    "DlgNodeMarker",
    "DlgNodeCancelChoices",
    "DlgObjID",
    "LanguageRes",
    "LanguageResProxy",
    "LanguageLookupMap",
    "Map<DlgObjID,int,DlgObjIDLess>",
    "DlgNodeInstanceSequence::ElemInstanceData",
    "DCArray<DlgNodeInstanceSequence::ElemInstanceData>",
    "DlgNodeInstanceParallel::ElemInstanceData",
    "DCArray<DlgNodeInstanceParallel::ElemInstanceData>",
    "EnumPlatformType",
    "FilterArea",
    "Handle<D3DMesh>",
    "Handle<PhonemeTable>",
    "IdleSlotDefaults",
    "InverseKinematics",
    "InverseKinematicsAttach",
    "KeyframedValue<C3VertexBufferSample<C3NormalSampleData,C3HeapAllocator>>",
    "KeyframedValue<Handle<Chore>>",
    "LightType",
    "Map<int,LanguageResource,less<int>>",
    "Map<int,PropertySet,less<int>>",
    "Map<String,bool,less<String>>",
    "Map<String,float,less<String>>",
    "Map<String,int,less<String>>",
    "Map<String,PhonemeTable::PhonemeEntry>",
    "Map<String,String,less<String>>",
    "Map<String,StyleGuideRef,less<String>>",
    "Map<Symbol,bool,less<Symbol>>",
    "Map<Symbol,PhonemeTable::PhonemeEntry>",
    "Map<Symbol,Symbol,less<Symbol>>",
    "Map<String,DCArray<String>,less<String>>",
    "Map<String,Vector3,less<String>>",
    "Map<String,PropertySet,less<String>>",
    "MovieCaptureInfo",
    "NavCam::EnumMode",
    "PhonemeKey",
    "PhonemeTable",
    "Map<Symbol,PhonemeTable::PhonemeEntry>",
    "Polar",
    "Procedural_LookAt",
    "Procedural_LookAt::Constraint",
    "DCArray<Procedural_LookAt::Constraint>",
    "Procedural_LookAt_Value",
    "ProceduralEyes",
    "Rect",
    "Map<Symbol,Symbol,less<Symbol>>",
    "Set<String,less<String>>",
    "Set<Symbol,less<Symbol>>",
    "SingleQuaternionValue",
    "SingleVector3Value",
    "SkeletonPoseValue",
    "SoundReverbPreset",
    "StringFilter",
    "Symbol",
    "Scene::AgentInfo",
    "TRange<float>",
    "UID::Generator",
    "UID::Owner",
    "Vector2",
    "Vector3",
    "C3RenderStateBlock",
    "C3SamplerStateBlock",
    "C3ToonGradientRegion",
    "TextAlignmentType",
    "ZTestFunction",
    "C3EffectBinaryDataHlsl_D3D",
};

// What the last run recorded, step by step: the registry's name of the description each step answered,
// or the table's name of a step that builds nothing yet.
std::vector<std::string> RecordedNames() {
    std::vector<std::string> names;
    const auto steps = GetTypeRegistrationSteps();
    const auto record = GetTypeRegistrationRecord();
    for (size_t i = 0; i < steps.size() && i < record.size(); ++i)
        names.push_back(record[i] ? std::string(record[i]->GetTypeName().c_str()) : steps[i].mpName);
    return names;
}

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

} // namespace

TEST(TypeRegistrationOrder, StepsRunInTheFixedOrderWithStoredNames) {
    RunStartup();
    const std::vector<std::string> names = RecordedNames();
    ASSERT_EQ(names.size(), std::size(kExpectedOrder));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], kExpectedOrder[i]) << "step " << i + 1;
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
    RunStartup();
    RunStartup();
    const cvtest::DescriptionSnapshot after = cvtest::TakeSnapshot(GetTypeRegistrationRecord());
    EXPECT_EQ(before, after);
    for (MetaClassDescription* d : GetTypeRegistrationRecord())
        if (d) {
            EXPECT_EQ(RegistryCount(d->GetTypeSymbol().GetCRC()), 1) << d->GetTypeName().c_str();
        }
}
