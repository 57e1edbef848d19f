// Timed texts: the lines of an exchange shown in turn, each for a time that grows with its length.
#include "lang/TimedText.h"

#include "anim/PlaybackController.h"
#include "app/EnginePreferences.h"
#include "foundation/BracketedText.h"
#include "foundation/String.h"
#include "lang/DialogUI.h"
#include "lang/LanguageDatabase.h"
#include "lang/LineDialogIds.h"
#include "lang/Subtitle.h"

#include <algorithm>

float TimedText::GetLineSeconds(const String& text) {
    String stripped(text);
    StripBracketedText(stripped);
    return std::max(GetTimedTextMinSeconds(),
                    static_cast<float>(stripped.size()) * GetTimedTextSecondsPerLetter());
}

TimedText::TimedText(int32_t dialogInstanceID, const DCArray<int32_t>& lineIds)
    : mDialogInstanceID(dialogInstanceID), mLines(lineIds) {}

TimedText::~TimedText() {
    EndLine(false);
}

void TimedText::StartLine() {
    const int32_t id = mLines[mLine];
    const Handle<LanguageDatabase> database = LanguageDatabase::GetCurrent();
    const Ptr<LanguageResource> line =
        database.GetObject() ? database.GetObject()->FindResource(id) : nullptr;
    const String text = line ? line->GetText() : String();
    const uint32_t flags = line ? line->GetFlags() : 0;
    mpController = new PlaybackController();
    if (!mpController)
        return;
    mpController->SetLength(GetLineSeconds(text));
    mpController->SetFlags(PlaybackController::eCtrl_Voice);
    if (mDialogInstanceID != -1)
        TagControllerWithDialog(*mpController, mDialogInstanceID);
    // Running at once: the line's time starts with this frame.
    mpController->SetRunning(true);
    SubtitleLine shown;
    shown.mbDatabaseLine = true;
    shown.mDatabaseLineID = id;
    Subtitle* const subtitle = new Subtitle(mpController.get(), shown, Subtitle::IsHiddenLine(flags));
    // A script that heard of the subtitle may have ended the timed text (its dialog finished, or every
    // dialog was reset): the line just started ends with it.
    if (mbDone) {
        subtitle->AdvanceToEnd();
        return;
    }
    mSubtitleID = subtitle->GetID();
}

void TimedText::EndLine(bool finishController) {
    if (!mpController)
        return;
    if (Subtitle* const subtitle = Subtitle::FindByID(mSubtitleID))
        subtitle->AdvanceToEnd();
    if (finishController && !mpController->HasFlags(PlaybackController::eCtrl_Finished))
        mpController->Finish();
    mpController = nullptr;
    mSubtitleID = 0;
}

bool TimedText::Update() {
    if (mbDone)
        return true;
    if (mpController && mpController->GetTime() < mpController->GetLength() &&
        !mpController->HasFlags(PlaybackController::eCtrl_Finished))
        return false;
    EndLine(true);
    while (++mLine < mLines.GetSize()) {
        StartLine();
        // Ended while the line started: whoever ended it has told the run, or nobody is to be told.
        if (mbDone || mpController)
            return false;
    }
    mbDone = true;
    mLines.Clear();
    return true;
}

void TimedText::Finish() {
    EndLine((*GetTimedTextOptions() & kTimedTextPlaysChores) != 0);
    mLines.Clear();
    mbDone = true;
}
