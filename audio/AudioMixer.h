// The engine's software mixer: sounds (16-bit sample buffers), channels that play them, and the channel
// groups "master", "voice", "music", "ambient" and "sfx" whose volumes and mutes scale them.
//
// Everything here is guarded by the mixer's one lock, so the device's thread may mix while the main
// thread opens, moves and closes channels. Every sound and channel record comes from the audio heap
// (SoundSystem::AudioAlloc); a request it cannot serve sets its out-of-memory flag and fails.
//
// A channel is known by its id, which does not come back for 16 million opens after the channel is
// closed: a stale id is refused by every call (false, or 0 and zeros), so an owner cannot touch a
// channel that ended with a shutdown or another owner's channel in the same slot. Volumes are factors
// in [0, 1]; pan runs from -1 (left) to 1 (right); pitch multiplies the sound's own sample rate.
#pragma once
#include <cstdint>

// The console channel of the audio library's lines.
inline constexpr const char* kAudioConsoleChannel = "Audio";

// Positions and lengths the mixer takes and gives are in milliseconds.
inline constexpr uint32_t kMillisecondsPerSecond = 1000;

// The groups: master is the parent of the four others.
enum AudioGroup : int32_t {
    eAudioGroup_Master = 0,
    eAudioGroup_Voice = 1,
    eAudioGroup_Music = 2,
    eAudioGroup_Ambient = 3,
    eAudioGroup_Sfx = 4,
    eAudioGroup_Count = 5,
};
// "master", "voice", "music", "ambient", "sfx"; "?" for anything else.
const char* GetAudioGroupName(AudioGroup group);

// 0 is no channel.
using AudioChannelId = uint32_t;
// A sound's samples and format; its owner holds it from CreateSound to ReleaseSound.
struct AudioSound;

// What a channel query answers.
struct AudioChannelInfo {
    AudioChannelId mId = 0;
    AudioGroup mGroup = eAudioGroup_Sfx;
    float mVolume = 1.0f;
    float mPan = 0.0f;
    float mPitch = 1.0f;
    // What reaches the output: the channel's volume x its group's volume x the master volume, 0 while
    // either group is muted; then that gain on each side after the balance.
    float mGain = 0.0f;
    float mLeftGain = 0.0f;
    float mRightGain = 0.0f;
    uint32_t mPositionMs = 0;
    uint32_t mLengthMs = 0;
    // Playing until a one-shot reaches its end (a paused channel is still playing).
    bool mbPlaying = false;
    bool mbPaused = false;
    bool mbLoop = false;
    bool mbNoSceneReverb = false;
};

class AudioMixer {
public:
    // Channels open at once.
    static constexpr int32_t kMaxChannels = 256;
    // Samples are 16-bit; a sound has 1 (mono) or 2 (left, right) channels.
    static constexpr uint32_t kMaxSoundChannels = 2;

    // Starts the mixer for an output rate (the device's): groups at volume 1, unmuted; channels running.
    // Takes nothing from the audio heap. False for a rate of 0.
    static bool Start(uint32_t outputRate);
    // Closes every channel and frees every sound still held (their owners must not release them
    // afterwards); a console line names what was still held.
    static void Stop();
    static bool IsStarted();
    static uint32_t GetOutputRate();

    // ---- sounds ----
    // Copies `frameCount` interleaved frames of `channelCount` (1 or 2) samples at `sampleRate` into a
    // new sound held by the caller. Null (with a console line) for an empty or malformed format, a
    // stopped mixer, or an audio heap without room.
    static AudioSound* CreateSound(const int16_t* samples, uint32_t frameCount, uint32_t channelCount,
                                   uint32_t sampleRate);
    // The caller lets go; the samples go back to the audio heap once no channel plays them. A sound the
    // mixer does not hold (null, or freed by Stop) is ignored.
    static void ReleaseSound(AudioSound* sound);
    static uint32_t GetSoundLengthMs(const AudioSound* sound);
    // Whether the mixer holds the sound still: false for null and once Stop freed it.
    static bool IsSoundHeld(const AudioSound* sound);

    // ---- channels ----
    // A channel playing the sound from its start in the group (paused: waiting for SetChannelPaused).
    // 0 when the sound is not held, the group is the master or unknown, every channel is in use, or the
    // audio heap has no room (its out-of-memory flag then set).
    static AudioChannelId OpenChannel(AudioSound* sound, AudioGroup group, bool paused);
    static void CloseChannel(AudioChannelId id);
    // The setters answer false for an unknown id or a value that is not a number.
    static bool SetChannelPaused(AudioChannelId id, bool paused);
    static bool SetChannelLoop(AudioChannelId id, bool loop);
    // Moves to the millisecond (a loop wraps it, a one-shot stops at its end). A one-shot moved back
    // from its end plays again from there.
    static bool SetChannelPositionMs(AudioChannelId id, uint32_t positionMs);
    // Clamped to [0, 1].
    static bool SetChannelVolume(AudioChannelId id, float volume);
    // Clamped to [-1, 1]: left side x min(1, 1 - pan), right side x min(1, 1 + pan).
    static bool SetChannelPan(AudioChannelId id, float pan);
    // A factor of the sound's sample rate (2 plays an octave up in half the time), held to [0, 16]; 0
    // holds the channel, silent, where it is.
    static bool SetChannelPitch(AudioChannelId id, float pitch);
    static bool SetChannelGroup(AudioChannelId id, AudioGroup group);
    // Keeps the channel out of the scene's reverb.
    static bool SetChannelNoSceneReverb(AudioChannelId id, bool noSceneReverb);
    // False (info reset) for an unknown id.
    static bool GetChannelInfo(AudioChannelId id, AudioChannelInfo& info);
    static bool IsChannelPlaying(AudioChannelId id);
    // 0 for an unknown id.
    static uint32_t GetChannelPositionMs(AudioChannelId id);
    // The ids of the open channels in slot order, at most `capacity` of them; the count of open ones.
    static int32_t GetOpenChannels(AudioChannelId* ids, int32_t capacity);

    // ---- groups and the whole mix ----
    // Clamped to [0, 1]; unknown groups are ignored.
    static void SetGroupVolume(AudioGroup group, float volume);
    static float GetGroupVolume(AudioGroup group);
    static void SetGroupMute(AudioGroup group, bool mute);
    static bool IsGroupMuted(AudioGroup group);
    // Holds every channel where it is (and the ones opened meanwhile) until false; a channel paused by
    // its owner stays paused afterwards.
    static void SetChannelsPaused(bool paused);
    static bool AreChannelsPaused();
    // The scene reverb preset the mix applies to the channels that take scene reverb (AudioReverb.h:
    // 0 and numbers without a preset are off; music and ambient channels never take it).
    static void SetReverbPreset(int32_t preset);
    static int32_t GetReverbPreset();

    // Mixes `frames` stereo frames (left, right) into `out`, replacing what it held, and advances
    // every running channel. Silence when the mixer is stopped.
    static void Mix(float* out, uint32_t frames);
    // Mix in the device's pull form (context unused).
    static void Pull(void* context, float* out, uint32_t frames);
};
