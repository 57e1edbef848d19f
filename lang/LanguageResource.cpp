// LanguageResource: the setters that mark a line changed.
#include "lang/LanguageResource.h"

void LanguageResource::SetText(const String& text) {
    mText = text;
    mbChanged = true;
}

void LanguageResource::SetAnimation(const Handle<Animation>& animation) {
    mhAnimation = animation;
    mbChanged = true;
}

void LanguageResource::SetVoiceData(const Handle<SoundData>& voice) {
    mhVoiceData = voice;
    mbChanged = true;
}

void LanguageResource::SetShared(bool shared) {
    mShared = shared;
    mbChanged = true;
}
