// Sound data: loading through a handle (good, damaged and missing files), the length asked once, the
// back end by extension and by flags, its release, the list of used sound data, and copies.
#include "audio/SoundData.h"
#include "audio/SoundDataImpl.h"
#include "object/Handle.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "tests/audio/SoundTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

#include <gtest/gtest.h>

using cvtest::ConsoleErrorCount;
using cvtest::MakeWave;
using cvtest::SoundWorld;

// A two-second file loads through its handle; its length is asked of the back end once and kept, so it
// stays known after the back end went.
TEST(SoundDataLoad, LengthAskedOnceAndKept) {
    SoundWorld world;
    world.WriteBytes("step.wav", MakeWave(44100, 2, 22050, 0));
    const Handle<SoundData> handle(String("step.wav"));
    SoundData* const data = handle.GetObject();
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->GetLength(), 2.0f);
    data->ReleaseImpl();
    ASSERT_EQ(data->GetImpl(), nullptr);
    EXPECT_FLOAT_EQ(data->GetLength(), 2.0f);
    EXPECT_EQ(data->GetImpl(), nullptr); // not made again to answer
    // The description answers the same through operation 11.
    float length = 0.0f;
    EXPECT_EQ(
        RunMetaOperation(data, GetMetaClassDescription<SoundData>(), nullptr, eMetaOp_GetLength, &length),
        eMetaOp_Succeed);
    EXPECT_FLOAT_EQ(length, 2.0f);
}

// A damaged or compressed file gives a null handle object and one console error; a missing one gives a
// null object without an error; an extension without a back end is refused.
TEST(SoundDataLoad, DamagedFilesGiveNoObject) {
    SoundWorld world;
    std::vector<uint8_t> truncated = MakeWave(1000, 1, 22050, 5);
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> compressed = MakeWave(1000, 1, 22050, 5);
    compressed[20] = 2; // format tag 2
    world.WriteBytes("cut.wav", truncated);
    world.WriteBytes("packed.wav", compressed);
    world.WriteBytes("short.wav", {'R', 'I', 'F', 'F'});
    world.WriteBytes("tune.mp3", MakeWave(1000, 1, 22050, 5));
    for (const char* name : {"cut.wav", "packed.wav", "short.wav", "tune.mp3"}) {
        ConsoleErrorCount errors;
        const Handle<SoundData> handle{String(name)};
        EXPECT_EQ(handle.GetObject(), nullptr) << name;
        EXPECT_EQ(errors.Errors(), 1) << name;
    }
    ConsoleErrorCount errors;
    const Handle<SoundData> missing(String("nothing.wav"));
    EXPECT_EQ(missing.GetObject(), nullptr);
    EXPECT_EQ(errors.Errors(), 0);
}

// The sound extensions find the description; upper case does not (the fallback compares exactly).
TEST(SoundDataLoad, ExtensionsResolveToTheDescription) {
    MetaClassDescription* const description = GetMetaClassDescription<SoundData>();
    EXPECT_EQ(MetaClassDescription::FindByExtension("wav"), description);
    EXPECT_EQ(MetaClassDescription::FindByExtension("aud"), description);
    EXPECT_EQ(MetaClassDescription::FindByExtension("WAV"), nullptr);
}

// A sample (decoded once and kept) only with 0x1 set and 0x2 clear; EnsureImpl replaces a back end of
// the other kind. ReleaseImpl keeps the back end with 0x4, and leaves the used list either way.
TEST(SoundDataImplTest, FlagsChooseAndKeepTheBackEnd) {
    SoundWorld world;
    world.WriteBytes("hit.wav", MakeWave(100, 1, 8000, 1));
    SoundData data;
    data.SetName(String("hit.wav"));
    const int32_t usedBefore = SoundData::GetUsedCount();
    struct Case {
        uint32_t flags;
        bool sample;
    };
    const Case cases[] = {{0, false}, {0x1, true}, {0x2, false}, {0x3, false}};
    for (const Case& c : cases) {
        data.ClearFlags(0x7);
        data.SetFlags(c.flags);
        ASSERT_TRUE(data.EnsureImpl()) << c.flags;
        EXPECT_EQ(data.GetImpl()->IsSample(), c.sample) << c.flags;
    }
    EXPECT_EQ(SoundData::GetUsedCount(), usedBefore + 1);
    data.SetFlags(SoundData::eSoundData_KeepImpl);
    data.ReleaseImpl();
    EXPECT_NE(data.GetImpl(), nullptr);
    EXPECT_EQ(SoundData::GetUsedCount(), usedBefore);
    data.ClearFlags(SoundData::eSoundData_KeepImpl);
    ASSERT_TRUE(data.EnsureImpl());
    data.ReleaseImpl();
    EXPECT_EQ(data.GetImpl(), nullptr);
    EXPECT_EQ(SoundData::GetUsedCount(), usedBefore);
}

// A copy made through the description copies the name and values and shares the back end; both may go
// in either order.
TEST(SoundDataImplTest, CopySharesTheBackEnd) {
    SoundWorld world;
    world.WriteBytes("bell.wav", MakeWave(8000, 1, 8000, 1));
    MetaClassDescription* const description = GetMetaClassDescription<SoundData>();
    SoundData* const original = static_cast<SoundData*>(description->New());
    ASSERT_NE(original, nullptr);
    original->SetName(String("bell.wav"));
    original->SetFlags(SoundData::eSoundData_LoadWhole);
    ASSERT_FLOAT_EQ(original->GetLength(), 1.0f);
    SoundData* const copy = static_cast<SoundData*>(description->New());
    ASSERT_NE(copy, nullptr);
    description->Destroy(copy);
    description->CopyConstruct(copy, original);
    EXPECT_EQ(copy->GetName(), String("bell.wav"));
    EXPECT_EQ(copy->GetFlags(), uint32_t(SoundData::eSoundData_LoadWhole));
    EXPECT_EQ(copy->GetImpl(), original->GetImpl());
    description->Delete(original);
    ASSERT_NE(copy->GetImpl(), nullptr);
    EXPECT_FLOAT_EQ(copy->GetImpl()->GetLength(), 1.0f);
    description->Delete(copy);
}
