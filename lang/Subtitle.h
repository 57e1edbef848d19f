// Subtitle: the on-screen text of one playing line, bound to the line's playback controller and, for
// display, to an agent whose unnamed text render object draws it. Every subtitle sits in one global list
// in creation order; four global callback lists hear of them by id.
#pragma once
#include <cstdint>

#include "anim/PlaybackController.h"
#include "foundation/Periodic.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "foundation/WeakPointer.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageResource.h"
#include "object/Handle.h"
#include "scene/Agent.h"

class CallbackList;
class RenderObject_Text;

// The line a subtitle shows: a line resource, a line of the current legacy database by its id, or a
// line of the newer databases (by the "lang" resource's id); the first that is there gives the text.
// Database lines are looked up whenever they are read, so a database that goes leaves no line behind.
struct SubtitleLine {
    Handle<LanguageResource> mhLine;
    bool mbDatabaseLine = false;
    int32_t mDatabaseLineID = 0;
    Handle<LanguageRes> mhNewerLine;
    uint32_t mNewerLineID = 0; // used without a newer line resource
};

class Subtitle : public Periodic {
public:
    static constexpr int32_t kNoDialog = -1;

    // A subtitle for the line on the controller (one of the handles names the line). Its id is the next
    // of the process; its dialog id is the one the controller carries, else the playing Dlg's, else none.
    // A hidden subtitle works in every way but is never drawn. The display agent (when given) is bound
    // first; then the create callbacks hear its id (a script among them may bind another agent), then the
    // begin-sequence callbacks when no other subtitle plays in the controller's tree.
    Subtitle(PlaybackController* controller, const SubtitleLine& line, bool hidden,
             Agent* displayAgent = nullptr);
    // Unbinds its display, then the destroy callbacks hear its id, then the end-sequence callbacks when
    // it was the last subtitle of its controller's tree.
    ~Subtitle() override;

    // Ends the subtitle once its controller has finished or gone; runs an advance request first (the
    // controller jumps to its end and is killed). While it lasts, its display agent's text object shows
    // it only while its controller contributes: a chore starts all its lines at once and each plays in
    // its own block, so the text object follows the line that plays (taken as the line begins, let go
    // when it stops).
    void Update() override;

    int32_t GetID() const { return mID; }
    int32_t GetDialogInstanceID() const { return mDialogInstanceID; }
    // The controller with one reference taken for the caller; null when there is none.
    Ptr<PlaybackController> GetController() const { return mpController; }
    Agent* GetDisplayAgent() const { return mpDisplayAgent.get(); }
    const SubtitleLine& GetLine() const { return mLine; }
    const Handle<LanguageResource>& GetLanguageResource() const { return mLine.mhLine; }
    const Handle<LanguageRes>& GetLanguageRes() const { return mLine.mhNewerLine; }
    bool IsHidden() const { return mbHidden; }
    bool IsAdvanceRequested() const { return mbAdvance; }
    // The line's text and speaker prefix: the older line's when it loads (or the database's line), else
    // the newer line's in the current language, else empty.
    String GetText() const;
    String GetPrefix() const;
    // What the display shows: the text, stripped of its markup when director's comments are stripped.
    String GetDisplayText() const;

    // The subtitle runs to its end in its next update.
    void AdvanceToEnd() { mbAdvance = true; }
    // Makes the agent the display agent (null unbinds): the previous agent's text object lets go of the
    // controller; the controller takes the agent's scene when it has none; the agent's unnamed text
    // object shows the text under the controller unless the subtitle is hidden.
    void BindDisplayAgent(Agent* agent);

    // Whether a line with those flags is shown: not with "Hide Subtitles", nor while the preference
    // "Enable Subtitles" is false (shown when it is missing).
    static bool IsHiddenLine(uint32_t lineFlags);

    // ---- the global list ----
    static int32_t GetCount();
    static Subtitle* GetAt(int32_t index);
    static Subtitle* FindByID(int32_t id);
    // The first subtitle of that dialog whose controller still contributes.
    static Subtitle* FindActiveByID(int32_t dialogInstanceID);
    // Among the subtitles whose controllers contribute, advances the one with the least time left (the
    // earlier on a tie).
    static void AdvanceActiveSubtitles();
    // Ends every subtitle without a callback (the script host shuts down).
    static void EndAll();

    static CallbackList& GetCreateCallback();
    static CallbackList& GetDestroyCallback();
    static CallbackList& GetBeginSequenceCallback();
    static CallbackList& GetEndSequenceCallback();
    // Empties the four lists (the script functions they hold go with the script host).
    static void ClearScriptCallbacks();

    // Lines without a text are reported once each; this forgets them (a report first when any were).
    static void ClearReportedMissing();
    static int32_t GetReportedMissingCount();

private:
    // The older line's text and prefix (either may be null); false when there is no such line.
    bool ReadOlderLine(String* text, String* prefix) const;
    const LanguageRes* FindNewerLine(LanguageDB** database) const;
    bool SharesSequenceWithOthers() const;
    // Shows the subtitle on the agent's text object, or lets the object go; true when it let it go.
    bool ShowOn(Agent* agent, bool show);
    // Shows the subtitle on its display agent's text object when its controller begins to contribute and
    // the object shows no other playing subtitle; lets the object go once it stops contributing.
    void FollowPlayback();
    // After this subtitle let the agent's text object go (ShowOn answered true): the first other subtitle
    // shown on the agent whose line still plays takes it (two lines of one speaker that overlap: the later
    // must not lose its text when the earlier ends). Nothing at shutdown.
    void HandOver(Agent& agent);
    // Whether the text object shows a subtitle whose controller contributes.
    static bool ShowsPlayingSubtitle(const RenderObject_Text& text);

    int32_t mID = 0;
    int32_t mDialogInstanceID = kNoDialog;
    WeakPtr<Agent> mpDisplayAgent;
    Ptr<PlaybackController> mpController;
    Ptr<PlaybackController> mpSequenceTop; // the controller tree it belongs to, kept for its end
    SubtitleLine mLine;
    bool mbHidden = false;
    bool mbAdvance = false;
    bool mbWasPlaying = false; // its controller contributed at the last update since the binding
    String mShownText;         // the text it last gave its display agent's text object
};
