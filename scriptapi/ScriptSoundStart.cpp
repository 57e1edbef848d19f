// Starting a sound for the sound, audio and voice script functions.
#include "scriptapi/ScriptSoundStart.h"

#include "anim/PlaybackController.h"
#include "audio/Sound.h"
#include "audio/SoundData.h"
#include "foundation/Console.h"
#include "foundation/Symbol.h"
#include "scene/Scene.h"
#include "script/ScriptChannels.h"

Ptr<PlaybackController> ScriptStartSound(const Handle<SoundData>& sound, const ScriptSoundStart& start) {
    SoundData* const data = sound.GetObject();
    if (!data) {
        // An empty handle means no sound was named, so it fails silently; only a name without data
        // is reported.
        if (!sound.IsEmpty())
            ConsoleLine(eConsoleError, kScriptErrorChannel)
                << "No sound \"" << sound.GetObjectName() << "\" to play";
        return nullptr;
    }
    const Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return nullptr;
    // Length, name, volume, flags and scene are all set before the sound is attached and the
    // controller plays.
    controller->SetLength(data->GetLength());
    controller->SetName(Symbol(sound.GetObjectName()));
    controller->SetContribution(start.mVolume);
    controller->SetFlags(start.mFlags);
    if (start.mbBindScene)
        controller->SetScene(start.mpScene ? start.mpScene : Scene::GetBottomScene());
    // The Symbol() name is the key SoundOf in SoundFunctions.cpp looks up; under another name the
    // pitch and raw time functions would not find the sound.
    Sound* const played = start.mbAnonymousSound ? Sound::StartAnonymous(sound, controller.get())
                                                 : Sound::Start(sound, controller.get(), Symbol());
    if (!played)
        return nullptr;
    // Only exactly 0 plays at once: 0.5 fades in linearly with 0.5 as its time, and a negative
    // time also goes to FadeIn.
    if (start.mFadeInTime == 0.0f)
        controller->Play();
    else
        controller->FadeIn(start.mFadeInTime, PlaybackController::eFadeCurve_Linear);
    return controller;
}
