// Animated values of resource handles whose types live above the animation library: each library that
// owns such a resource registers its family when it is installed, so an animation file naming one loads.
#include <gtest/gtest.h>

#include <vector>

#include "anim/Animation.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValueImpl.h"
#include "audio/InstallAudioSeams.h"
#include "audio/SoundData.h"
#include "chore/Chore.h"
#include "chore/ChoreMeta.h"
#include "dialog/Dlg.h"
#include "lang/Font.h"
#include "lang/LangMetaTypes.h"
#include "object/MetaClassDescription.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "typereg/TypeRegistration.h"

namespace {

class AnimatedResourceHandles : public animtest::MixerTest {
protected:
    AnimatedResourceHandles() {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
        RegisterLangMetaClassDescriptions();
        RegisterChoreDescriptions();
        InstallAudioSeams();
    }
};

// The bytes of an animation keying which sound plays: "bell_low.wav" from 0, "bell_high.wav" from 1.
std::vector<uint8_t> WrittenBells(TangentMode mode) {
    Animation written;
    written.mName = Symbol("bells");
    auto* const bell = new KeyframedValue<Handle<SoundData>>;
    bell->mName = Symbol("Bell Sound");
    bell->AddSample(0.0f, Handle<SoundData>(String("bell_low.wav")), mode);
    bell->AddSample(1.0f, Handle<SoundData>(String("bell_high.wav")), mode);
    written.AddValue(bell);
    return cvtest::WriteDescribedChecked(written);
}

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
    Animation read;
    ASSERT_TRUE(animtest::ReadAnimation(WrittenBells(eTangentKnot), read));
    ASSERT_EQ(read.GetValueCount(), 1);
    auto* const keys = dynamic_cast<KeyframedValue<Handle<SoundData>>*>(read.GetValue(0));
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->mSamples.GetSize(), 2);
    EXPECT_EQ(keys->mSamples[0].mValue.GetObjectName(), String("bell_low.wav"));
    EXPECT_EQ(keys->mSamples[1].mValue.GetObjectName(), String("bell_high.wav"));
}

// After the start-up, every handle type whose animated values load makes its mixer through operation 7,
// mixing values of that very type (a key's mixer refuses values of another type); a sound track read
// from a file mixes through it, the key at the controller's time coming out.
TEST_F(AnimatedResourceHandles, LoadedHandleTracksMixThroughTheirHandlesMixer) {
    cvtest::CacheWorld world;
    RegisterTypeRegDescriptions();
    for (MetaClassDescription* type :
         {GetMetaClassDescription<Handle<Font>>(), GetMetaClassDescription<Handle<SoundData>>(),
          GetMetaClassDescription<Handle<Chore>>(), GetMetaClassDescription<Handle<C3Texture>>(),
          GetMetaClassDescription<Handle<D3DMesh>>(), GetMetaClassDescription<Handle<PropertySet>>()}) {
        MetaCreateAnimMixer request;
        EXPECT_EQ(RunMetaOperation(nullptr, type, nullptr, eMetaOp_CreateAnimMixer, &request), 1);
        const std::unique_ptr<AnimationValueInterfaceBase> made(request.mpResult);
        ASSERT_NE(made, nullptr) << type->GetTypeName().c_str();
        ASSERT_NE(made->AsMixer(), nullptr);
        EXPECT_EQ(made->GetValueDescription(), type) << type->GetTypeName().c_str();
    }

    Animation read;
    ASSERT_TRUE(animtest::ReadAnimation(WrittenBells(eTangentStepped), read));
    ASSERT_EQ(read.GetValueCount(), 1);
    AnimationValueInterfaceBase* const keys = read.GetValue(0);
    MetaCreateAnimMixer request;
    RunMetaOperation(nullptr, keys->GetValueDescription(), nullptr, eMetaOp_CreateAnimMixer, &request);
    const std::unique_ptr<AnimationValueInterfaceBase> made(request.mpResult);
    ASSERT_NE(made, nullptr);
    AnimationMixerBase& mixer = *made->AsMixer();
    const Ptr<PlaybackController> controller = Playing(5);
    ASSERT_TRUE(mixer.AddEntry(controller.get(), keys, kFullWeight));
    for (const float time : {0.5f, 1.5f}) {
        controller->SetTime(time);
        ComputedValue<Handle<SoundData>> out;
        const float whole = 1.0f;
        mixer.ComputeValue(&out, nullptr, 0.0f, &whole);
        EXPECT_EQ(out.mValue.GetObjectName(), String(time < 1.0f ? "bell_low.wav" : "bell_high.wav"));
        EXPECT_EQ(out.mContribution, 1.0f);
    }
    mixer.RemoveController(controller.get());
}

// Dlg handles are animated from the start-up's last step: both value kinds load by their stored names, the
// handle mixes through its own mixer, and the text object's key default finds the handle's description.
TEST_F(AnimatedResourceHandles, DlgHandlesJoinTheStartup) {
    cvtest::CacheWorld world;
    RegisterTypeRegDescriptions();
    for (const char* name : {"KeyframedValue<Handle<Dlg>>", "SingleValue<Handle<Dlg>>"})
        EXPECT_NE(MetaClassDescription::FindBySymbol(Symbol(name).GetCRC()), nullptr) << name;
    MetaClassDescription* const handle = MetaClassDescription::FindBySymbol(Symbol("Handle<Dlg>").GetCRC());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(MetaTypeSeam<Handle<Dlg>>::Get(), handle);
    EXPECT_STREQ(MetaClassDescription::FindByExtension("dlog")->GetTypeName().c_str(), "Dlg");
    MetaCreateAnimMixer request;
    EXPECT_EQ(RunMetaOperation(nullptr, handle, nullptr, eMetaOp_CreateAnimMixer, &request), 1);
    const std::unique_ptr<AnimationValueInterfaceBase> made(request.mpResult);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetValueDescription(), handle);
}

} // namespace
