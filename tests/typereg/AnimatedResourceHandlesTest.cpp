// Animated values of resource handles whose types live above the animation library: each library that
// owns such a resource registers its family when it is installed, so an animation file naming one loads.
#include <gtest/gtest.h>

#include <vector>

#include "anim/Animation.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValueImpl.h"
#include "audio/InstallAudioSeams.h"
#include "audio/SoundData.h"
#include "chore/ChoreMeta.h"
#include "lang/LangMetaTypes.h"
#include "object/MetaClassDescription.h"
#include "object/MetaHandle.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace {

class AnimatedResourceHandles : public ::testing::Test {
protected:
    AnimatedResourceHandles() {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
        RegisterLangMetaClassDescriptions();
        RegisterChoreDescriptions();
        InstallAudioSeams();
    }
};

// Fonts and sounds have keyframed and constant values; chores keyframed values only.
TEST_F(AnimatedResourceHandles, EachFamilyIsFoundByItsStoredName) {
    struct Case {
        const char* name;
        bool built;
    };
    const Case cases[] = {
        {"KeyframedValue<Handle<Font>>", true},
        {"SingleValue<Handle<Font>>", true},
        {"KeyframedValue<Handle<SoundData>>", true},
        {"SingleValue<Handle<SoundData>>", true},
        {"AnimatedValueInterface<Handle<SoundData>>", true},
        {"KeyframedValue<Handle<Chore>>", true},
        {"SingleValue<Handle<Chore>>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(c.name).GetCRC()) != nullptr, c.built) << c.name;
}

// An animation keying which sound plays reads back with its keys' sound names.
TEST_F(AnimatedResourceHandles, SoundKeysReadBackFromAnAnimation) {
    cvtest::CacheWorld world;
    Animation written;
    written.mName = Symbol("bells");
    auto* const bell = new KeyframedValue<Handle<SoundData>>;
    bell->mName = Symbol("Bell Sound");
    bell->AddSample(0.0f, Handle<SoundData>(String("bell_low.wav")), eTangentKnot);
    bell->AddSample(1.0f, Handle<SoundData>(String("bell_high.wav")), eTangentKnot);
    written.AddValue(bell);
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(written);
    Animation read;
    ASSERT_TRUE(animtest::ReadAnimation(bytes, read));
    ASSERT_EQ(read.GetValueCount(), 1);
    auto* const keys = dynamic_cast<KeyframedValue<Handle<SoundData>>*>(read.GetValue(0));
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->mSamples.GetSize(), 2);
    EXPECT_EQ(keys->mSamples[0].mValue.GetObjectName(), String("bell_low.wav"));
    EXPECT_EQ(keys->mSamples[1].mValue.GetObjectName(), String("bell_high.wav"));
}

} // namespace
