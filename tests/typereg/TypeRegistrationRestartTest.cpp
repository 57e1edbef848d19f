// Start, shutdown and restart in one process: the shutdown clears every description, and the next start
// builds the same ones again (members, operations, layout checksums), one per type, even when member
// getters reached some of them before the table ran.
#include <gtest/gtest.h>

#include "object/MetaClassDescription.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/typereg/DescriptionSnapshot.h"
#include "typereg/TypeRegistration.h"

namespace {

void StartTypes() {
    RegisterMetaClassDescriptions();
    RegisterTypeRegDescriptions();
}

// Resolves the type of every member of every registered description, as loading a record does.
void ResolveEveryMemberType() {
    std::vector<MetaClassDescription*> registered;
    for (MetaClassDescription* d = MetaClassDescription::GetRegistryHead(); d; d = d->mpNext)
        registered.push_back(d);
    for (MetaClassDescription* d : registered)
        for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember)
            m->GetMemberType();
}

int RegistryCount(const MetaClassDescription* wanted) {
    int count = 0;
    for (MetaClassDescription* d = MetaClassDescription::GetRegistryHead(); d; d = d->mpNext)
        count += d->MatchesSymbol(wanted->GetTypeSymbol().GetCRC());
    return count;
}

} // namespace

TEST(TypeRegistrationRestart, RestartBuildsIdenticalDescriptions) {
    StartTypes();
    const cvtest::DescriptionSnapshot first = cvtest::TakeSnapshot(GetTypeRegistrationRecord());
    const cvtest::DescriptionSnapshot firstHandles = cvtest::TakeSnapshot(GetMixerHandleRecord());

    MetaClassDescription::ShutdownAll();
    EXPECT_EQ(MetaClassDescription::GetRegistryHead(), nullptr);
    for (const auto record : {GetTypeRegistrationRecord(), GetMixerHandleRecord()})
        for (MetaClassDescription* d : record)
            if (d) {
                EXPECT_FALSE(d->IsInitialized());
            }

    // The object layer's list, then its members' types, then the table: types reached both ways.
    RegisterMetaClassDescriptions();
    ResolveEveryMemberType();
    RegisterTypeRegDescriptions();
    const cvtest::DescriptionSnapshot second = cvtest::TakeSnapshot(GetTypeRegistrationRecord());

    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], second[i]) << "step " << i + 1 << " " << first[i].mName;
    EXPECT_EQ(cvtest::TakeSnapshot(GetMixerHandleRecord()), firstHandles);
    for (const auto record : {GetTypeRegistrationRecord(), GetMixerHandleRecord()})
        for (MetaClassDescription* d : record)
            if (d) {
                EXPECT_EQ(RegistryCount(d), 1) << d->GetTypeName().c_str();
            }
}

// The lists the table runs put their operations back after a restart: the mixer and computed value of a
// vector value, the computed value of a phoneme key, operation 14 of an int, the mixer of a font handle.
TEST(TypeRegistrationRestart, RestartRestoresTheAnimationOperations) {
    StartTypes();
    MetaClassDescription::ShutdownAll();
    StartTypes();
    MetaClassDescription* vector = MetaClassDescription::FindByName("Vector3");
    ASSERT_NE(vector, nullptr);
    EXPECT_NE(vector->GetOperation(eMetaOp_CreateAnimMixer), nullptr);
    EXPECT_NE(vector->GetOperation(eMetaOp_CreateComputedValue), nullptr);
    MetaClassDescription* key = MetaClassDescription::FindByName("PhonemeKey");
    ASSERT_NE(key, nullptr);
    EXPECT_NE(key->GetOperation(eMetaOp_CreateComputedValue), nullptr);
    EXPECT_NE(MetaClassDescription::FindByName("int")->GetOperation(14), nullptr);
    MetaClassDescription* font = MetaClassDescription::FindByName("Handle<Font>");
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->GetOperation(eMetaOp_CreateAnimMixer), nullptr);
}
