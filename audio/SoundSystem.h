// The sound system: its life (the 15 MB audio heap, the mixer, the audio device), the once-a-frame
// update of the group volumes, the master mute and the pause of every channel, and the allocation
// callbacks every audio buffer comes from.
#pragma once
#include <cstdint>

class FixedRangeHeap;
struct EnginePreferenceValues;

namespace platform {
class AudioDevice;
}

class SoundSystem {
public:
    static constexpr uint32_t kAudioHeapBytes = 0xF00000;
    // What each live block adds to the byte count beyond its usable size.
    static constexpr int32_t kBlockCharge = 16;
    // The mix the device is opened for: 48 kHz stereo.
    static constexpr uint32_t kMixRate = 48000;
    static constexpr uint32_t kMixChannels = 2;

    // Takes the audio heap's block from the global heap (tag 1, alignment 32) and lays the heap over
    // it (tag -1), starts the mixer and opens the audio device the environment's CV_AUDIO chooses
    // (null, sdl or auto; auto when unset or unknown). False, with a console line and nothing left
    // taken, when the block cannot be had or the device does not open. A second call while
    // initialised does nothing. Takes nothing from the audio heap itself.
    static bool Initialize();
    // Closes the device, stops the mixer (every channel and sound still held goes) and releases the
    // audio heap's block; blocks still inside it become invalid.
    static void Shutdown();
    static bool IsInitialized();

    // Once a frame: the group volumes (ApplyVolumes with the engine's preferences), the scene reverb
    // preset, the boot sound of the debug switch, every sound following its controller
    // (Sound::UpdateAll), and a device without a thread of its own is pulled for the frame's unscaled
    // time, so that channels advance and end as they would on a sound card.
    static void Update();
    // Each group's volume is its engine volume x its mix factor x its scene level ("Volume Music" x
    // "Audio Mix Music" x the scene music level, ...); the master's takes the scene master factor.
    static void ApplyVolumes(const EnginePreferenceValues& prefs);
    // Mutes or unmutes the master group: every channel is silent but keeps running.
    static void SetMasterMute(bool mute);
    // Holds or releases every channel (AudioMixer::SetChannelsPaused).
    static void PauseChannels(bool pause);
    // The open device; null while not initialised.
    static platform::AudioDevice* GetDevice();
    // One console line per open channel: its id, group, gain, position and state.
    static void DumpChannels();

    // The sound library's allocation callbacks. Each thread keeps blocks it gave back (up to 1 KB each,
    // up to TlsfThreadCache::kParkBytes in all) and takes from the heap under its lock only in runs of
    // neighbouring blocks (see TlsfThreadCache); a
    // reallocation always takes the lock. A failure (after the calling thread's parked blocks went
    // back) sets the out-of-memory flag and returns null.
    static void* AudioAlloc(uint32_t bytes);
    static void* AudioRealloc(void* p, uint32_t bytes);
    static void AudioFree(void* p);

    // Sum of the live blocks' measures (parked blocks are not live), and the largest it has been seen.
    static int32_t GetAudioBytes();
    static int32_t GetAudioPeakBytes();
    static bool IsOutOfMemory();
    static void ClearOutOfMemory();
    // Inspect only while no other thread uses the callbacks. The calling thread's parked blocks go back
    // first; blocks other live threads have parked still count as used in the heap's own count.
    static const FixedRangeHeap& GetAudioHeap();

private:
    // The heap's block alone: false when it cannot be had; a second open does nothing.
    static bool OpenAudioHeap();
    static void CloseAudioHeap();
};
