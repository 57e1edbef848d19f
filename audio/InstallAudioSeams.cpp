// Installation of the audio library into the seams below it: the sound system's life, its frame
// update, the master mute and the pause of every channel.
#include "audio/InstallAudioSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "audio/SoundSystem.h"

void InstallAudioSeams() {
    gAudioSeams.SoundSystemInitialize = &SoundSystem::Initialize;
    gAudioSeams.SoundSystemShutdown = &SoundSystem::Shutdown;
    gAudioSeams.SoundSystemUpdate = &SoundSystem::Update;
    gAudioSeams.SoundSystemSetMasterMute = &SoundSystem::SetMasterMute;
    gAudioSeams.SoundSystemPauseChannels = &SoundSystem::PauseChannels;
}
