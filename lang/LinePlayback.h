// Playing a voice line on a playback controller (a chore plays a line resource this way): the voice as a
// sound on the controller, flagged as voice; the controller tagged with the legacy dialog being created;
// the line's lip-sync animation; and a subtitle on the controller.
#pragma once
#include <cstdint>

#include "anim/Animation.h"
#include "audio/SoundData.h"
#include "object/Handle.h"

class Agent;
class MetaClassDescription;
class MetaMemberDescription;
class PlaybackController;
struct AnimationPlayRecord;
struct SubtitleLine;

// What the lip-sync library adds: it plays the line's lip-sync animation itself and answers true, or
// answers false and the animation plays on the line's controller, followed by the speaker's "Phoneme
// Base Animation" when that names something.
struct LinePlaybackHooks {
    bool (*PlayLipSync)(Agent& speaker, const Handle<Animation>& animation,
                        PlaybackController& controller) = nullptr;
};
extern LinePlaybackHooks gLinePlaybackHooks;

// One line to play: what the subtitle shows, the voice, the lip-sync animation and the line's flags.
struct LinePlayRequest {
    const SubtitleLine* mpLine = nullptr;
    Handle<SoundData> mhVoice;
    Handle<Animation> mhAnimation;
    uint32_t mFlags = 0;
};

// Plays the line under the record's controller for the record's agent (the speaker); the speaker's text
// object, when it has one, displays the subtitle unless a create callback binds another agent. Answers
// the subtitle's id, or 0 without a controller.
int32_t PlayLineOnController(const LinePlayRequest& request, const AnimationPlayRecord& record);

// Operation 3 of both kinds of line resource; the argument is an AnimationPlayRecord.
int PlayLanguageResourceOnController(void* object, MetaClassDescription*, MetaMemberDescription*,
                                     void* record);
int PlayLanguageResOnController(void* object, MetaClassDescription*, MetaMemberDescription*, void* record);
