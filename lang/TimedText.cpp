// Timed texts: the lines of an exchange shown in turn, each for a time that grows with its length.
#include "lang/TimedText.h"

#include "anim/PlaybackController.h"
#include "app/EnginePreferences.h"
#include "foundation/BracketedText.h"
#include "foundation/String.h"
#include "lang/DialogUI.h"
#include "lang/LineDialogIds.h"
#include "lang/Subtitle.h"

#include <algorithm>

float TimedText::GetLineSeconds(const String& text) {
    String stripped(text);
    StripBracketedText(stripped);
    return std::max(GetTimedTextMinSeconds(),
                    static_cast<float>(stripped.size()) * GetTimedTextSecondsPerLetter());
}

TimedText::TimedText(int32_t dialogInstanceID, const DCArray<Ptr<LanguageResource>>& lines)
    : mDialogInstanceID(dialogInstanceID), mLines(lines) {}

TimedText::~TimedText() {
    EndLine(false);
}

void TimedText::StartLine() {
    const Ptr<LanguageResource>& line = mLines[mLine];
    const String text = line ? line->GetText() : String();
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
    shown.mpDatabaseLine = line;
    const Subtitle* const subtitle =
        new Subtitle(mpController.get(), shown, Subtitle::IsHiddenLine(line ? line->GetFlags() : 0));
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
        if (mpController)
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
