// Sound: one sound data played under one playback controller. Every sound sits in one global list; the
// sound system's frame update makes each follow its controller: the channel group its flags name, the
// loop, the controller's time (after a seek request, or when the channel drifted), pause and volume.
#pragma once
#include <cstddef>
#include <cstdint>

#include "audio/AudioMixer.h"
#include "audio/SoundData.h"
#include "foundation/LinkedList.h"
#include "foundation/Ptr.h"
#include "object/Handle.h"

class Animation;
class ChoreResource;
class PlaybackController;
class SoundDataImpl;
class Symbol;

// How a sound follows its controller's flags, each frame:
//   group      0x2000 voice, else 0x10000 music, else 0x80000 ambient, else sfx; music and ambient
//              sounds take no scene reverb
//   loop       0x40
//   seek       0x100000 on the controller or its top-level controller moves the channel to the
//              controller's time (never with 0x8000); the update then clears the bit on every
//              controller it looked at
//   drift      without 0x2000 and 0x8000, a channel more than half a second from the controller's time
//              is moved to it (with 0x40 the distance is measured around the loop)
//   pause      while the controller or its top-level controller is held (0x20), or it is not active;
//   end        a one-shot whose controller's time is at or past the sound's length closes its channel
//              when paused or when the mixer ended it, and opens none until the time comes back
// The channel opens at the first update that finds the controller active. When the controller
// finishes (or is killed) the channel closes and the sound lets go of the controller and of its sound
// data; the controller, which owns the sound as object data, deletes it when it goes.
class Sound : public ListNode<Sound> {
public:
    // No data, no controller, no channel, pitch factor 1, pan 0.
    Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    ~Sound();

    // Sounds live in the global heap, where their controller's object data deletes them.
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p);

    // Binds the sound data; its record stays locked while bound.
    void SetSoundData(const Handle<SoundData>& handle);
    const Handle<SoundData>& GetSoundData() const { return mhSoundData; }
    // Holds a reference to the controller and follows its finish.
    void SetController(PlaybackController* controller);
    PlaybackController* GetController() const { return mpController.get(); }

    // The factor of the sound's own rate it plays at.
    float GetPitchFactor() const { return mPitchFactor; }
    void SetPitchFactor(float factor) { mPitchFactor = factor; }
    // Balance from -1 (left only) to 1 (right only).
    float GetPan() const { return mPan; }
    void SetPan(float pan) { mPan = pan; }

    // Plays as the chore resource: every update before the channel's own work, the pan and the pitch
    // factor take the values "pan" and "pitch" of the resource's control animation at the chore's time
    // (the time of the controller's parent, the chore's controller; the controller's own without one). A
    // value the animation lacks leaves its setting alone. The sound keeps the resource meanwhile. Null
    // plays without one.
    void SetControlResource(ChoreResource* resource);
    const Animation* GetControlAnimation() const { return mpControlAnimation; }

    AudioChannelId GetChannel() const { return mChannel; }
    // The channel's position in seconds (its milliseconds x 0.001); 0 without a channel.
    float GetPosition() const;
    // Moves the channel to the second, held to [0, the sound's length]; nothing without a channel.
    void SetPosition(float seconds);

    // A new sound bound to the data and the controller and attached to it as object data under the
    // name (the controller owns it from then on). Null when the sound cannot be made or attached.
    static Sound* Start(const Handle<SoundData>& data, PlaybackController* controller, const Symbol& name);
    // The same under a name of its own: "anon" and the sound's address, so that any number of sounds
    // share one controller.
    static Sound* StartAnonymous(const Handle<SoundData>& data, PlaybackController* controller);

    // Every sound's frame update (run by the sound system's update).
    static void UpdateAll();
    static int32_t GetCount();
    // One console line per sound when its channel opens and when it closes: name, group, gain and
    // position (the audio log).
    static void SetLogging(bool on);

private:
    // Start's work; null `name` names it "anon" and its address.
    static Sound* StartNamed(const Handle<SoundData>& data, PlaybackController* controller,
                             const Symbol* name);
    void OnControllerFinished(PlaybackController* controller);
    // The frame's work; `top` is the controller's top-level controller.
    void Update(PlaybackController& controller, PlaybackController& top);
    // The controller's time lies at or past the sound's length.
    bool PastItsEnd(PlaybackController& controller);
    // How far the channel is from the time, in milliseconds; around the loop for a looping sound.
    double DriftMilliseconds(double timeMs, bool looping) const;
    bool OpenChannel(AudioGroup group);
    void CloseChannel();
    void Log(const char* what) const;
    void ApplyControlValues(PlaybackController& controller);

    HandleLock<SoundData> mhSoundData;
    Ptr<PlaybackController> mpController;
    Ptr<SoundDataImpl> mpImpl; // the back end the open channel plays from
    AudioSound* mpAudioSound = nullptr;
    AudioChannelId mChannel = 0;
    float mPitchFactor = 1.0f;
    float mPan = 0.0f;
    bool mbOpenFailed = false;            // not retried every frame
    Ptr<PtrCountedOwning> mpControlOwner; // the chore resource whose control animation steers the sound
    Animation* mpControlAnimation = nullptr;
};

// "class Sound": made and deleted through the global heap, never copied.
template <> MetaClassDescription* GetMetaClassDescription<Sound>();
