// The mixer's state under its one lock: sounds, the channel slots, the groups, and the mix of them all.
#include "audio/AudioMixer.h"

#include "audio/AudioGain.h"
#include "audio/AudioMixerState.h"
#include "audio/AudioReverb.h"
#include "audio/SoundSystem.h"
#include "foundation/Console.h"
#include "foundation/CriticalSection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Ids carry the slot in their low bits and a serial above it, so a closed channel's id does not return
// until the serial wraps.
constexpr int kSlotBits = 8;
// Ties the slot count to the id layout: 256 slots fill exactly the 8 low bits, so masking an id
// always gives a valid index into mpSlots.
static_assert(AudioMixer::kMaxChannels == 1 << kSlotBits);
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
// Serials stay below 2^24, so shifting one up by the slot bits loses nothing in a 32-bit id.
constexpr uint32_t kSerialLimit = 1u << (32 - kSlotBits);
// Rates a sound may have: from 1 Hz to far beyond any recording.
constexpr uint32_t kMaxSampleRate = 384000;
// Pitch above four octaves up is held there: no sound is played so fast on purpose, and the step
// stays far inside the fixed-point range.
constexpr float kMaxPitch = 16.0f;
// With a reverb preset on, the mix runs in blocks of this many frames through a send buffer on the
// stack.
constexpr uint32_t kReverbBlockFrames = 256;

// Everything the mixer shares between threads. The helpers of this namespace that read or change
// it take no lock themselves, except WithChannel; their callers must already hold gLock.
struct MixerState {
    bool mbStarted = false;
    uint32_t mOutputRate = 0;
    AudioChannel* mpSlots[AudioMixer::kMaxChannels] = {};
    // Starts at 1 and never becomes 0, so that even slot 0 yields an id different from 0, which
    // means no channel.
    uint32_t mNextSerial = 1;
    // Head of the linked list of all live sounds. It stands for what the mixer holds: a pointer
    // found in it may be dereferenced.
    AudioSound* mpSounds = nullptr;
    float mGroupVolume[eAudioGroup_Count] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    bool mbGroupMuted[eAudioGroup_Count] = {};
    bool mbChannelsPaused = false;
    int32_t mReverbPreset = 0;
    AudioReverb mReverb;
};

// Built during static initialisation, before any device thread can mix.
CriticalSection gLock;
MixerState gMixer;

bool IsChannelGroup(AudioGroup group) {
    return group > eAudioGroup_Master && group < eAudioGroup_Count;
}

bool IsGroup(AudioGroup group) {
    return group >= eAudioGroup_Master && group < eAudioGroup_Count;
}

// Compares addresses only and never reads through the argument, so it can be asked about a pointer
// whose sound Stop has already freed.
bool HoldsSound(const AudioSound* sound) {
    for (const AudioSound* s = gMixer.mpSounds; s; s = s->mpNext)
        if (s == sound)
            return true;
    return false;
}

// Drops one reference; the last one unlinks the sound and gives its block back.
void DropSound(AudioSound* sound) {
    // The owner has one reference and each open channel has one more, so samples outlive
    // ReleaseSound for as long as a channel plays them.
    if (--sound->mRefs > 0)
        return;
    // Walks the links rather than the sounds, so removing the head needs no case of its own.
    for (AudioSound** link = &gMixer.mpSounds; *link; link = &(*link)->mpNext) {
        if (*link == sound) {
            *link = sound->mpNext;
            break;
        }
    }
    // The sound was built by placement new in an audio heap block, so its destructor is called by
    // hand before the block goes back.
    sound->~AudioSound();
    SoundSystem::AudioFree(sound);
}

// The low bits pick the slot and the whole id must then match. Serial 3 in slot 5 is id 773; when
// the slot is reused with serial 4 its channel is 1029, and 773 finds nothing.
AudioChannel* FindChannel(AudioChannelId id) {
    if (id == 0)
        return nullptr;
    AudioChannel* const channel = gMixer.mpSlots[id & kSlotMask];
    return channel && channel->mId == id ? channel : nullptr;
}

// The slot and the sound are read from the channel before it is destroyed. The sound's reference
// is dropped last, which may free the samples too if the owner has already let go.
void FreeChannel(AudioChannel* channel) {
    gMixer.mpSlots[channel->mId & kSlotMask] = nullptr;
    AudioSound* const sound = channel->mpSound;
    channel->~AudioChannel();
    SoundSystem::AudioFree(channel);
    DropSound(sound);
}

// Master ends the recursion after one step. Voice at 0.5 under master at 0.5 gives 0.25. A mute
// replaces the volume with 0 here only, so the stored volume is back once the mute is lifted.
float GroupGain(AudioGroup group) {
    const float own = gMixer.mbGroupMuted[group] ? 0.0f : gMixer.mGroupVolume[group];
    return group == eAudioGroup_Master ? own : own * GroupGain(eAudioGroup_Master);
}

// Rounds down and saturates instead of wrapping: 22050 frames at 44100 Hz are 500 ms. The rate
// must not be 0, which CreateSound ensures for every sound.
uint32_t FramesToMs(uint64_t frames, uint32_t rate) {
    return static_cast<uint32_t>(std::min<uint64_t>(frames * kMillisecondsPerSecond / rate, UINT32_MAX));
}

// Sound frames to advance per output frame, in fixed point with kAudioFractionBits fraction bits.
// A 22050 Hz sound at pitch 1 on a 44100 Hz output steps by half a frame; pitch 0 gives a step of
// 0. The output rate cannot be 0 here, as Start refuses it and no sound exists before Start.
uint64_t StepOf(const AudioChannel& channel) {
    const double framesPerOutput =
        static_cast<double>(channel.mpSound->mSampleRate) * channel.mPitch / gMixer.mOutputRate;
    return static_cast<uint64_t>(std::llround(std::ldexp(framesPerOutput, kAudioFractionBits)));
}

// Runs `use` on the channel under the lock; false for an unknown id.
template <class Use> bool WithChannel(AudioChannelId id, Use&& use) {
    // The lock is held until use returns, so the channel cannot be closed meanwhile; the mixing
    // thread waits for that time, so use should stay short.
    CriticalSectionLock lock(&gLock);
    AudioChannel* const channel = FindChannel(id);
    if (!channel)
        return false;
    use(*channel);
    return true;
}

} // namespace

const char* GetAudioGroupName(AudioGroup group) {
    // Indexed by the enum's values, so the order must follow AudioGroup.
    static constexpr const char* kNames[eAudioGroup_Count] = {"master", "voice", "music", "ambient", "sfx"};
    return IsGroup(group) ? kNames[group] : "?";
}

bool AudioMixer::Start(uint32_t outputRate) {
    // StepOf divides by this rate.
    if (outputRate == 0)
        return false;
    CriticalSectionLock lock(&gLock);
    // Sounds, slots and mNextSerial are left as they are. Because the serial runs on across a Stop
    // and Start, ids from before the stop do not match the first channels opened afterwards.
    gMixer.mbStarted = true;
    gMixer.mOutputRate = outputRate;
    std::fill(std::begin(gMixer.mGroupVolume), std::end(gMixer.mGroupVolume), 1.0f);
    std::fill(std::begin(gMixer.mbGroupMuted), std::end(gMixer.mbGroupMuted), false);
    gMixer.mbChannelsPaused = false;
    gMixer.mReverbPreset = 0;
    gMixer.mReverb.Configure(outputRate);
    return true;
}

void AudioMixer::Stop() {
    CriticalSectionLock lock(&gLock);
    int32_t channels = 0;
    // Channels go first because each holds a reference to its sound. Closing one also frees a
    // sound whose owner has already released it, so the sounds counted below are those still left
    // after that.
    for (AudioChannel*& slot : gMixer.mpSlots) {
        if (slot) {
            FreeChannel(slot);
            ++channels;
        }
    }
    int32_t sounds = 0;
    while (AudioSound* const sound = gMixer.mpSounds) {
        // Unlinked before it is destroyed, since mpNext lives in the block being freed. The
        // reference count is ignored: no channel is left, and owners lose their hold here.
        gMixer.mpSounds = sound->mpNext;
        sound->~AudioSound();
        SoundSystem::AudioFree(sound);
        ++sounds;
    }
    if (channels || sounds)
        ConsoleLine(eConsoleNotice, kAudioConsoleChannel)
            << "The mixer stopped with " << channels << " channels open and " << sounds << " sounds held";
    gMixer.mReverb.Release();
    gMixer.mbStarted = false;
}

bool AudioMixer::IsStarted() {
    CriticalSectionLock lock(&gLock);
    return gMixer.mbStarted;
}

uint32_t AudioMixer::GetOutputRate() {
    CriticalSectionLock lock(&gLock);
    return gMixer.mOutputRate;
}

// ---- sounds ----

AudioSound* AudioMixer::CreateSound(const int16_t* samples, uint32_t frameCount, uint32_t channelCount,
                                    uint32_t sampleRate) {
    // Later code relies on these checks: the rate is a divisor in FramesToMs and the frame count
    // is the modulus when a loop's position wraps.
    if (!samples || frameCount == 0 || channelCount == 0 || channelCount > kMaxSoundChannels ||
        sampleRate == 0 || sampleRate > kMaxSampleRate) {
        ConsoleLine(eConsoleError, kAudioConsoleChannel)
            << "A sound of " << frameCount << " frames, " << channelCount << " channels at " << sampleRate
            << " Hz cannot be played";
        return nullptr;
    }
    // Computed in 64 bits because the frame count alone may fill 32. Header and samples share one
    // block, and their sum must fit the 32-bit size AudioAlloc takes.
    const uint64_t sampleBytes = uint64_t(frameCount) * channelCount * sizeof(int16_t);
    const uint64_t bytes = sizeof(AudioSound) + sampleBytes;
    if (bytes > UINT32_MAX) {
        ConsoleLine(eConsoleError, kAudioConsoleChannel)
            << "A sound of " << frameCount << " frames is too long";
        return nullptr;
    }
    CriticalSectionLock lock(&gLock);
    if (!gMixer.mbStarted)
        return nullptr;
    void* const block = SoundSystem::AudioAlloc(static_cast<uint32_t>(bytes));
    if (!block) {
        ConsoleLine(eConsoleError, kAudioConsoleChannel)
            << "No room in the audio heap for a sound of " << bytes << " bytes";
        return nullptr;
    }
    AudioSound* const sound = new (block) AudioSound;
    // This first reference is the caller's and is given up through ReleaseSound.
    sound->mRefs = 1;
    sound->mFrames = frameCount;
    sound->mChannels = channelCount;
    sound->mSampleRate = sampleRate;
    std::memcpy(sound->GetSamples(), samples, sampleBytes);
    sound->mpNext = gMixer.mpSounds;
    gMixer.mpSounds = sound;
    return sound;
}

// Call it once per CreateSound. While channels still play the sound it stays in the list, so a
// second release would take away a reference that belongs to a channel.
void AudioMixer::ReleaseSound(AudioSound* sound) {
    CriticalSectionLock lock(&gLock);
    if (sound && HoldsSound(sound))
        DropSound(sound);
}

uint32_t AudioMixer::GetSoundLengthMs(const AudioSound* sound) {
    CriticalSectionLock lock(&gLock);
    return sound && HoldsSound(sound) ? FramesToMs(sound->mFrames, sound->mSampleRate) : 0;
}

// ---- channels ----

bool AudioMixer::IsSoundHeld(const AudioSound* sound) {
    // Stays true after the owner's release for as long as a channel keeps the sound alive.
    CriticalSectionLock lock(&gLock);
    return sound && HoldsSound(sound);
}

AudioChannelId AudioMixer::OpenChannel(AudioSound* sound, AudioGroup group, bool paused) {
    CriticalSectionLock lock(&gLock);
    if (!sound || !HoldsSound(sound) || !IsChannelGroup(group))
        return 0;
    // Takes the lowest free slot, before any memory is asked for, so a full mixer leaves the audio
    // heap alone.
    const auto free = std::find(std::begin(gMixer.mpSlots), std::end(gMixer.mpSlots), nullptr);
    if (free == std::end(gMixer.mpSlots)) {
        ConsoleLine(eConsoleError, kAudioConsoleChannel)
            << "Every one of the " << kMaxChannels << " audio channels is in use";
        return 0;
    }
    void* const block = SoundSystem::AudioAlloc(sizeof(AudioChannel));
    if (!block)
        return 0;
    AudioChannel* const channel = new (block) AudioChannel;
    const uint32_t slot = static_cast<uint32_t>(free - std::begin(gMixer.mpSlots));
    // Serial above, slot below: the first channel ever opened, serial 1 in slot 0, gets id 256.
    channel->mId = gMixer.mNextSerial << kSlotBits | slot;
    // Wraps from the highest serial to 1, skipping 0, which in slot 0 would give the id for no
    // channel.
    gMixer.mNextSerial = gMixer.mNextSerial + 1 < kSerialLimit ? gMixer.mNextSerial + 1 : 1;
    channel->mpSound = sound;
    channel->mGroup = group;
    channel->mbPaused = paused;
    // The channel's own reference, given back in FreeChannel.
    ++sound->mRefs;
    *free = channel;
    return channel->mId;
}

void AudioMixer::CloseChannel(AudioChannelId id) {
    CriticalSectionLock lock(&gLock);
    if (AudioChannel* const channel = FindChannel(id))
        FreeChannel(channel);
}

bool AudioMixer::SetChannelPaused(AudioChannelId id, bool paused) {
    return WithChannel(id, [paused](AudioChannel& c) { c.mbPaused = paused; });
}

bool AudioMixer::SetChannelLoop(AudioChannelId id, bool loop) {
    return WithChannel(id, [loop](AudioChannel& c) { c.mbLoop = loop; });
}

bool AudioMixer::SetChannelPositionMs(AudioChannelId id, uint32_t positionMs) {
    return WithChannel(id, [positionMs](AudioChannel& c) {
        const AudioSound& s = *c.mpSound;
        // Widened before multiplying, as long positions overflow 32 bits: 1500 ms at 44100 Hz is
        // frame 66150. The frame is one of the sound's own rate, so pitch plays no part.
        const uint64_t frame = uint64_t(positionMs) * s.mSampleRate / kMillisecondsPerSecond;
        if (frame < s.mFrames) {
            c.mPosition = frame << kAudioFractionBits;
            // Clearing the end mark is what lets a finished one-shot play again.
            c.mbEnded = false;
        } else if (c.mbLoop) {
            // In a one-second sound of 44100 frames, 2500 ms is frame 110250, which wraps to
            // 22050. The loop flag is read now, so set the loop before seeking past the end.
            c.mPosition = (frame % s.mFrames) << kAudioFractionBits;
            c.mbEnded = false;
        } else {
            // Parked exactly at the end, so the position reported equals the length.
            c.mPosition = uint64_t(s.mFrames) << kAudioFractionBits;
            c.mbEnded = true;
        }
    });
}

bool AudioMixer::SetChannelVolume(AudioChannelId id, float volume) {
    // Checked before the clamp because a NaN compares false with both bounds and would pass
    // through it into the mix.
    if (!std::isfinite(volume))
        return false;
    return WithChannel(id, [volume](AudioChannel& c) { c.mVolume = std::clamp(volume, 0.0f, 1.0f); });
}

bool AudioMixer::SetChannelPan(AudioChannelId id, float pan) {
    if (!std::isfinite(pan))
        return false;
    return WithChannel(id, [pan](AudioChannel& c) { c.mPan = std::clamp(pan, -1.0f, 1.0f); });
}

bool AudioMixer::SetChannelPitch(AudioChannelId id, float pitch) {
    if (!std::isfinite(pitch))
        return false;
    return WithChannel(id, [pitch](AudioChannel& c) { c.mPitch = std::clamp(pitch, 0.0f, kMaxPitch); });
}

bool AudioMixer::SetChannelGroup(AudioChannelId id, AudioGroup group) {
    if (!IsChannelGroup(group))
        return false;
    return WithChannel(id, [group](AudioChannel& c) { c.mGroup = group; });
}

bool AudioMixer::SetChannelNoSceneReverb(AudioChannelId id, bool noSceneReverb) {
    return WithChannel(id, [noSceneReverb](AudioChannel& c) { c.mbNoSceneReverb = noSceneReverb; });
}

bool AudioMixer::GetChannelInfo(AudioChannelId id, AudioChannelInfo& info) {
    // Reset before the lookup, so an unknown id leaves defaults and not the caller's old values.
    info = AudioChannelInfo{};
    return WithChannel(id, [&info](AudioChannel& c) {
        const AudioSound& s = *c.mpSound;
        // The same product that MixChannels uses, so the two must change together. Volume 0.5 in a
        // group at 0.5 with master at 1 and pan 0.5 gives gain 0.25, left 0.125 and right 0.25.
        // Pauses do not lower it.
        const float gain = c.mVolume * GroupGain(c.mGroup);
        const StereoGain sides = GetBalanceGains(c.mPan);
        info.mId = c.mId;
        info.mGroup = c.mGroup;
        info.mVolume = c.mVolume;
        info.mPan = c.mPan;
        info.mPitch = c.mPitch;
        info.mGain = gain;
        info.mLeftGain = gain * sides.mLeft;
        info.mRightGain = gain * sides.mRight;
        // The shift drops the fraction, leaving whole frames.
        info.mPositionMs = FramesToMs(c.mPosition >> kAudioFractionBits, s.mSampleRate);
        info.mLengthMs = FramesToMs(s.mFrames, s.mSampleRate);
        info.mbPlaying = !c.mbEnded;
        info.mbPaused = c.mbPaused;
        info.mbLoop = c.mbLoop;
        info.mbNoSceneReverb = c.mbNoSceneReverb;
    });
}

bool AudioMixer::IsChannelPlaying(AudioChannelId id) {
    // Stays false when the id is unknown, so a closed channel and a finished one look the same to
    // the caller.
    bool playing = false;
    WithChannel(id, [&playing](AudioChannel& c) { playing = !c.mbEnded; });
    return playing;
}

uint32_t AudioMixer::GetChannelPositionMs(AudioChannelId id) {
    uint32_t ms = 0;
    WithChannel(id, [&ms](AudioChannel& c) {
        ms = FramesToMs(c.mPosition >> kAudioFractionBits, c.mpSound->mSampleRate);
    });
    return ms;
}

int32_t AudioMixer::GetOpenChannels(AudioChannelId* ids, int32_t capacity) {
    CriticalSectionLock lock(&gLock);
    int32_t count = 0;
    for (const AudioChannel* channel : gMixer.mpSlots) {
        if (!channel)
            continue;
        // Counting goes on past the capacity: with 10 channels open and room for 4, four ids are
        // written and 10 is returned. Null ids only counts.
        if (ids && count < capacity)
            ids[count] = channel->mId;
        ++count;
    }
    return count;
}

// ---- groups and the whole mix ----

void AudioMixer::SetGroupVolume(AudioGroup group, float volume) {
    // The group indexes the arrays directly, so an unknown one must be turned away first.
    if (!IsGroup(group) || !std::isfinite(volume))
        return;
    CriticalSectionLock lock(&gLock);
    gMixer.mGroupVolume[group] = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::GetGroupVolume(AudioGroup group) {
    CriticalSectionLock lock(&gLock);
    return IsGroup(group) ? gMixer.mGroupVolume[group] : 0.0f;
}

void AudioMixer::SetGroupMute(AudioGroup group, bool mute) {
    if (!IsGroup(group))
        return;
    CriticalSectionLock lock(&gLock);
    gMixer.mbGroupMuted[group] = mute;
}

bool AudioMixer::IsGroupMuted(AudioGroup group) {
    CriticalSectionLock lock(&gLock);
    return IsGroup(group) && gMixer.mbGroupMuted[group];
}

void AudioMixer::SetChannelsPaused(bool paused) {
    CriticalSectionLock lock(&gLock);
    // Kept apart from each channel's mbPaused, which is why lifting it does not start channels
    // their owners paused.
    gMixer.mbChannelsPaused = paused;
}

bool AudioMixer::AreChannelsPaused() {
    CriticalSectionLock lock(&gLock);
    return gMixer.mbChannelsPaused;
}

void AudioMixer::SetReverbPreset(int32_t preset) {
    CriticalSectionLock lock(&gLock);
    // Remembered even while stopped, so GetReverbPreset answers it until the next Start resets it.
    gMixer.mReverbPreset = preset;
    // A stopped mixer holds no delay lines; Start goes back to preset 0 anyway.
    if (gMixer.mbStarted)
        gMixer.mReverb.SetPreset(preset);
}

int32_t AudioMixer::GetReverbPreset() {
    CriticalSectionLock lock(&gLock);
    return gMixer.mReverbPreset;
}

namespace {

// Music and ambience never take the scene's reverb, whatever their channels ask.
bool TakesReverb(const AudioChannel& channel) {
    return !channel.mbNoSceneReverb && channel.mGroup != eAudioGroup_Music &&
           channel.mGroup != eAudioGroup_Ambient;
}

// Mixes every running channel's next `frames` frames into `out`, or into `send` for the channels that
// take reverb when there is a send. Under the lock.
void MixChannels(const float (&groupGain)[eAudioGroup_Count], float* out, float* send, uint32_t frames) {
    for (AudioChannel* channel : gMixer.mpSlots) {
        // A channel skipped here does not move, so it resumes from the same position.
        if (!channel || channel->mbPaused || channel->mbEnded)
            continue;
        const float gain = channel->mVolume * groupGain[channel->mGroup];
        const StereoGain sides = GetBalanceGains(channel->mPan);
        // Without a send every channel goes straight to the output, whatever its reverb flag says.
        float* const target = send && TakesReverb(*channel) ? send : out;
        MixAudioChannel(*channel, StepOf(*channel), gain * sides.mLeft, gain * sides.mRight, target, frames);
    }
}

} // namespace

void AudioMixer::Mix(float* out, uint32_t frames) {
    if (!out)
        return;
    // Cleared before the lock and the early returns, so a stopped or paused mixer still hands back
    // silence. Two floats per frame, left and right.
    std::fill(out, out + 2 * uint64_t(frames), 0.0f);
    CriticalSectionLock lock(&gLock);
    // A global pause returns before the reverb is processed, so its tail is held along with the
    // channels.
    if (!gMixer.mbStarted || gMixer.mbChannelsPaused)
        return;
    // Worked out once per call. The lock is held to the end, so all blocks of this call use the
    // same volumes and mutes.
    float groupGain[eAudioGroup_Count];
    for (int32_t g = 0; g < eAudioGroup_Count; ++g)
        groupGain[g] = GroupGain(static_cast<AudioGroup>(g));
    if (!gMixer.mReverb.IsActive()) {
        MixChannels(groupGain, out, nullptr, frames);
        return;
    }
    // The reverb runs on, so a tail sounds after the channels that made it have ended.
    float send[2 * kReverbBlockFrames];
    // The last block may be short: 600 frames run as 256, 256 and 88.
    for (uint32_t done = 0; done < frames; done += kReverbBlockFrames) {
        const uint32_t block = std::min(kReverbBlockFrames, frames - done);
        // The buffer is reused, so the previous block's send must be cleared or it would enter the
        // reverb again.
        std::fill(send, send + 2 * block, 0.0f);
        float* const blockOut = out + 2 * uint64_t(done);
        // The channels fill the send before the reverb reads it; those that take no reverb are
        // already in the output block by then.
        MixChannels(groupGain, blockOut, send, block);
        gMixer.mReverb.Process(send, blockOut, block);
    }
}

void AudioMixer::Pull(void*, float* out, uint32_t frames) {
    Mix(out, frames);
}
