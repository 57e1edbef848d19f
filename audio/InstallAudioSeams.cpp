// Installation of the audio library into the seams below it: the sound system's life, its frame
// update, the master mute and the pause of every channel; and the animated values of sound handles.
#include "audio/InstallAudioSeams.h"

#include "anim/values/AnimatedValueFamily.h"
#include "app/seams/SubsystemSeams.h"
#include "audio/SoundData.h"
#include "audio/SoundSystem.h"
#include "object/MetaHandle.h"

void InstallAudioSeams() {
    // Animations may key which sound a value names.
    RegisterAnimatedValueDescriptions<Handle<SoundData>>();
    gAudioSeams.SoundSystemInitialize = &SoundSystem::Initialize;
    gAudioSeams.SoundSystemShutdown = &SoundSystem::Shutdown;
    gAudioSeams.SoundSystemUpdate = &SoundSystem::Update;
    gAudioSeams.SoundSystemSetMasterMute = &SoundSystem::SetMasterMute;
    gAudioSeams.SoundSystemPauseChannels = &SoundSystem::PauseChannels;
}
