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
    mDropped.clear();
    RemoveFinished();
    for (const int32_t id : done)
        gTimedTextHooks.ExchangeDone(id);
}

void DialogUI::RemoveFinished() {
    if (mbUpdating)
        return;
    std::erase_if(mTimedTexts, [](const std::unique_ptr<TimedText>& text) { return text->IsDone(); });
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

std::vector<int32_t> DialogUI::FinishTimedTextsOf(int32_t instanceID) {
    std::vector<int32_t> finished;
    for (const std::unique_ptr<TimedText>& text : mTimedTexts)
        if (text->GetDialogInstanceID() == instanceID && !text->IsDone()) {
            text->Finish();
            finished.push_back(instanceID);
        }
    RemoveFinished();
    return finished;
}

void DialogUI::FinishDialogTimedTexts(int32_t instanceID) {
    for (const int32_t id : Get().FinishTimedTextsOf(instanceID))
        gTimedTextHooks.ExchangeDone(id);
}

void DialogUI::DropDialogTimedTexts(int32_t instanceID) {
    Get().FinishTimedTextsOf(instanceID);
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
