// Sounds following their controllers on the headless device: the channel group of each flag combination,
// the loop, one re-seek per request (also from the top-level controller), drift correction, pause, pan
// and pitch, the position, the audio log, and what a killed controller leaves behind.
#include "anim/Animation.h"
#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "anim/values/KeyframedValue.h"
#include "audio/Sound.h"
#include "audio/SoundDataImpl.h"
#include "audio/SoundSystem.h"
#include "audio/SoundResourceSeams.h"
#include "object/MetaOperation.h"
#include "foundation/Symbol.h"
#include "object/HandleObjectInfo.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/SoundTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Four seconds of mono at the mix rate, every sample 8192 (a quarter of full scale).
constexpr uint32_t kToneFrames = 4 * cvtest::kTestRate;
constexpr int16_t kToneValue = 8192;

class SoundFollow : public cvtest::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        mWorld = std::make_unique<cvtest::SoundWorld>();
        mWorld->WriteBytes("tone.wav", cvtest::MakeWave(kToneFrames, 1, cvtest::kTestRate, kToneValue));
        mData = Handle<SoundData>(String("tone.wav"));
        ASSERT_NE(mData.GetObject(), nullptr);
    }
    void TearDown() override {
        mData.Clear();
        mWorld.reset();
        Sound::SetLogging(false);
        AudioTest::TearDown();
    }

    // A controller of the tone's length with the flags, carrying a sound of the tone; played unless told.
    Sound* Start(Ptr<PlaybackController>& controller, uint32_t flags, bool play = true) {
        controller = new PlaybackController();
        controller->SetLength(mData.GetObject()->GetLength());
        controller->SetFlags(flags);
        Sound* const sound = Sound::Start(mData, controller.get(), Symbol());
        if (play)
            controller->Play();
        return sound;
    }
    static AudioChannelInfo Info(const Sound* sound) {
        AudioChannelInfo info;
        EXPECT_TRUE(AudioMixer::GetChannelInfo(sound->GetChannel(), info));
        return info;
    }

    std::unique_ptr<cvtest::SoundWorld> mWorld;
    Handle<SoundData> mData;
};

// Voice wins over music and music over ambient; sfx without any of them. Music and ambient take no
// scene reverb. A changed flag moves the channel at the next update.
TEST_F(SoundFollow, GroupPerFlagCombination) {
    struct Case {
        uint32_t flags;
        AudioGroup group;
        bool noReverb;
    };
    const Case cases[] = {
        {0, eAudioGroup_Sfx, false},
        {0x2000, eAudioGroup_Voice, false},
        {0x10000, eAudioGroup_Music, true},
        {0x80000, eAudioGroup_Ambient, true},
        {0x2000 | 0x10000, eAudioGroup_Voice, false},
        {0x2000 | 0x80000, eAudioGroup_Voice, false},
        {0x10000 | 0x80000, eAudioGroup_Music, true},
        {0x2000 | 0x10000 | 0x80000, eAudioGroup_Voice, false},
    };
    for (const Case& c : cases) {
        Ptr<PlaybackController> controller;
        Sound* const sound = Start(controller, c.flags);
        Sound::UpdateAll();
        ASSERT_NE(sound->GetChannel(), 0u) << c.flags;
        EXPECT_EQ(Info(sound).mGroup, c.group) << c.flags;
        EXPECT_EQ(Info(sound).mbNoSceneReverb, c.noReverb) << c.flags;
        controller->ClearFlags(0x2000 | 0x10000 | 0x80000);
        Sound::UpdateAll();
        EXPECT_EQ(Info(sound).mGroup, eAudioGroup_Sfx) << c.flags;
        EXPECT_FALSE(Info(sound).mbNoSceneReverb) << c.flags;
        controller->Kill();
    }
}

TEST_F(SoundFollow, LoopFollowsTheController) {
    Ptr<PlaybackController> controller;
    Sound* const sound = Start(controller, PlaybackController::eCtrl_Looping);
    Sound::UpdateAll();
    EXPECT_TRUE(Info(sound).mbLoop);
    controller->ClearFlags(PlaybackController::eCtrl_Looping);
    Sound::UpdateAll();
    EXPECT_FALSE(Info(sound).mbLoop);
}

// No channel before the controller runs; paused while it or its top-level controller is held.
TEST_F(SoundFollow, ChannelOpensWhenActiveAndPausesWhileHeld) {
    Ptr<PlaybackController> controller;
    Sound* const sound = Start(controller, 0, false);
    Sound::UpdateAll();
    EXPECT_EQ(sound->GetChannel(), 0u);
    EXPECT_EQ(sound->GetPosition(), 0.0f);
    controller->Play();
    Sound::UpdateAll();
    ASSERT_NE(sound->GetChannel(), 0u);
    EXPECT_FALSE(Info(sound).mbPaused);
    controller->Pause();
    Sound::UpdateAll();
    EXPECT_TRUE(Info(sound).mbPaused);
    controller->Play();
    Sound::UpdateAll();
    EXPECT_FALSE(Info(sound).mbPaused);

    Ptr<PlaybackController> top(new PlaybackController());
    top->SetLength(10.0f);
    top->Play();
    ASSERT_TRUE(controller->SetParent(top.get()));
    top->Pause();
    Sound::UpdateAll();
    EXPECT_TRUE(Info(sound).mbPaused);
    top->Play();
    Sound::UpdateAll();
    EXPECT_FALSE(Info(sound).mbPaused);
    controller->DetachFromParent(top.get());
}

// 0x100000 moves the channel to the controller's time once and is cleared; set on the top-level
// controller only (as a resume does), it moves a child's sound too. Never with 0x8000.
TEST_F(SoundFollow, OneSeekPerRequest) {
    Ptr<PlaybackController> controller;
    Sound* const sound = Start(controller, PlaybackController::eCtrl_Voice); // voice: no drift correction
    Sound::UpdateAll();
    controller->SetTime(2.0f);
    controller->SetFlags(PlaybackController::eCtrl_SoundResync);
    Sound::UpdateAll();
    EXPECT_EQ(Info(sound).mPositionMs, 2000u);
    EXPECT_FALSE(controller->HasFlags(PlaybackController::eCtrl_SoundResync));
    sound->SetPosition(1.0f);
    Sound::UpdateAll();
    EXPECT_EQ(Info(sound).mPositionMs, 1000u);

    Ptr<PlaybackController> top(new PlaybackController());
    top->SetLength(10.0f);
    top->Play();
    ASSERT_TRUE(controller->SetParent(top.get()));
    controller->SetTime(1.5f);
    top->SetFlags(PlaybackController::eCtrl_SoundResync);
    Sound::UpdateAll();
    EXPECT_EQ(Info(sound).mPositionMs, 1500u);
    EXPECT_FALSE(top->HasFlags(PlaybackController::eCtrl_SoundResync));
    controller->DetachFromParent(top.get());

    Ptr<PlaybackController> free;
    Sound* const freeSound = Start(free, PlaybackController::eCtrl_RealTime);
    Sound::UpdateAll();
    freeSound->SetPosition(1.0f);
    free->SetFlags(PlaybackController::eCtrl_SoundResync);
    Sound::UpdateAll();
    EXPECT_EQ(Info(freeSound).mPositionMs, 1000u);
    EXPECT_FALSE(free->HasFlags(PlaybackController::eCtrl_SoundResync));
}

// Beyond half a second from the controller's time (3.0) the channel is moved back; at exactly half a
// second it is left; voice (0x2000) and free-running (0x8000) sounds are never corrected.
TEST_F(SoundFollow, DriftCorrection) {
    struct Case {
        uint32_t flags;
        float channel;
        uint32_t expectedMs;
    };
    const Case cases[] = {
        {0, 2.4f, 3000}, {0, 2.5f, 2500}, {0, 3.6f, 3000}, {0x2000, 2.4f, 2400}, {0x8000, 2.4f, 2400},
    };
    for (const Case& c : cases) {
        Ptr<PlaybackController> controller;
        Sound* const sound = Start(controller, c.flags);
        Sound::UpdateAll();
        controller->SetTime(3.0f);
        sound->SetPosition(c.channel);
        Sound::UpdateAll();
        EXPECT_EQ(Info(sound).mPositionMs, c.expectedMs) << c.flags << " at " << c.channel;
        controller->Kill();
    }
}

// A looping sound's time is measured around the loop: a controller that has just wrapped (0.1 s into the
// 4 s tone) and a channel about to wrap (3.95 s) are 0.15 s apart, so the channel is left; one truly half
// the loop away is moved back.
TEST_F(SoundFollow, DriftOfALoopIsMeasuredAroundTheLoop) {
    struct Case {
        float channel;
        uint32_t expectedMs;
    };
    const Case cases[] = {{3.95f, 3950}, {2.0f, 100}};
    for (const Case& c : cases) {
        Ptr<PlaybackController> controller;
        Sound* const sound = Start(controller, PlaybackController::eCtrl_Looping);
        Sound::UpdateAll();
        controller->SetTime(0.1f);
        sound->SetPosition(c.channel);
        Sound::UpdateAll();
        EXPECT_EQ(Info(sound).mPositionMs, c.expectedMs) << c.channel;
        controller->Kill();
    }
}

// The position is the channel's in seconds, held to the sound's length when set; nothing without one.
TEST_F(SoundFollow, PositionIsHeldToTheSound) {
    Ptr<PlaybackController> controller;
    Sound* const sound = Start(controller, PlaybackController::eCtrl_Voice, false);
    sound->SetPosition(1.0f); // no channel yet: nothing
    EXPECT_EQ(sound->GetPosition(), 0.0f);
    controller->Play();
    Sound::UpdateAll();
    struct Case {
        float seconds;
        uint32_t ms;
    };
    const Case cases[] = {{1.25f, 1250}, {10.0f, 4000}, {-1.0f, 0}, {std::nanf(""), 0}};
    for (const Case& c : cases) {
        sound->SetPosition(c.seconds);
        EXPECT_EQ(Info(sound).mPositionMs, c.ms) << c.seconds;
    }
    sound->SetPosition(1.25f);
    EXPECT_FLOAT_EQ(sound->GetPosition(), 1.25f);
}

// A pan of -1 leaves only the left side; the pitch factor reaches the channel.
TEST_F(SoundFollow, PanAndPitch) {
    Ptr<PlaybackController> controller;
    Sound* const sound = Start(controller, 0);
    sound->SetPan(-1.0f);
    sound->SetPitchFactor(1.5f);
    Sound::UpdateAll();
    EXPECT_FLOAT_EQ(Info(sound).mPitch, 1.5f);
    sound->SetPitchFactor(1.0f);
    Sound::UpdateAll();
    const std::vector<float> out = cvtest::Render(64);
    for (size_t frame = 0; frame < 64; ++frame) {
        EXPECT_NEAR(out[2 * frame], 0.25f, cvtest::kMixTolerance) << frame;
        EXPECT_EQ(out[2 * frame + 1], 0.0f) << frame;
    }
}

// Killing the controller stops the channel and lets go of the sound data at once (its lock count back
// where it was); the sound goes with the controller.
TEST_F(SoundFollow, KilledControllerStopsAndFreesTheSound) {
    HandleObjectInfo* const record = mData.GetHandleObjectInfo();
    const int32_t locksBefore = record->mLockCount;
    const int32_t soundsBefore = Sound::GetCount();
    Ptr<PlaybackController> controller;
    Sound* const sound = Start(controller, 0);
    EXPECT_EQ(record->mLockCount, locksBefore + 1);
    EXPECT_EQ(controller->GetObjDataCount(), 1);
    Sound::UpdateAll();
    const AudioChannelId channel = sound->GetChannel();
    ASSERT_NE(channel, 0u);
    controller->Kill();
    AudioChannelInfo info;
    EXPECT_FALSE(AudioMixer::GetChannelInfo(channel, info));
    EXPECT_EQ(record->mLockCount, locksBefore);
    EXPECT_EQ(sound->GetController(), nullptr);
    controller = nullptr;
    PlaybackController::FlushPending();
    EXPECT_EQ(Sound::GetCount(), soundsBefore);
}

// Sounds started under names of their own ("anon" and the sound's address) share one controller, each found
// under its own name and none under the empty name; both follow the controller and go with it.
TEST_F(SoundFollow, AnonymousSoundsShareAController) {
    const int32_t soundsBefore = Sound::GetCount();
    Ptr<PlaybackController> controller(new PlaybackController());
    controller->SetLength(4.0f);
    Sound* const first = Sound::StartAnonymous(mData, controller.get());
    Sound* const second = Sound::StartAnonymous(mData, controller.get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(controller->GetObjDataCount(), 2);
    EXPECT_EQ(controller->GetObjData<Sound>(Symbol(), false), nullptr);
    for (Sound* const sound : {first, second}) {
        char name[48];
        std::snprintf(name, sizeof name, "anon%p", static_cast<void*>(sound));
        EXPECT_EQ(controller->GetObjData<Sound>(Symbol(name), false), sound) << name;
    }
    controller->Play();
    Sound::UpdateAll();
    EXPECT_NE(first->GetChannel(), 0u);
    EXPECT_NE(second->GetChannel(), 0u);
    controller->Kill();
    controller = nullptr;
    PlaybackController::FlushPending();
    EXPECT_EQ(Sound::GetCount(), soundsBefore);
}

// A sample is one mixer sound that every channel of it plays. A sound that finds no free channel leaves
// the sample as it is: the channels playing it go on, and it stays the mixer's while any of them plays it.
TEST_F(SoundFollow, NoFreeChannelLeavesASharedSampleAlone) {
    mData.GetObject()->SetFlags(SoundData::eSoundData_LoadWhole);
    Ptr<PlaybackController> first;
    Ptr<PlaybackController> second;
    Ptr<PlaybackController> third;
    Sound* const a = Start(first, 0);
    Sound* const b = Start(second, 0);
    Sound::UpdateAll();
    ASSERT_NE(a->GetChannel(), 0u);
    ASSERT_NE(b->GetChannel(), 0u);
    AudioSound* const sample = mData.GetObject()->GetImpl()->OpenSound();
    ASSERT_EQ(AudioMixer::GetSoundLengthMs(sample), 4000u);
    AudioSound* const filler = cvtest::MakeConstantSound(1, 100);
    std::vector<AudioChannelId> taken;
    {
        const cvtest::ConsoleErrorCount errors;
        while (const AudioChannelId id = AudioMixer::OpenChannel(filler, eAudioGroup_Sfx, true))
            taken.push_back(id);
        Sound* const c = Start(third, 0);
        Sound::UpdateAll();
        EXPECT_EQ(c->GetChannel(), 0u);
    }
    for (const AudioChannelId id : taken)
        AudioMixer::CloseChannel(id);
    AudioMixer::ReleaseSound(filler);
    first->Kill();
    EXPECT_EQ(AudioMixer::GetSoundLengthMs(sample), 4000u);
    EXPECT_TRUE(AudioMixer::IsChannelPlaying(b->GetChannel()));
    second->Kill();
    third->Kill();
}

// A sound system that stopped and started again freed the sample its sound data kept: the next sound of
// it makes the sample again and plays.
TEST_F(SoundFollow, SampleIsMadeAgainAfterARestart) {
    mData.GetObject()->SetFlags(SoundData::eSoundData_LoadWhole);
    Ptr<PlaybackController> controller;
    Start(controller, 0);
    Sound::UpdateAll();
    controller->Kill();
    SoundSystem::Shutdown();
    {
        const cvtest::ScopedEnvironment device("CV_AUDIO", "null");
        ASSERT_TRUE(SoundSystem::Initialize());
    }
    Sound* const again = Start(controller, 0);
    Sound::UpdateAll();
    ASSERT_NE(again->GetChannel(), 0u);
    EXPECT_EQ(Info(again).mLengthMs, 4000u);
    controller->Kill();
}

// With the log on, a channel that opens and one that closes each write a line with group, gain and
// position.
TEST_F(SoundFollow, AudioLogLines) {
    Sound::SetLogging(true);
    const cvtest::ConsoleErrorCount mark;
    Ptr<PlaybackController> controller;
    Start(controller, 0x10000);
    controller->SetContribution(0.5f);
    Sound::UpdateAll();
    controller->Kill();
    const std::vector<std::string> expected = {
        "Audio log: tone.wav opened: group music gain 0.500 position 0.000 s",
        "Audio log: tone.wav stopped: group music gain 0.500 position 0.000 s"};
    EXPECT_EQ(mark.Texts(), expected);
}

// A chore resource stands in here as a counted object with a control animation; the chore library gives
// the real one the same access.
struct ControlledResource : PtrCountedOwning {
    Animation mControl;
    void Key(const char* name, float time, float value) {
        auto* const keyed = new KeyframedValue<float>;
        keyed->mName = Symbol(name);
        keyed->AddSample(time, value, eTangentKnot);
        mControl.AddValue(keyed);
    }
};
ControlledResource* AsControlled(ChoreResource* resource) {
    return reinterpret_cast<ControlledResource*>(resource);
}

class SoundAsChoreResource : public SoundFollow {
protected:
    void SetUp() override {
        SoundFollow::SetUp();
        mSeams = gSoundResourceSeams;
        gSoundResourceSeams.GetControlAnimation = [](ChoreResource* r) { return &AsControlled(r)->mControl; };
        gSoundResourceSeams.AsCounted = [](ChoreResource* r) -> PtrCountedOwning* { return AsControlled(r); };
    }
    void TearDown() override {
        gSoundResourceSeams = mSeams;
        SoundFollow::TearDown();
    }
    // Operation 3 of the sound data on a new controller of the tone's length, played.
    int PlayAsResource(Ptr<PlaybackController>& controller, ControlledResource* resource) {
        controller = new PlaybackController();
        controller->SetLength(4.0f);
        AnimationPlayRecord record;
        record.mpController = controller.get();
        record.mpChoreResource = reinterpret_cast<ChoreResource*>(resource);
        const int result = RunMetaOperation(mData.GetObject(), GetMetaClassDescription<SoundData>(), nullptr,
                                            eMetaOp_PlayOnController, &record);
        controller->Play();
        return result;
    }

    SoundResourceSeams mSeams;
};

// The resource's "pan" of -1 leaves only the left side and its "pitch" reaches the channel; the sound
// keeps the resource while it plays and lets go when its controller is killed.
TEST_F(SoundAsChoreResource, ControlValuesSteerPanAndPitch) {
    const Ptr<ControlledResource> resource(new ControlledResource);
    resource->Key("pan", 0.0f, -1.0f);
    resource->Key("pitch", 0.0f, 1.5f);
    Ptr<PlaybackController> controller;
    ASSERT_EQ(PlayAsResource(controller, resource.get()), eMetaOp_Succeed);
    EXPECT_EQ(controller->GetObjDataCount(), 1);
    EXPECT_EQ(resource->GetRefCount(), 2);
    Sound::UpdateAll();
    Sound* const sound = controller->GetObjData<Sound>(Symbol(), false);
    ASSERT_NE(sound, nullptr);
    EXPECT_FLOAT_EQ(Info(sound).mPitch, 1.5f);
    EXPECT_FLOAT_EQ(sound->GetPan(), -1.0f);
    const std::vector<float> out = cvtest::Render(64);
    for (size_t frame = 0; frame < 64; ++frame) {
        EXPECT_NEAR(out[2 * frame], 0.25f, cvtest::kMixTolerance) << frame;
        EXPECT_EQ(out[2 * frame + 1], 0.0f) << frame;
    }
    controller->Kill();
    EXPECT_EQ(resource->GetRefCount(), 1);
}

// The values follow the controller's time from frame to frame: a pan keyed from -1 at 0 s to 1 at 2 s
// stands at 0 after one second.
TEST_F(SoundAsChoreResource, ControlValuesAreSampledAtTheControllersTime) {
    const Ptr<ControlledResource> resource(new ControlledResource);
    resource->Key("pan", 0.0f, -1.0f);
    auto* const pan = static_cast<KeyframedValue<float>*>(resource->mControl.GetValue(0));
    pan->AddSample(2.0f, 1.0f, eTangentKnot);
    Ptr<PlaybackController> controller;
    ASSERT_EQ(PlayAsResource(controller, resource.get()), eMetaOp_Succeed);
    Sound* const sound = controller->GetObjData<Sound>(Symbol(), false);
    ASSERT_NE(sound, nullptr);
    Sound::UpdateAll();
    EXPECT_FLOAT_EQ(sound->GetPan(), -1.0f);
    controller->SetTime(1.0f);
    Sound::UpdateAll();
    EXPECT_NEAR(sound->GetPan(), 0.0f, 1e-5f);
    // Without a "pitch" value the factor stays as it was.
    EXPECT_FLOAT_EQ(sound->GetPitchFactor(), 1.0f);
    controller->Kill();
}

// A chore plays its resource on a controller of its own under the chore's controller, whose time the
// resource's "time" value maps (a sound whose block starts 1 s into the chore stands at 1 s when the chore
// stands at 2 s). The control values are keyed in the chore's time: a pan keyed from -1 at 0 s to 1 at 4 s
// stands at 0 when the chore is at 2 s, whatever the resource's own time.
TEST_F(SoundAsChoreResource, ControlValuesFollowTheChoresTime) {
    const Ptr<ControlledResource> resource(new ControlledResource);
    resource->Key("pan", 0.0f, -1.0f);
    static_cast<KeyframedValue<float>*>(resource->mControl.GetValue(0))->AddSample(4.0f, 1.0f, eTangentKnot);
    const Ptr<PlaybackController> chore(new PlaybackController());
    chore->SetLength(4.0f);
    chore->Play();
    Ptr<PlaybackController> controller;
    ASSERT_EQ(PlayAsResource(controller, resource.get()), eMetaOp_Succeed);
    ASSERT_TRUE(controller->SetParent(chore.get()));
    Sound* const sound = controller->GetObjData<Sound>(Symbol(), false);
    ASSERT_NE(sound, nullptr);
    chore->SetTime(2.0f);
    controller->SetTime(1.0f);
    Sound::UpdateAll();
    EXPECT_NEAR(sound->GetPan(), 0.0f, 1e-5f);
    controller->DetachFromParent(chore.get());
    controller->Kill();
    chore->Kill();
}

// Without a controller in the record, or for sound data the cache does not hold, nothing plays.
TEST_F(SoundAsChoreResource, RefusedWithoutControllerOrCacheRecord) {
    AnimationPlayRecord record;
    const int32_t soundsBefore = Sound::GetCount();
    EXPECT_EQ(RunMetaOperation(mData.GetObject(), GetMetaClassDescription<SoundData>(), nullptr,
                               eMetaOp_PlayOnController, &record),
              eMetaOp_Fail);
    SoundData loose;
    const Ptr<PlaybackController> controller(new PlaybackController());
    record.mpController = controller.get();
    EXPECT_EQ(RunMetaOperation(&loose, GetMetaClassDescription<SoundData>(), nullptr,
                               eMetaOp_PlayOnController, &record),
              eMetaOp_Fail);
    EXPECT_EQ(Sound::GetCount(), soundsBefore);
    EXPECT_EQ(controller->GetObjDataCount(), 0);
}

} // namespace
