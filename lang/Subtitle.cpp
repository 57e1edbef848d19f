// Subtitles: the global list, the four callback lists, advance requests and display on a text object.
#include "lang/Subtitle.h"

#include "anim/PlaybackController.h"
#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "foundation/BracketedText.h"
#include "foundation/CallbackList.h"
#include "foundation/Console.h"
#include "lang/CallWithID.h"
#include "lang/DirectorsComments.h"
#include "lang/LanguageChannel.h"
#include "lang/LanguageDatabase.h"
#include "lang/LineDialogIds.h"
#include "object/PropertySet.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// State shared by all subtitles. The list holds plain pointers that the constructor adds and the
// destructor takes out, so an entry is valid as long as it is listed. Ids start at 1, which leaves
// 0 free for "no subtitle" in PlayLineOnController.
struct SubtitleGlobals {
    std::vector<Subtitle*> mList; // creation order
    int32_t mNextID = 1;
    bool mbQuiet = false; // ending everything at shutdown: no callbacks
    CallbackList mCreate;
    CallbackList mDestroy;
    CallbackList mBeginSequence;
    CallbackList mEndSequence;
    // Names from LineName; a line found here is not reported again until ClearReportedMissing.
    std::set<std::string> mReportedMissing;
};

SubtitleGlobals& Globals() {
    static SubtitleGlobals sGlobals;
    return sGlobals;
}

// The test for "playing" used throughout: a controller that is gone, or is faded or mixed down to
// 0, does not count.
bool Contributes(const Subtitle& subtitle) {
    const Ptr<PlaybackController> controller = subtitle.GetController();
    return controller && controller->GetEffectiveContribution() > 0.0f;
}

// The name a line is reported under: its resource's name, else its id, else the subtitle's.
std::string LineName(const Subtitle& subtitle) {
    const SubtitleLine& line = subtitle.GetLine();
    if (!line.mhLine.GetObjectName().empty())
        return std::string(line.mhLine.GetObjectName().View());
    if (line.mbDatabaseLine)
        return "line " + std::to_string(line.mDatabaseLineID);
    if (!line.mhNewerLine.GetObjectName().empty())
        return std::string(line.mhNewerLine.GetObjectName().View());
    if (line.mNewerLineID != 0)
        return "line " + std::to_string(line.mNewerLineID);
    // Subtitle ids are not shared, so a line without name or id is reported anew for each
    // subtitle.
    return "subtitle " + std::to_string(subtitle.GetID());
}

} // namespace

Subtitle::Subtitle(PlaybackController* controller, const SubtitleLine& line, bool hidden, Agent* displayAgent)
    : mID(Globals().mNextID++), mDialogInstanceID(GetLineDialogId(controller)), mpController(controller),
      mLine(line), mbHidden(hidden) {
    if (controller)
        mpSequenceTop = controller->GetTopController();
    SubtitleGlobals& globals = Globals();
    // Asked before any callback runs, since a create callback may add or end subtitles and so
    // change the answer.
    const bool sequenceBegins = !SharesSequenceWithOthers();
    globals.mList.push_back(this);
    // The name is inserted only when the text is empty, and .second is true only for its first
    // insertion, so a repeated line gives one notice.
    if (GetText().empty() && globals.mReportedMissing.insert(LineName(*this)).second)
        ConsoleLine(eConsoleNotice, kLanguageChannel) << "Subtitle text missing: " << LineName(*this);
    // Bound before the create callbacks, so that a script's own choice of agent comes later and
    // wins.
    BindDisplayAgent(displayAgent);
    CallWithID(globals.mCreate, mID);
    if (sequenceBegins)
        CallWithID(globals.mBeginSequence, mID);
}

Subtitle::~Subtitle() {
    // Gives the text object up first, while the controller can still be compared with the one it
    // shows; another playing line of the agent may then take it over.
    BindDisplayAgent(nullptr);
    SubtitleGlobals& globals = Globals();
    std::vector<Subtitle*>& list = globals.mList;
    // Off the list before the destroy callbacks: FindByID no longer finds this id when they
    // receive it.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (globals.mbQuiet)
        return;
    CallWithID(globals.mDestroy, mID);
    // With two subtitles under one top controller, the end of the first finds the other and stays
    // silent; the end of the second reports the end of the sequence.
    if (!SharesSequenceWithOthers())
        CallWithID(globals.mEndSequence, mID);
}

bool Subtitle::SharesSequenceWithOthers() const {
    // Without a top controller a subtitle is a sequence of its own, with its own begin and end.
    if (!mpSequenceTop)
        return false;
    for (const Subtitle* other : Globals().mList)
        if (other != this && other->mpSequenceTop == mpSequenceTop)
            return true;
    return false;
}

// May delete the subtitle, so a caller must not touch it afterwards and must expect the global
// list to shrink.
void Subtitle::Update() {
    // The request is cleared before it is carried out, so it moves the controller to its end only
    // once. The test below then sees whether that finished it.
    if (mbAdvance && mpController && !mpController->HasFlags(PlaybackController::eCtrl_Finished)) {
        mbAdvance = false;
        mpController->SetTime(mpController->GetLength());
        mpController->Kill();
    }
    if (!mpController || mpController->HasFlags(PlaybackController::eCtrl_Finished)) {
        delete this;
        return;
    }
    FollowPlayback();
}

void Subtitle::FollowPlayback() {
    Agent* const agent = mpDisplayAgent.get();
    RenderObject_Text* const text = agent && !mbHidden ? RenderObject_Text::FindForAgent(*agent) : nullptr;
    if (!text)
        return;
    const bool playing = Contributes(*this);
    const bool began = playing && !mbWasPlaying;
    mbWasPlaying = playing;
    // The controller set on the text object marks which line owns it. Update comes here only with
    // a live controller, so two nulls are never taken for a match.
    const bool shown = text->GetPlaybackController() == mpController.get();
    if (!playing && shown) {
        if (ShowOn(agent, false))
            HandOver(*agent);
    }
    // Taken only as the line begins to play: a script that took the text object from a playing line
    // (or unbound it) keeps it so.
    else if (began && !shown && !ShowsPlayingSubtitle(*text))
        ShowOn(agent, true);
    // The line's text is read anew: a language chosen while it shows shows at once. A line that has no
    // text now (the new database lacks it) keeps what it showed.
    else if (playing && shown)
        if (const String now = GetDisplayText(); !now.empty() && now != mShownText) {
            text->SetTextString(now);
            mShownText = now;
        }
}

void Subtitle::HandOver(Agent& agent) {
    if (Globals().mbQuiet)
        return;
    // The earliest created line that is playing on the agent gets the text object; hidden lines
    // are passed over.
    for (Subtitle* const other : Globals().mList)
        if (other != this && other->mpDisplayAgent.get() == &agent && !other->mbHidden &&
            Contributes(*other)) {
            other->ShowOn(&agent, true);
            // Marked as already playing, or the next FollowPlayback would see a fresh start and
            // take the text object back from a script that had claimed it meanwhile.
            other->mbWasPlaying = true;
            return;
        }
}

bool Subtitle::ShowsPlayingSubtitle(const RenderObject_Text& text) {
    const PlaybackController* const shown = text.GetPlaybackController();
    if (!shown)
        return false;
    // A controller that belongs to no listed subtitle, or to one that no longer contributes,
    // leaves the text object free to take.
    for (const Subtitle* subtitle : Globals().mList)
        if (subtitle->mpController.get() == shown && Contributes(*subtitle))
            return true;
    return false;
}

bool Subtitle::ReadOlderLine(String* text, String* prefix) const {
    Ptr<LanguageResource> line = mLine.mhLine.GetObject();
    // Held while the line is read: the line belongs to it.
    const Handle<LanguageDatabase> database =
        mLine.mbDatabaseLine ? LanguageDatabase::GetCurrent() : Handle<LanguageDatabase>();
    // The named resource comes first; the database is searched only when that gives no line and
    // the subtitle was made for a database line.
    if (!line && database.GetObject())
        line = database.GetObject()->FindResource(mLine.mDatabaseLineID);
    if (!line)
        return false;
    if (text)
        *text = line->GetText();
    if (prefix)
        *prefix = line->GetPrefix();
    return true;
}

const LanguageRes* Subtitle::FindNewerLine(LanguageDB** database) const {
    const LanguageRes* const newer = mLine.mhNewerLine.GetObject();
    // A loaded resource supplies only its id; the line itself is looked up in the databases, which
    // also tells the caller whose localisation info to use. Id 0 means no line.
    const uint32_t id = newer ? newer->mID : mLine.mNewerLineID;
    return id != 0 ? LanguageDB::FindLanguageRes(id, database) : nullptr;
}

String Subtitle::GetText() const {
    // An older line that is found ends the search even when its text is empty; the newer databases
    // are asked only when there is none.
    if (String text; ReadOlderLine(&text, nullptr))
        return text;
    LanguageDB* database = nullptr;
    if (const LanguageRes* const newer = FindNewerLine(&database))
        return newer->GetText(database->GetLocalizeInfo());
    return String();
}

String Subtitle::GetPrefix() const {
    if (String prefix; ReadOlderLine(nullptr, &prefix))
        return prefix;
    LanguageDB* database = nullptr;
    if (const LanguageRes* const newer = FindNewerLine(&database))
        return newer->GetPrefix(database->GetLocalizeInfo());
    return String();
}

// Comments are stripped only here, so the constructor's check for missing text sees the full line.
String Subtitle::GetDisplayText() const {
    String text = GetText();
    if (ShouldStripDirectorsComments())
        StripBracketedText(text);
    return text;
}

// Answers true only when it released the text object, which is the caller's cue to hand it over;
// showing answers false.
bool Subtitle::ShowOn(Agent* agent, bool show) {
    RenderObject_Text* const text = agent ? RenderObject_Text::FindForAgent(*agent) : nullptr;
    if (!text)
        return false;
    if (show) {
        mShownText = GetDisplayText();
        text->SetPlaybackController(mpController.get());
        text->SetTextString(mShownText);
        return false;
    }
    // Only the owner may clear: text that another line or a script has put there since stays.
    if (text->GetPlaybackController() != mpController.get())
        return false;
    text->SetPlaybackController(nullptr);
    text->SetTextString(String());
    return true;
}

void Subtitle::BindDisplayAgent(Agent* agent) {
    Agent* const previous = mpDisplayAgent.get();
    if (agent == previous)
        return;
    // ShowOn answers false for a null agent, so previous is dereferenced only when there is one.
    if (ShowOn(previous, false))
        HandOver(*previous);
    mpDisplayAgent = agent;
    // Playback on the new agent counts as not yet begun, so a line that starts contributing later
    // can still claim the text object in FollowPlayback.
    mbWasPlaying = false;
    if (!agent)
        return;
    if (mpController && !mpController->GetScene())
        mpController->SetScene(agent->GetScene());
    // Binding takes the text object even from a line that is playing, unlike FollowPlayback. A
    // hidden line keeps its agent but writes nothing.
    if (!mbHidden)
        ShowOn(agent, true);
}

bool Subtitle::IsHiddenLine(uint32_t lineFlags) {
    // The line's own flag hides it whatever the preference says; without preferences, subtitles
    // are shown.
    if (lineFlags & LanguageResource::eFlag_HideSubtitles)
        return true;
    bool enabled = true;
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(kPropKeyEnableSubtitles, enabled);
    return !enabled;
}

int32_t Subtitle::GetCount() {
    return static_cast<int32_t>(Globals().mList.size());
}

// The index follows creation order and shifts down when an earlier subtitle ends, so keep the id
// rather than the index.
Subtitle* Subtitle::GetAt(int32_t index) {
    const std::vector<Subtitle*>& list = Globals().mList;
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)]
                                                                  : nullptr;
}

Subtitle* Subtitle::FindByID(int32_t id) {
    for (Subtitle* subtitle : Globals().mList)
        if (subtitle->mID == id)
            return subtitle;
    return nullptr;
}

// Compares the dialog instance id recorded at construction, not the subtitle's own id; of several
// playing lines the oldest is returned.
Subtitle* Subtitle::FindActiveByID(int32_t dialogInstanceID) {
    for (Subtitle* subtitle : Globals().mList)
        if (subtitle->mDialogInstanceID == dialogInstanceID && Contributes(*subtitle))
            return subtitle;
    return nullptr;
}

void Subtitle::AdvanceActiveSubtitles() {
    Subtitle* chosen = nullptr;
    float least = 0.0f;
    for (Subtitle* subtitle : Globals().mList) {
        if (!Contributes(*subtitle))
            continue;
        const float left = subtitle->mpController->GetLength() - subtitle->mpController->GetTime();
        // The first candidate is taken whatever its time, as least holds no real value yet. With 3
        // s left on one line and 0.5 s on another, the second is chosen; a tie keeps the older.
        if (!chosen || left < least) {
            chosen = subtitle;
            least = left;
        }
    }
    if (chosen)
        chosen->AdvanceToEnd();
}

void Subtitle::EndAll() {
    SubtitleGlobals& globals = Globals();
    globals.mbQuiet = true;
    // Each destructor takes its entry off the list, which is what ends this loop. While quiet,
    // text objects are still cleared, but no callback runs and no line is handed a text object.
    while (!globals.mList.empty())
        delete globals.mList.back();
    globals.mbQuiet = false;
}

CallbackList& Subtitle::GetCreateCallback() {
    return Globals().mCreate;
}
CallbackList& Subtitle::GetDestroyCallback() {
    return Globals().mDestroy;
}
CallbackList& Subtitle::GetBeginSequenceCallback() {
    return Globals().mBeginSequence;
}
CallbackList& Subtitle::GetEndSequenceCallback() {
    return Globals().mEndSequence;
}

void Subtitle::ClearScriptCallbacks() {
    SubtitleGlobals& globals = Globals();
    globals.mCreate.Clear();
    globals.mDestroy.Clear();
    globals.mBeginSequence.Clear();
    globals.mEndSequence.Clear();
}

// Afterwards a line without text is reported once more when it next plays.
void Subtitle::ClearReportedMissing() {
    SubtitleGlobals& globals = Globals();
    if (!globals.mReportedMissing.empty())
        ConsoleLine(eConsoleError, kLanguageChannel)
            << "Forgetting " << static_cast<uint64_t>(globals.mReportedMissing.size())
            << " subtitle lines reported without text";
    globals.mReportedMissing.clear();
}

int32_t Subtitle::GetReportedMissingCount() {
    return static_cast<int32_t>(Globals().mReportedMissing.size());
}
