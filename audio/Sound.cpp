// Sound: binding, the channel it opens and closes, its position, and how it follows its controller.
#include "audio/Sound.h"

#include "anim/Animation.h"
#include "anim/PlaybackController.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "audio/AudioGain.h"
#include "audio/AudioMixer.h"
#include "audio/SoundDataImpl.h"
#include "audio/SoundResourceSeams.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using FinishCallback = MethodOptimizedImpl<Sound, void(PlaybackController*)>;

// A channel further than this from its controller's time is moved back to it.
constexpr double kDriftMilliseconds = 500.0;
// "anon", a pointer's text and the end.
constexpr size_t kAnonymousNameSize = 48;

struct SoundRun {
    LinkedList<Sound> mSounds;
    bool mbLogging = false;
};
SoundRun& Run() {
    static SoundRun sRun;
    return sRun;
}

AudioGroup GroupOf(uint32_t flags) {
    if (flags & PlaybackController::eCtrl_Voice)
        return eAudioGroup_Voice;
    if (flags & PlaybackController::eCtrl_Music)
        return eAudioGroup_Music;
    if (flags & PlaybackController::eCtrl_Ambient)
        return eAudioGroup_Ambient;
    return eAudioGroup_Sfx;
}

// The control animation's float value of that name at the time, into `out`; false when it has none.
bool SampleControlValue(const Animation& animation, const Symbol& name, PlaybackController& controller,
                        float time, float& out) {
    AnimationValueInterfaceBase* const value =
        animation.FindAnimatedValue(name, GetMetaClassDescription<float>(), 0);
    if (!value)
        return false;
    ComputedValue<float> result;
    const float whole = 1.0f;
    value->ComputeValue(&result, &controller, time, &whole);
    if (!std::isfinite(result.mValue))
        return false;
    out = result.mValue;
    return true;
}

const Symbol& PanName() {
    static const Symbol sName("pan");
    return sName;
}
const Symbol& PitchName() {
    static const Symbol sName("pitch");
    return sName;
}

} // namespace

SoundResourceSeams gSoundResourceSeams;

Sound::Sound() {
    Run().mSounds.PushTail(this);
}

Sound::~Sound() {
    CloseChannel();
    if (PlaybackController* const controller = mpController.get()) {
        const FinishCallback like(this, &Sound::OnControllerFinished);
        controller->GetFinishCallbacks().Remove(&like);
    }
    Run().mSounds.Remove(this);
}

void* Sound::operator new(std::size_t bytes) noexcept {
    return meta_functions::Allocate(bytes, alignof(Sound));
}

void Sound::operator delete(void* p) {
    GlobalHeap::Free(p);
}

void Sound::SetSoundData(const Handle<SoundData>& handle) {
    mhSoundData.SetObjectInfo(handle.GetHandleObjectInfo());
    mbOpenFailed = false;
}

void Sound::SetController(PlaybackController* controller) {
    if (controller == mpController.get())
        return;
    const FinishCallback like(this, &Sound::OnControllerFinished);
    if (PlaybackController* const previous = mpController.get())
        previous->GetFinishCallbacks().Remove(&like);
    mpController = controller;
    if (controller)
        controller->GetFinishCallbacks().Add(new FinishCallback(this, &Sound::OnControllerFinished));
}

void Sound::SetControlResource(ChoreResource* resource) {
    mpControlOwner =
        resource && gSoundResourceSeams.AsCounted ? gSoundResourceSeams.AsCounted(resource) : nullptr;
    mpControlAnimation = mpControlOwner && gSoundResourceSeams.GetControlAnimation
                             ? gSoundResourceSeams.GetControlAnimation(resource)
                             : nullptr;
}

void Sound::ApplyControlValues(PlaybackController& controller) {
    if (!mpControlAnimation)
        return;
    // The control animation is keyed in the chore's time: that of the chore's controller, the parent of
    // the resource's own, whose time the resource's "time" value maps and may set apart from it.
    const PlaybackController* const chore = controller.GetParent();
    const float time = (chore ? *chore : controller).GetEffectiveTime();
    SampleControlValue(*mpControlAnimation, PanName(), controller, time, mPan);
    SampleControlValue(*mpControlAnimation, PitchName(), controller, time, mPitchFactor);
}

float Sound::GetPosition() const {
    return mChannel ? float(AudioMixer::GetChannelPositionMs(mChannel)) * 0.001f : 0.0f;
}

void Sound::SetPosition(float seconds) {
    AudioChannelInfo info;
    if (!mChannel || !AudioMixer::GetChannelInfo(mChannel, info))
        return;
    const double lengthMs = info.mLengthMs;
    double ms = std::isfinite(seconds) ? double(seconds) * kMillisecondsPerSecond : 0.0;
    ms = std::clamp(ms, 0.0, lengthMs);
    AudioMixer::SetChannelPositionMs(mChannel, uint32_t(std::lround(ms)));
}

Sound* Sound::Start(const Handle<SoundData>& data, PlaybackController* controller, const Symbol& name) {
    return StartNamed(data, controller, &name);
}

Sound* Sound::StartAnonymous(const Handle<SoundData>& data, PlaybackController* controller) {
    return StartNamed(data, controller, nullptr);
}

Sound* Sound::StartNamed(const Handle<SoundData>& data, PlaybackController* controller, const Symbol* name) {
    if (!controller)
        return nullptr;
    Sound* const sound = new Sound;
    if (!sound)
        return nullptr;
    sound->SetSoundData(data);
    sound->SetController(controller);
    char anonymous[kAnonymousNameSize];
    if (!name)
        std::snprintf(anonymous, sizeof(anonymous), "anon%p", static_cast<void*>(sound));
    if (!controller->AddObjData<Sound>(sound, name ? *name : Symbol(anonymous))) {
        delete sound;
        return nullptr;
    }
    return sound;
}

void Sound::OnControllerFinished(PlaybackController* controller) {
    if (controller != mpController.get())
        return;
    CloseChannel();
    // Inside the controller's own finish walk: deleting this callback is allowed there.
    const FinishCallback like(this, &Sound::OnControllerFinished);
    controller->GetFinishCallbacks().Remove(&like);
    mhSoundData.Clear();
    mpControlAnimation = nullptr;
    mpControlOwner = nullptr;
    mpController = nullptr;
}

bool Sound::OpenChannel(AudioGroup group) {
    SoundData* const data = mhSoundData.GetObject();
    if (!data || !data->EnsureImpl())
        return false;
    mpImpl = data->GetImpl();
    mpAudioSound = mpImpl->OpenSound();
    mChannel = AudioMixer::OpenChannel(mpAudioSound, group, true);
    if (!mChannel) {
        mpImpl->CloseSound(mpAudioSound);
        mpAudioSound = nullptr;
        mpImpl = nullptr;
        return false;
    }
    return true;
}

void Sound::CloseChannel() {
    if (mChannel) {
        Log("stopped");
        AudioMixer::CloseChannel(mChannel);
        mChannel = 0;
    }
    if (mpImpl)
        mpImpl->CloseSound(mpAudioSound);
    mpAudioSound = nullptr;
    mpImpl = nullptr;
}

void Sound::Update(PlaybackController& controller, PlaybackController& top) {
    ApplyControlValues(controller);
    const uint32_t flags = controller.GetFlags();
    const AudioGroup group = GroupOf(flags);
    const bool opened = !mChannel;
    const bool held = controller.HasFlags(PlaybackController::eCtrl_Held) ||
                      top.HasFlags(PlaybackController::eCtrl_Held) || !controller.IsActive();
    // A one-shot at or past its end has nothing left to play: it gives its channel back once the mixer
    // ended it or its controller holds (a chore held at its end keeps its controller, and every held
    // chore would keep a channel), and opens none until its controller's time comes back before the end.
    if (!(flags & PlaybackController::eCtrl_Looping)) {
        const bool pastEnd = PastItsEnd(controller);
        const bool ended = mChannel && !AudioMixer::IsChannelPlaying(mChannel);
        if ((held && (pastEnd || ended)) || (ended && pastEnd)) {
            CloseChannel();
            return;
        }
        if (!mChannel && pastEnd)
            return;
    }
    if (!mChannel) {
        if (!controller.IsActive() || mbOpenFailed)
            return;
        if (!OpenChannel(group)) {
            mbOpenFailed = true;
            return;
        }
    }
    AudioMixer::SetChannelGroup(mChannel, group);
    AudioMixer::SetChannelLoop(mChannel, (flags & PlaybackController::eCtrl_Looping) != 0);
    AudioMixer::SetChannelNoSceneReverb(mChannel, group == eAudioGroup_Music || group == eAudioGroup_Ambient);
    AudioMixer::SetChannelVolume(mChannel,
                                 GetContributionVolume(group, controller.GetEffectiveContribution()));
    AudioMixer::SetChannelPan(mChannel, mPan);
    AudioMixer::SetChannelPitch(mChannel, mPitchFactor);

    // A controller that keeps no time of its own (0x8000) lets its sound play free.
    if (!(flags & PlaybackController::eCtrl_RealTime)) {
        const double timeMs = double(controller.GetEffectiveTime()) * kMillisecondsPerSecond;
        const bool seek = opened || ((flags | top.GetFlags()) & PlaybackController::eCtrl_SoundResync);
        const bool drifted =
            !(flags & PlaybackController::eCtrl_Voice) &&
            DriftMilliseconds(timeMs, (flags & PlaybackController::eCtrl_Looping) != 0) > kDriftMilliseconds;
        if (seek || drifted)
            SetPosition(controller.GetEffectiveTime());
    }
    AudioMixer::SetChannelPaused(mChannel, held);
    if (opened)
        Log("opened");
}

bool Sound::PastItsEnd(PlaybackController& controller) {
    // A controller that keeps no time (0x8000) says nothing of where its sound is.
    if (controller.HasFlags(PlaybackController::eCtrl_RealTime))
        return false;
    SoundData* const data = mhSoundData.GetObject();
    const float length = data ? data->GetLength() : 0.0f;
    return length > 0.0f && controller.GetEffectiveTime() >= length;
}

double Sound::DriftMilliseconds(double timeMs, bool looping) const {
    AudioChannelInfo info;
    if (!AudioMixer::GetChannelInfo(mChannel, info))
        return 0.0;
    double apart = std::fabs(timeMs - double(info.mPositionMs));
    // Around a loop, a time just past the wrap and one just before it are close: the two wrap a frame
    // apart, and are not to be pulled together every time they do.
    if (looping && info.mLengthMs > 0) {
        const double loop = double(info.mLengthMs);
        apart = std::fmod(apart, loop);
        apart = std::min(apart, loop - apart);
    }
    return apart;
}

void Sound::UpdateAll() {
    std::vector<PlaybackController*> examined;
    LinkedList<Sound>& sounds = Run().mSounds;
    for (Sound* sound = sounds.GetHead(); sound; sound = LinkedList<Sound>::GetNext(sound)) {
        PlaybackController* const controller = sound->mpController.get();
        if (!controller) {
            sound->CloseChannel();
            continue;
        }
        const Ptr<PlaybackController> top = controller->GetTopController();
        examined.push_back(controller);
        examined.push_back(top.get());
        sound->Update(*controller, *top);
    }
    // Cleared after the walk: every sound under a resumed top-level controller sees the request.
    for (PlaybackController* controller : examined)
        controller->ClearFlags(PlaybackController::eCtrl_SoundResync);
}

int32_t Sound::GetCount() {
    return Run().mSounds.GetCount();
}

void Sound::SetLogging(bool on) {
    Run().mbLogging = on;
}

void Sound::Log(const char* what) const {
    AudioChannelInfo info;
    if (!Run().mbLogging || !AudioMixer::GetChannelInfo(mChannel, info))
        return;
    char line[256];
    std::snprintf(line, sizeof line, "Audio log: %s %s: group %s gain %.3f position %.3f s",
                  mhSoundData.GetObjectName().c_str(), what, GetAudioGroupName(info.mGroup),
                  static_cast<double>(info.mGain), double(info.mPositionMs) * 0.001);
    ConsoleLine(eConsoleNotice, kAudioConsoleChannel) << line;
}

template <> struct MetaTypeTable<Sound> {
    using Made = MetaClassObjectFunctions<Sound>;
    static constexpr MetaObjectFunctionTable kObjectFunctions{Made::New, Made::Delete,  Made::Construct,
                                                              nullptr,   Made::Destroy, nullptr};
    static constexpr const char* kName = "class Sound";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kObjectFunctions;
};

template <> MetaClassDescription* GetMetaClassDescription<Sound>() {
    return MetaClassDescriptionFromTable<Sound>();
}
