// The audio debug switches: the audio log and the boot sound.
#include "audio/AudioDebugSwitches.h"

#include "anim/PlaybackController.h"
#include "audio/AudioMixer.h"
#include "audio/Sound.h"
#include "foundation/Console.h"
#include "platform/audio/AudioDevice.h"

void ApplyAudioLogSwitch() {
    Sound::SetLogging(platform::IsAudioLogRequested());
}

void PlayAudioBootSoundOnce() {
    static bool sDone = false;
    if (sDone)
        return;
    // Set before the attempt, so a call that finds no text, loads no sound or fails to start also
    // uses up the one try.
    sDone = true;
    const char* const text = platform::GetAudioBootSoundText();
    if (!text)
        return;
    const String name(text);
    const Handle<SoundData> data(name);
    SoundData* const sound = data.GetObject();
    // A sound that did not load gives a null controller, so the single test below covers it and
    // sound can be dereferenced after that.
    const Ptr<PlaybackController> controller(sound ? new PlaybackController : nullptr);
    if (!controller) {
        ConsoleLine(eConsoleError, kAudioConsoleChannel)
            << "The boot sound " << name.c_str() << " cannot be played";
        return;
    }
    controller->SetLength(sound->GetLength());
    controller->SetName(Symbol(name));
    if (Sound::Start(data, controller.get(), Symbol()))
        controller->Play();
}
