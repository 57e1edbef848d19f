// TimedText: the lines of one exchange of a legacy dialog shown in turn, each for a time that grows with
// its length, each line on a playback controller of its own with its subtitle.
#pragma once
#include <cstdint>

#include "anim/PlaybackController.h"
#include "foundation/DCArray.h"
#include "foundation/Ptr.h"
#include "lang/LanguageResource.h"

class String;

class TimedText {
public:
    // The seconds a line shows: its letters once its markup is stripped times "Timed Text Seconds Per
    // Letter", at least "Timed Text Min Seconds".
    static float GetLineSeconds(const String& text);

    // Nothing plays until the first Update.
    TimedText(int32_t dialogInstanceID, const DCArray<Ptr<LanguageResource>>& lines);
    ~TimedText();
    TimedText(const TimedText&) = delete;
    TimedText& operator=(const TimedText&) = delete;

    int32_t GetDialogInstanceID() const { return mDialogInstanceID; }
    // The playing line's controller (one reference for the caller); null before the first line and
    // after the last.
    Ptr<PlaybackController> GetPlaybackController() const { return mpController; }
    int32_t GetLineIndex() const { return mLine; }

    // Starts the first line, or the next once the playing one has run its time; answers true once every
    // line has played.
    bool Update();
    // Ends at once: the playing line's subtitle runs to its end, its controller finishes when timed texts
    // play as chores, and the lines are let go.
    void Finish();
    bool IsDone() const { return mbDone; }

private:
    void StartLine();
    void EndLine(bool finishController);

    int32_t mDialogInstanceID = -1;
    DCArray<Ptr<LanguageResource>> mLines;
    int32_t mLine = -1;
    Ptr<PlaybackController> mpController;
    int32_t mSubtitleID = 0;
    bool mbDone = false;
};
