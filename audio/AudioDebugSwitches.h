// The audio debug switches of the environment: the audio log, and a sound played once when the game has
// started (until scripts can play sounds themselves).
#pragma once

// Turns the audio log on or off as CV_AUDIO_LOG asks (at the sound system's start).
void ApplyAudioLogSwitch();
// The first call plays the sound CV_AUDIO_BOOT_SOUND names, once, on a new controller; later calls do
// nothing. A name that loads no sound gives one console error.
void PlayAudioBootSoundOnce();
