// The sound, audio and voice script functions on the headless audio device: the forced extensions, the
// controller they start (length, name, volume, scene, fade), the volume defaults that differ between the
// families, pitch and raw channel time on the Sound* sounds only, waits, and missing or damaged arguments.
#include "anim/PlaybackController.h"
#include "audio/AudioData.h"
#include "audio/Sound.h"
#include "audio/SoundData.h"
#include "audio/AudioMixer.h"
#include "audio/SoundSystem.h"
#include "audio/VoiceData.h"
#include "audio/WaveFormat.h"
#include "anim/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreResource.h"
#include "chore/InstallChoreSeams.h"
#include "object/MetaClassDescription.h"
#include "object/PropertySet.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "foundation/Symbol.h"
#include "tests/scriptapi/PlaybackScriptFixture.h"
#include "tests/support/ScopedEnvironment.h"

#include <gmock/gmock.h>

#include <vector>

namespace cvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kDoorRate = 8000;

class SoundFunctions : public PlaybackScriptTest {
protected:
    SoundFunctions() {
        const ScopedEnvironment device("CV_AUDIO", "null");
        EXPECT_TRUE(SoundSystem::Initialize());
        // Sound files named by chores resolve to the sound data type, which the game describes at start-up;
        // described here, a chore's sound plays whether or not a sound function ran before.
        GetMetaClassDescription<SoundData>();
        // One second of a quiet tone at 8 kHz.
        const std::vector<int16_t> samples(kDoorRate, 1000);
        const std::vector<uint8_t> door = WritePcmWaveFile(samples.data(), kDoorRate, 1, kDoorRate);
        WriteFile(GameFolder::ePack, "door.wav", std::string(door.begin(), door.end()));
        // Two seconds of music as audio data.
        AudioData music;
        music.mFilename = "music.aud";
        music.SetSamples(WaveFormat::MakePcm(1, kDoorRate, 16), std::vector<uint8_t>(4 * kDoorRate, 0));
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(music.WriteFile(bytes));
        WriteFile(GameFolder::ePack, "music.aud", std::string(bytes.begin(), bytes.end()));
        // Half a second of a narrowband voice line (4000 samples at 8 kHz), under two names.
        const std::vector<int16_t> speech(4000, 2000);
        VoiceData line;
        EXPECT_TRUE(EncodeVoice(speech.data(), uint32_t(speech.size()), VoiceData::eMode_Narrowband, 1, 8,
                                false, line));
        EXPECT_TRUE(line.WriteFile(bytes));
        WriteFile(GameFolder::ePack, "line.vox", std::string(bytes.begin(), bytes.end()));
        WriteFile(GameFolder::ePack, "early.vox", std::string(bytes.begin(), bytes.end()));
    }
    ~SoundFunctions() override {
        PlaybackController::KillAll();
        SoundSystem::Shutdown();
    }
    static Sound* SoundOf(PlaybackController* controller) {
        return controller ? controller->GetObjData<Sound>(Symbol(), false) : nullptr;
    }
    // The one open audio channel after the sounds' update.
    static AudioChannelInfo OnlyChannel() {
        Sound::UpdateAll();
        AudioChannelId ids[4] = {};
        AudioChannelInfo info;
        EXPECT_EQ(AudioMixer::GetOpenChannels(ids, 4), 1);
        EXPECT_TRUE(AudioMixer::GetChannelInfo(ids[0], info));
        return info;
    }
};

// Any extension given names the family's own: ".wav" for sounds, ".aud" for audio. The controller has the
// sound's length and name and plays at once, carrying the sound.
TEST_F(SoundFunctions, PlayForcesTheFamilysExtension) {
    const std::pair<const char*, const char*> cases[] = {{"SoundPlay('door.ogg')", "door.wav"},
                                                         {"SoundPlay('DOOR')", "door.wav"},
                                                         {"AudioPlay('music.wav')", "music.aud"}};
    for (const auto& [call, name] : cases) {
        Run(std::string("c = ") + call);
        PlaybackController* const c = ControllerOf("c");
        ASSERT_NE(c, nullptr) << call;
        EXPECT_EQ(c->GetName(), Symbol(name)) << call;
        EXPECT_EQ(c->GetObjDataCount(), 1) << call;
        EXPECT_EQ(Run("return ControllerIsPlaying(c)"), "true") << call;
    }
    EXPECT_EQ(Run("return ControllerGetLength(SoundPlay('door'))"), "1");
    EXPECT_EQ(Run("return ControllerGetLength(AudioPlay('music'))"), "2");
    EXPECT_EQ(ScriptErrors(), 0u);
}

// A volume that is no number keeps 1 for a sound and reads 0 for audio; a number is the volume. Sounds
// bind to the bottom scene, or to the scene given; audio binds to none.
TEST_F(SoundFunctions, VolumeDefaultsAndSceneBinding) {
    struct Case {
        const char* call;
        float contribution;
        bool streetScene;
    };
    const Case cases[] = {
        {"SoundPlay('door', 'loud')", 1.0f, true},
        {"SoundPlay('door', 0.5, 0)", 0.5f, true},
        {"SoundPlay('door', 0.5, 0, AgentFind('hero'))", 0.5f, true},
        {"AudioPlay('music', 'loud')", 0.0f, false},
        {"AudioPlay('music')", 1.0f, false},
        {"AudioPlay('music', 0.25)", 0.25f, false},
    };
    for (const Case& test : cases) {
        Run(std::string("c = ") + test.call);
        PlaybackController* const c = ControllerOf("c");
        ASSERT_NE(c, nullptr) << test.call;
        EXPECT_EQ(c->GetContribution(), test.contribution) << test.call;
        EXPECT_EQ(c->GetScene(), test.streetScene ? mpStreet : nullptr) << test.call;
    }
}

// A fade-in time fades the volume in linearly over it.
TEST_F(SoundFunctions, FadeInOverTheGivenTime) {
    Run("c = SoundPlay('door', 0.5, 0.6)");
    PlaybackController* const c = ControllerOf("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetEffectiveContribution(), 0.0f);
    // The frame it starts in does not advance it: three steps of a tenth of a second.
    RunFrames(4);
    EXPECT_NEAR(c->GetEffectiveContribution(), 0.25f, 1e-5f);
    RunFrames(4);
    EXPECT_FLOAT_EQ(c->GetEffectiveContribution(), 0.5f);
}

// Pitch and raw time reach the sounds of the Sound* functions only.
TEST_F(SoundFunctions, PitchAndRawTimeOnSoundsOnly) {
    Run("s = SoundPlay('door') a = AudioPlay('music')");
    Sound::UpdateAll();
    Run("SoundSetPitch(s, 1.5) SoundSetPitch(a, 2)");
    EXPECT_EQ(SoundOf(ControllerOf("s"))->GetPitchFactor(), 1.5f);
    EXPECT_EQ(SoundOf(ControllerOf("a")), nullptr);
    EXPECT_EQ(Run("return SoundGetRawTime(s)"), "0");
    Run("SoundRawSetTime(s, 0.5)");
    EXPECT_EQ(Run("return SoundGetRawTime(s)"), "0.5");
    Run("SoundRawAdjustTime(s, 0.25)");
    EXPECT_EQ(Run("return math.abs(SoundGetRawTime(s) - 0.75) < 1e-4"), "true");
    // The controller's time stays where it was.
    EXPECT_EQ(Run("return ControllerGetTime(s)"), "0");
    // Positions past the sound are held to it.
    Run("SoundRawSetTime(s, 7)");
    EXPECT_EQ(Run("return SoundGetRawTime(s)"), "1");
    EXPECT_EQ(Run("return SoundGetRawTime(a)"), "0");
    EXPECT_EQ(Run("return SoundGetRawTime(nil)"), "0");
}

// A voice line names its ".vox" resource whatever extension it is given, plays at once with no scene
// binding, and goes to the voice group only when asked; the voice bit is the controller's, so clearing it
// moves the sound out of the voice group. Its sound carries a name of its own, so the pitch function
// leaves it alone.
TEST_F(SoundFunctions, VoiceLinesPlayInTheVoiceGroupWhenAsked) {
    Run("v = VoicePlay('line.wav', 0.5)");
    PlaybackController* const plain = ControllerOf("v");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetName(), Symbol("line.vox"));
    EXPECT_NEAR(plain->GetLength(), 0.5f, 1e-4f);
    EXPECT_EQ(plain->GetContribution(), 0.5f);
    EXPECT_EQ(plain->GetScene(), nullptr);
    EXPECT_FALSE(plain->HasFlags(PlaybackController::eCtrl_Voice));
    EXPECT_EQ(Run("return ControllerIsPlaying(v)"), "true");
    EXPECT_EQ(OnlyChannel().mGroup, eAudioGroup_Sfx);
    Run("ControllerKill(v)");

    Run("v = VoicePlay('line', 1, true) SoundSetPitch(v, 2)");
    PlaybackController* const voiced = ControllerOf("v");
    ASSERT_NE(voiced, nullptr);
    EXPECT_TRUE(voiced->HasFlags(PlaybackController::eCtrl_Voice));
    EXPECT_EQ(voiced->GetObjDataCount(), 1);
    EXPECT_EQ(SoundOf(voiced), nullptr);
    AudioChannelInfo info = OnlyChannel();
    EXPECT_EQ(info.mGroup, eAudioGroup_Voice);
    EXPECT_EQ(info.mPitch, 1.0f);
    Run("ControllerSetVoice(v, false)");
    EXPECT_EQ(OnlyChannel().mGroup, eAudioGroup_Sfx);
    EXPECT_EQ(ScriptErrors(), 0u);
}

// The voice length of a line, whether its length is asked before it plays or after (the name's cache entry
// is then voice data or sound data); a name without the extension names no voice resource.
TEST_F(SoundFunctions, VoiceLengthOfALine) {
    const char* const lengthOf = "return math.abs(GetVoiceLength('%s') - 0.5) < 1e-4";
    char code[128];
    std::snprintf(code, sizeof code, lengthOf, "early.vox");
    EXPECT_EQ(Run(code), "true");
    EXPECT_EQ(Run("return math.abs(ControllerGetLength(VoicePlay('early')) - 0.5) < 1e-4"), "true");
    EXPECT_EQ(Run("return math.abs(ControllerGetLength(VoicePlay('line')) - 0.5) < 1e-4"), "true");
    std::snprintf(code, sizeof code, lengthOf, "line.vox");
    EXPECT_EQ(Run(code), "true");
    EXPECT_EQ(Run("return GetVoiceLength('line')"), "0");
    EXPECT_EQ(ScriptErrors(), 0u);
    // The resource object of the line answers too; that of another resource is reported and answers 0.
    lua_State* const L = ScriptManager::GetState();
    ScriptPushHandleObject(L, Handle<SoundData>(String("line.vox")));
    lua_setglobal(L, "line");
    ScriptPushHandleObject(L, Handle<PropertySet>(String("hero.prop")));
    lua_setglobal(L, "props");
    EXPECT_EQ(Run("return math.abs(GetVoiceLength(line) - 0.5) < 1e-4"), "true");
    EXPECT_EQ(ScriptErrors(), 0u);
    EXPECT_EQ(Run("return GetVoiceLength(props)"), "0");
    EXPECT_EQ(ScriptErrors(), 1u);
}

// Asking the voice length of a name that is no sound (a script's slip) answers 0 and leaves the name to
// its own type: the animation of that name still loads afterwards.
TEST_F(SoundFunctions, VoiceLengthOfANameThatIsNoSoundLeavesItAlone) {
    ASSERT_EQ(Run("return AnimationCreate('hop')"), "true");
    EXPECT_EQ(Run("return GetVoiceLength('hop.anm')"), "0");
    EXPECT_EQ(Run("return AnimationGetName('hop') ~= nil"), "true");
    TakeLines();
}

// A missing sound gives no controller and one console line; the waiting plays return at once. A waiting
// play of a sound returns when it has played.
TEST_F(SoundFunctions, MissingSoundsAndWaits) {
    TakeLines();
    EXPECT_EQ(Run("return SoundPlay('nothing')"), "nil");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(Run("return AudioPlay('nothing')"), "nil");
    EXPECT_EQ(Run("return VoicePlay('nothing.wav', 1, true)"), "nil");
    // Each names a sound data of its own extension.
    EXPECT_THAT(TakeReports("ScriptError"),
                ElementsAre("No sound \"nothing.aud\" to play", "No sound \"nothing.vox\" to play"));
    Log().clear();
    ASSERT_TRUE(
        RunInThread("SoundPlayAndWait('nothing') Log('missing') SoundPlayAndWait('door') Log('played')"));
    EXPECT_THAT(Log(), ElementsAre("missing"));
    RunFrames(5);
    EXPECT_THAT(Log(), ElementsAre("missing"));
    RunFrames(8);
    EXPECT_THAT(Log(), ElementsAre("missing", "played"));
    // The played one went with the frame step; a play nobody keeps still plays.
    EXPECT_EQ(PlaybackController::GetCount(), 0);
    Run("SoundPlayNoReturn('door')");
    EXPECT_EQ(Sound::GetCount(), 1);
    EXPECT_EQ(PlaybackController::GetCount(), 1);
}

// The waiting audio and voice plays return when their sound has played, and at once for a missing one.
TEST_F(SoundFunctions, AudioAndVoiceWaits) {
    Log().clear();
    ASSERT_TRUE(
        RunInThread("AudioPlayAndWait('nothing') VoicePlayAndWait('nothing') Log('missing') "
                    "VoicePlayAndWait('line', 1, true) Log('line') AudioPlayAndWait('music') Log('music')"));
    EXPECT_THAT(Log(), ElementsAre("missing"));
    RunFrames(8);
    EXPECT_THAT(Log(), ElementsAre("missing", "line"));
    RunFrames(15);
    EXPECT_THAT(Log(), ElementsAre("missing", "line"));
    RunFrames(10);
    EXPECT_THAT(Log(), ElementsAre("missing", "line", "music"));
    TakeLines();
}

// Arguments of the wrong kind give no controller; what carries no script object is reported.
TEST_F(SoundFunctions, DamagedArguments) {
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"return SoundPlay({})", "nil"},
        {"return SoundPlay(nil)", "nil"},
        {"return SoundPlay(AgentFind('hero'))", "nil"},
        {"return AudioPlay(true, 0/0, 0/0)", "nil"},
        {"return ControllerGetLength(SoundPlay('door', 0/0, 1e38, {}))", "1"},
        {"SoundSetPitch({}, 2) SoundRawSetTime('door', 1) SoundRawAdjustTime(nil, 0/0) return 1", "1"},
        {"return GetVoiceLength('nothing.vox')", "0"},
        {"return GetVoiceLength({})", "0"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Run(test.code), test.result) << test.code;
    }
    TakeLines();
}

// A sound played by a chore is a resource of one of its rows: it plays on the resource's controller, and
// its pan and pitch follow the resource's control values ("pan" -1 puts it on the left only).
TEST_F(SoundFunctions, ChoreResourceSoundFollowsItsControlValues) {
    const AnimatedValueRoutes routes = gAnimatedValueRoutes;
    InstallChoreSeams();
    MetaClassDescription* const type = GetMetaClassDescription<Chore>();
    auto* const knock = static_cast<Chore*>(type->New());
    knock->mName = "knock.chore";
    knock->mLength = 1.0f;
    const int32_t door = knock->AddResource(String("door.wav"));
    ChoreResource* const resource = knock->GetResource(door);
    resource->mResLength = 1.0f;
    for (const auto& [name, value] : {std::pair{"pan", -1.0f}, std::pair{"pitch", 0.5f}}) {
        KeyframedValue<float>* const control = resource->AddControlValue(Symbol(name), 0);
        control->AddSample(0.0f, value, eTangentKnot);
    }
    knock->GetAgent(knock->AddAgent(String("hero")))->AddResource(door);
    mCache.AddObject(String("knock.chore"), knock, type);

    Run("c = ChorePlay('knock')");
    PlaybackController* const c = ControllerOf("c");
    ASSERT_NE(c, nullptr);
    PlaybackController* const child = c->GetFirstChild();
    ASSERT_NE(child, nullptr);
    Sound* const sound = SoundOf(child);
    ASSERT_NE(sound, nullptr);
    RunFrames(2);
    Sound::UpdateAll();
    EXPECT_EQ(sound->GetPan(), -1.0f);
    EXPECT_EQ(sound->GetPitchFactor(), 0.5f);
    EXPECT_NE(sound->GetChannel(), 0u);
    // The control values belong to the resource, which the sound keeps while it plays.
    EXPECT_EQ(sound->GetControlAnimation(), &resource->mControlAnimation);
    PlaybackController::KillAll();
    gAnimatedValueRoutes = routes;
}

} // namespace
} // namespace cvtest
