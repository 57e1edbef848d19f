// Which types the start-up registrations give a mixer (operation 7) and a computed value (48): the
// skeleton pose a mixer only, a type without operation 7 no mixer at all, the actor-to-agent mapper's
// handle both; and a registrar that meets a description not built yet builds it first.
#include <gtest/gtest.h>

#include <memory>

#include "anim/InstallAnimSeams.h"
#include "anim/SkeletonPose.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/mixers/HandleMixer.h"
#include "chore/ActorAgentMapper.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "object/MetaClassDescription.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaOperation.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "tests/anim/MixerTestSupport.h"
#include "typereg/TypeRegistration.h"

namespace {

void StartRegistrations() {
    RegisterMetaClassDescriptions();
    RegisterTypeRegDescriptions();
}

std::unique_ptr<AnimationValueInterfaceBase> MakeMixer(MetaClassDescription* type, int* answer = nullptr) {
    MetaCreateAnimMixer request;
    const int result = RunMetaOperation(nullptr, type, nullptr, eMetaOp_CreateAnimMixer, &request);
    if (answer)
        *answer = result;
    return std::unique_ptr<AnimationValueInterfaceBase>(request.mpResult);
}

} // namespace

// The skeleton pose has a mixer and no computed value; a type without operation 7 (a Symbol) gives no
// mixer and the default answers 0.
TEST(MixerRegistrations, SkeletonPoseMixesAndOthersDoNot) {
    StartRegistrations();
    MetaClassDescription* const pose = GetMetaClassDescription<SkeletonPose>();
    EXPECT_NE(pose->GetOperation(eMetaOp_CreateAnimMixer), nullptr);
    EXPECT_EQ(pose->GetOperation(eMetaOp_CreateComputedValue), nullptr);
    EXPECT_NE(dynamic_cast<AnimationMixer<SkeletonPose>*>(MakeMixer(pose).get()), nullptr);

    MetaClassDescription* const symbol = GetMetaClassDescription<Symbol>();
    EXPECT_EQ(symbol->GetOperation(eMetaOp_CreateAnimMixer), nullptr);
    int answer = -1;
    EXPECT_EQ(MakeMixer(symbol, &answer), nullptr);
    EXPECT_EQ(answer, 0);
}

// With every description cleared, the mixer registrar alone builds Transform's description before it
// links operation 7, which then makes a Transform mixer.
TEST(MixerRegistrations, RegistrarBuildsAnUninitialisedDescription) {
    StartRegistrations();
    MetaClassDescription* const transform = GetMetaClassDescription<Transform>();
    MetaClassDescription::ShutdownAll();
    ASSERT_FALSE(transform->IsInitialized());
    EXPECT_EQ(transform->GetOperation(eMetaOp_CreateAnimMixer), nullptr);
    RegisterAnimMixerOperations();
    EXPECT_TRUE(transform->IsInitialized());
    EXPECT_EQ(std::string(transform->GetTypeName().c_str()), "Transform");
    EXPECT_NE(dynamic_cast<AnimationMixer<Transform>*>(MakeMixer(transform).get()), nullptr);
    StartRegistrations();
}

// The actor-to-agent mapper's handle is described with its type, mixes (the higher group's handle wins
// whatever its share) and computes a fresh record.
class MixerRegistrationsMapper : public animtest::MixerTest {};

TEST_F(MixerRegistrationsMapper, ActorAgentMapperHandleMixesAndComputes) {
    StartRegistrations();
    InstallAnimSeams(); // the engine's start-up installs the handles' computed values
    MetaClassDescription* const type = GetMetaClassDescription<ActorAgentMapper>();
    EXPECT_TRUE(type->IsInitialized());
    EXPECT_EQ(std::string(type->GetTypeName().c_str()), "ActorAgentMapper");
    EXPECT_EQ(type->mpFirstMember, nullptr);
    MetaClassDescription* const handle = GetMetaClassDescription<Handle<ActorAgentMapper>>();
    EXPECT_EQ(std::string(handle->GetTypeName().c_str()), "Handle<ActorAgentMapper>");

    ObjCacheManager cache;
    {
        using MapperHandle = Handle<ActorAgentMapper>;
        const MapperHandle upper(cache.AddObject(String("upper.mapper"), nullptr, type));
        const MapperHandle lower(cache.AddObject(String("lower.mapper"), nullptr, type));
        // The values and controllers outlive the mixer, whose entries refer to them.
        animtest::FixedValue<MapperHandle> upperValue(upper);
        animtest::FixedValue<MapperHandle> lowerValue(lower);
        const Ptr<PlaybackController> top = Playing(10, 0.2f);
        const Ptr<PlaybackController> bottom = Playing(5, 1.0f);
        const std::unique_ptr<AnimationValueInterfaceBase> made = MakeMixer(handle);
        auto* const mixer = dynamic_cast<AnimationMixer<MapperHandle>*>(made.get());
        ASSERT_NE(mixer, nullptr);
        EXPECT_EQ(mixer->GetValueDescription(), handle);
        ASSERT_TRUE(mixer->AddEntry(top.get(), &upperValue, kFullWeight));
        ASSERT_TRUE(mixer->AddEntry(bottom.get(), &lowerValue, kFullWeight));
        ComputedValue<MapperHandle> out;
        const float incoming = 1.0f;
        mixer->ComputeValue(&out, nullptr, 0.0f, &incoming);
        EXPECT_EQ(out.mValue, upper);
        EXPECT_FLOAT_EQ(out.mContribution, 1.0f);
    }

    ComputedValueBase* made = nullptr;
    MetaCreateComputedValue request;
    request.mppResult = &made;
    EXPECT_EQ(RunMetaOperation(nullptr, handle, nullptr, eMetaOp_CreateComputedValue, &request), 1);
    const std::unique_ptr<ComputedValueBase> value(made);
    ASSERT_NE(value, nullptr);
    const auto* const record = static_cast<const ComputedValue<HandleBase>*>(value->GetComputedValue());
    EXPECT_TRUE(record->mValue.IsEmpty());
    EXPECT_EQ(record->mContribution, 0.0f);
    EXPECT_EQ(record->mPassThrough, 1.0f);
    cache.Shutdown();
}
