// The dialog user interface: callback lists, the script's test callback and the timed texts.
#include "lang/DialogUI.h"

#include "foundation/String.h"
#include "lang/CallWithID.h"
#include "lang/TimedText.h"
#include "script/ScriptManager.h"

#include <algorithm>

TimedTextHooks gTimedTextHooks;

uint32_t* GetTimedTextOptions() {
    static uint32_t sOptions = 0;
    return &sOptions;
}

DialogUI& DialogUI::Get() {
    static DialogUI sInterface;
    return sInterface;
}

DialogUI::DialogUI() = default;

DialogUI::~DialogUI() = default;

void DialogUI::Update() {
    // A timed text's end may add or finish timed texts (the run goes on to its next exchange): walk by
    // index over what is there now, then tell the runs.
    std::vector<int32_t> done;
    mbUpdating = true;
    for (size_t i = 0; i < mTimedTexts.size(); ++i) {
        TimedText& text = *mTimedTexts[i];
        if (!text.IsDone() && text.Update())
            done.push_back(text.GetDialogInstanceID());
    }
    mbUpdating = false;
    // The runs are told while the ended texts still live: a run asks whether the text it holds still
    // plays, and a text freed first could have its address taken by the next exchange's new text.
    std::vector<std::unique_ptr<TimedText>> ended = std::move(mDropped);
    mDropped.clear();
    TakeFinished(ended);
    for (const int32_t id : done)
        gTimedTextHooks.ExchangeDone(id);
}

void DialogUI::TakeFinished(std::vector<std::unique_ptr<TimedText>>& out) {
    // The update walks the list by index: it takes them out itself once it is through.
    if (mbUpdating)
        return;
    for (std::unique_ptr<TimedText>& text : mTimedTexts)
        if (text->IsDone())
            out.push_back(std::move(text));
    std::erase(mTimedTexts, nullptr);
}

void DialogUI::RemoveFinished() {
    std::vector<std::unique_ptr<TimedText>> ended;
    TakeFinished(ended);
}

void DialogUI::NotifyNewChoices(int32_t instanceID) {
    CallWithID(Get().mNewChoice, instanceID);
}
void DialogUI::NotifyDlgBegin(int32_t instanceID) {
    CallWithID(Get().mDlgBegin, instanceID);
}
void DialogUI::NotifyDlgEnd(int32_t instanceID) {
    CallWithID(Get().mDlgEnd, instanceID);
}
void DialogUI::NotifyBranchBegin(int32_t instanceID) {
    CallWithID(Get().mBranchBegin, instanceID);
}
void DialogUI::NotifyBranchEnd(int32_t instanceID) {
    CallWithID(Get().mBranchEnd, instanceID);
}
void DialogUI::NotifyItemBegin(int32_t instanceID) {
    CallWithID(Get().mItemBegin, instanceID);
}
void DialogUI::NotifyItemEnd(int32_t instanceID) {
    CallWithID(Get().mItemEnd, instanceID);
}
void DialogUI::NotifyExchangeBegin(int32_t instanceID) {
    CallWithID(Get().mExchangeBegin, instanceID);
}
void DialogUI::NotifyExchangeEnd(int32_t instanceID) {
    CallWithID(Get().mExchangeEnd, instanceID);
}

void DialogUI::SetDlgTestCallback(const String& functionName) {
    DialogUI& ui = Get();
    if (ui.mTestCallbackRef != 0)
        ScriptManager::ReleaseRef(ui.mTestCallbackRef);
    ui.mTestCallbackRef = ScriptManager::RefGlobalFunction(functionName);
}

void DialogUI::CallDlgTestCallback(const String& first, const String& second) {
    if (const int ref = Get().mTestCallbackRef; ref != 0)
        ScriptManager::CallRefWithStrings(ref, first, second);
}

void DialogUI::ForgetScriptCallback() {
    Get().mTestCallbackRef = 0;
}

TimedText* DialogUI::AddTimedText(int32_t instanceID, const DCArray<int32_t>& lineIds) {
    DialogUI& ui = Get();
    ui.mTimedTexts.push_back(std::make_unique<TimedText>(instanceID, lineIds));
    return ui.mTimedTexts.back().get();
}

std::vector<int32_t> DialogUI::FinishTimedTextsOf(int32_t instanceID,
                                                  std::vector<std::unique_ptr<TimedText>>& ended) {
    std::vector<int32_t> finished;
    for (const std::unique_ptr<TimedText>& text : mTimedTexts)
        if (text->GetDialogInstanceID() == instanceID && !text->IsDone()) {
            text->Finish();
            finished.push_back(instanceID);
        }
    TakeFinished(ended);
    return finished;
}

void DialogUI::FinishDialogTimedTexts(int32_t instanceID) {
    // Freed only once the run has heard, as in the update.
    std::vector<std::unique_ptr<TimedText>> ended;
    for (const int32_t id : Get().FinishTimedTextsOf(instanceID, ended))
        gTimedTextHooks.ExchangeDone(id);
}

TimedText* DialogUI::FindTimedText(int32_t instanceID) {
    for (const std::unique_ptr<TimedText>& text : Get().mTimedTexts)
        if (text->GetDialogInstanceID() == instanceID)
            return text.get();
    return nullptr;
}

bool DialogUI::IsTimedTextPlaying(const TimedText* text) {
    for (const std::unique_ptr<TimedText>& held : Get().mTimedTexts)
        if (held.get() == text)
            return !held->IsDone();
    return false;
}

void DialogUI::DropTimedText(const TimedText* text) {
    DialogUI& ui = Get();
    for (const std::unique_ptr<TimedText>& held : ui.mTimedTexts)
        if (held.get() == text && !held->IsDone())
            held->Finish();
    ui.RemoveFinished();
}

void DialogUI::Reset() {
    DialogUI& ui = Get();
    if (ui.mbUpdating) {
        for (std::unique_ptr<TimedText>& text : ui.mTimedTexts) {
            text->Finish();
            ui.mDropped.push_back(std::move(text));
        }
    }
    ui.mTimedTexts.clear();
}
