// Voice-line playback on a playback controller: voice, dialog tag, lip sync and subtitle.
#include "lang/LinePlayback.h"

#include "anim/AnimOrChore.h"
#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "audio/Sound.h"
#include "chore/ChoreResource.h"
#include "foundation/Symbol.h"
#include "foundation/WeakPointer.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageResource.h"
#include "lang/LineDialogIds.h"
#include "lang/Subtitle.h"
#include "object/MetaOperation.h"
#include "object/PropertySet.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"

LinePlaybackHooks gLinePlaybackHooks;

namespace {

// The speaker's key of the mouth pose that the phonemes of a line play over.
const Symbol kPhonemeBaseAnimationKey("Phoneme Base Animation");

// The speaker's "Phoneme Base Animation" (parents searched) plays under the line's controller, as the
// line's own lip-sync animation does; nothing when the key is missing or names nothing that loads.
void PlayPhonemeBase(Agent& speaker, const AnimationPlayRecord& record) {
    PropertySet* const props = speaker.GetAgentProps().GetObject();
    AnimOrChore base;
    if (!props || !props->GetKeyValue(kPhonemeBaseAnimationKey, base))
        return;
    MetaClassDescription* type = nullptr;
    void* const object = base.GetObject(&type);
    if (!object || !type)
        return;
    // The chore resource named the line, not the base pose.
    AnimationPlayRecord played = record;
    played.mpChoreResource = nullptr;
    RunMetaOperation(object, type, nullptr, eMetaOp_PlayOnController, &played);
}

} // namespace

int32_t PlayLineOnController(const LinePlayRequest& request, const AnimationPlayRecord& record) {
    PlaybackController* const controller = record.mpController;
    if (!controller || !request.mpLine)
        return 0;
    Agent* speaker = record.mpAgentInstance ? record.mpAgentInstance->GetAgent() : nullptr;
    controller->SetFlags(PlaybackController::eCtrl_Voice);
    TagLineController(*controller);
    if (request.mhVoice.HasObject() || !request.mhVoice.GetObjectName().empty())
        Sound::Start(request.mhVoice, controller, Symbol());
    if (Animation* const animation = request.mhAnimation.GetObject()) {
        // The lip sync starts its chore on the speaker at once: a speaker that is a camera has the chore's
        // layer pushed, and a camera-change callback there may delete it.
        const WeakPtr<Agent> alive(speaker);
        const bool lipSyncPlayed = speaker && gLinePlaybackHooks.PlayLipSync &&
                                   gLinePlaybackHooks.PlayLipSync(*speaker, request.mhAnimation, *controller);
        if (!alive)
            speaker = nullptr;
        if (!lipSyncPlayed) {
            animation->PlayOnController(record);
            if (speaker)
                PlayPhonemeBase(*speaker, record);
        }
    }
    // The speaker's text object displays the line unless a script that hears of the subtitle chooses
    // another agent.
    Agent* const display = speaker && RenderObject_Text::FindForAgent(*speaker) ? speaker : nullptr;
    const Subtitle* const subtitle =
        new Subtitle(controller, *request.mpLine, Subtitle::IsHiddenLine(request.mFlags), display);
    return subtitle->GetID();
}

int PlayLanguageResourceOnController(void* object, MetaClassDescription*, MetaMemberDescription*,
                                     void* record) {
    if (!object || !record)
        return eMetaOp_Fail;
    LanguageResource& line = *static_cast<LanguageResource*>(object);
    const AnimationPlayRecord& play = *static_cast<const AnimationPlayRecord*>(record);
    SubtitleLine shown;
    // A chore plays the line resource it names: the subtitle holds it by that name, so that it stays
    // while the subtitle shows. A line given otherwise is the current database's line of its id.
    if (play.mpChoreResource && !play.mpChoreResource->mResName.empty()) {
        shown.mhLine = Handle<LanguageResource>(play.mpChoreResource->mResName);
    } else {
        shown.mbDatabaseLine = true;
        shown.mDatabaseLineID = line.GetId();
    }
    LinePlayRequest request;
    request.mpLine = &shown;
    request.mhVoice = line.GetVoiceData();
    request.mhAnimation = line.GetAnimation();
    request.mFlags = line.GetFlags();
    return PlayLineOnController(request, play) != 0 ? eMetaOp_Succeed : eMetaOp_Fail;
}

int PlayLanguageResOnController(void* object, MetaClassDescription*, MetaMemberDescription*, void* record) {
    if (!object || !record)
        return eMetaOp_Fail;
    LanguageRes& line = *static_cast<LanguageRes*>(object);
    const AnimationPlayRecord& play = *static_cast<const AnimationPlayRecord*>(record);
    SubtitleLine shown;
    // As for the older lines: a chore's line resource is held by its name while the subtitle shows (its
    // id then picks the text in the databases); a line given otherwise is found by its id.
    if (play.mpChoreResource && !play.mpChoreResource->mResName.empty())
        shown.mhNewerLine = Handle<LanguageRes>(play.mpChoreResource->mResName);
    shown.mNewerLineID = line.mID;
    LinePlayRequest request;
    request.mpLine = &shown;
    request.mhVoice = line.mhVoiceData;
    request.mhAnimation = line.mhAnimation;
    request.mFlags = line.mFlags.mFlags;
    return PlayLineOnController(request, play) != 0 ? eMetaOp_Succeed : eMetaOp_Fail;
}
