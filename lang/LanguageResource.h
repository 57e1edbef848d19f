// LanguageResource: one line of the legacy language system (".langres"): its id, speaker prefix,
// text, animation and voice, and the line's flags.
#pragma once
#include <cstdint>

#include "audio/SoundData.h"
#include "foundation/String.h"
#include "anim/Animation.h"
#include "object/Handle.h"
#include "object/MetaCoreTypes.h"
#include "script/ScriptLockCount.h"

class LanguageResource {
public:
    // The names of the flag word's bits ("mFlags").
    enum LanguageResourceFlags : uint32_t {
        eFlag_Synthesized = 0x1,
        eFlag_LipsyncIgnoreText = 0x2,
        eFlag_HideSubtitles = 0x4,
        eFlag_IsVoiced = 0x8,
        eFlag_IsSilent = 0x10,
    };

    LanguageResource() = default;
    LanguageResource(const LanguageResource&) = default;
    LanguageResource& operator=(const LanguageResource&) = default;
    // A script object that stands for the line goes with it: a script that kept the object past its
    // database finds it empty instead of reading freed memory.
    ~LanguageResource();

    int32_t GetId() const { return mId; }
    String GetText() const { return mText; }
    String GetPrefix() const { return mPrefix; }
    const Handle<Animation>& GetAnimation() const { return mhAnimation; }
    const Handle<SoundData>& GetVoiceData() const { return mhVoiceData; }
    bool IsShared() const { return mShared; }
    uint32_t GetFlags() const { return mFlags.mFlags; }

    // Each setter marks the resource changed (an editor writes changed lines back).
    void SetText(const String& text);
    void SetAnimation(const Handle<Animation>& animation);
    void SetVoiceData(const Handle<SoundData>& voice);
    void SetShared(bool shared);
    bool IsChanged() const { return mbChanged; }

    // The described members, in their serialisation order.
    int32_t mId = 0;
    String mPrefix;
    String mText;
    Handle<Animation> mhAnimation;
    Handle<SoundData> mhVoiceData;
    bool mShared = false;
    bool mAllowSharing = false;
    bool mbNoAnim = false;
    // The lip-sync animation line playback makes for the line: held at run time only, never
    // serialised (described as Ptr<PtrBase>).
    void* mpLipsyncAnimation = nullptr;
    Flags mFlags;

    // How many script objects stand for this line.
    ScriptLockCount mScriptLocks;

private:
    bool mbChanged = false; // run time only
};

// "langres": the members above in their order ("mpLipsyncAnimation" never serialised), the flag word's
// names linked from "Is Silent" (16) down to "Synthesized" (1).
template <> MetaClassDescription* GetMetaClassDescription<LanguageResource>();
