// LanguageResource: the setters that mark a line changed, and the end of the script object of a line.
#include "lang/LanguageResource.h"

#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

LanguageResource::~LanguageResource() {
    if (mScriptLocks.mCount <= 0)
        return;
    Ptr<ScriptObject> found = ScriptManager::FindScriptObject(this);
    ScriptObject* const object = found.get();
    // Our own count goes before the object does.
    found = nullptr;
    if (object)
        ScriptManager::DeleteScriptObject(object);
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
