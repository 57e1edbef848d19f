// LanguageResource: the setters that mark a line changed, and the end of the script object of a line.
#include "lang/LanguageResource.h"

LanguageResource::~LanguageResource() {
    ScriptDeleteObjectOfValue(this, mScriptLocks);
}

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
