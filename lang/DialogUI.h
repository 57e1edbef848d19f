// DialogUI: the dialog user interface of the legacy dialog system: nine callback lists that scripts fill
// and the dialog runtime calls with an instance id, the script's test callback, and the timed texts it
// shows (updated once a frame).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/CallbackList.h"
#include "foundation/DCArray.h"
#include "foundation/Periodic.h"

class String;
class TimedText;

// What the dialog library adds: a timed text that has played its lines (or was finished) tells the run
// that played the exchange, once.
struct TimedTextHooks {
    void (*ExchangeDone)(int32_t dialogInstanceID) = [](int32_t) {};
};
extern TimedTextHooks gTimedTextHooks;

// Bit of the timed-text options word: legacy exchanges' timed texts play as created chores.
inline constexpr uint32_t kTimedTextPlaysChores = 0x1;
// The options word itself, read and written through its address.
uint32_t* GetTimedTextOptions();

class DialogUI : public Periodic {
public:
    // The one interface of the process, made on first use.
    static DialogUI& Get();

    DialogUI();
    ~DialogUI() override;
    // Plays every timed text on; a finished one tells the run and goes.
    void Update() override;

    CallbackList& GetNewChoiceCallbacks() { return mNewChoice; }
    CallbackList& GetDlgBeginCallbacks() { return mDlgBegin; }
    CallbackList& GetDlgEndCallbacks() { return mDlgEnd; }
    CallbackList& GetBranchBeginCallbacks() { return mBranchBegin; }
    CallbackList& GetBranchEndCallbacks() { return mBranchEnd; }
    CallbackList& GetItemBeginCallbacks() { return mItemBegin; }
    CallbackList& GetItemEndCallbacks() { return mItemEnd; }
    CallbackList& GetExchangeBeginCallbacks() { return mExchangeBegin; }
    CallbackList& GetExchangeEndCallbacks() { return mExchangeEnd; }

    // Each calls one list of the interface with the instance id.
    static void NotifyNewChoices(int32_t instanceID);
    static void NotifyDlgBegin(int32_t instanceID);
    static void NotifyDlgEnd(int32_t instanceID);
    static void NotifyBranchBegin(int32_t instanceID);
    static void NotifyBranchEnd(int32_t instanceID);
    static void NotifyItemBegin(int32_t instanceID);
    static void NotifyItemEnd(int32_t instanceID);
    static void NotifyExchangeBegin(int32_t instanceID);
    static void NotifyExchangeEnd(int32_t instanceID);
    // The same three under the names the dialog runtime binds.
    static void CallNewChoiceCallbacks(int32_t instanceID) { NotifyNewChoices(instanceID); }
    static void CallDlgBeginCallbacks(int32_t instanceID) { NotifyDlgBegin(instanceID); }
    static void CallDlgEndCallbacks(int32_t instanceID) { NotifyDlgEnd(instanceID); }

    // The script function of that global name becomes the test callback; the previous reference is
    // released first.
    static void SetDlgTestCallback(const String& functionName);
    // Calls the test callback with two texts; nothing without one.
    static void CallDlgTestCallback(const String& first, const String& second);
    // The script host goes: the reference is forgotten without a release.
    static void ForgetScriptCallback();
    int GetTestCallbackRef() const { return mTestCallbackRef; }

    // A new timed text of the run's exchange lines (ids of the current legacy database's lines), played
    // from the next update.
    static TimedText* AddTimedText(int32_t instanceID, const DCArray<int32_t>& lineIds);
    // Ends every timed text of the run: each tells the run once, then goes.
    static void FinishDialogTimedTexts(int32_t instanceID);
    static TimedText* FindTimedText(int32_t instanceID);
    // Whether the timed text still plays: held and not finished.
    static bool IsTimedTextPlaying(const TimedText* text);
    // Ends that one timed text, when it still plays, without telling its run: it goes at the next update.
    static void DropTimedText(const TimedText* text);
    int32_t GetTimedTextCount() const { return static_cast<int32_t>(mTimedTexts.size()); }
    // Deletes every timed text without telling anyone.
    static void Reset();

private:
    void RemoveFinished();
    // Moves the finished texts out into the list, which then owns them.
    void TakeFinished(std::vector<std::unique_ptr<TimedText>>& out);
    // Finishes the run's texts that are not done, moving the finished ones into `ended`; the ids of
    // those finished, one per text.
    std::vector<int32_t> FinishTimedTextsOf(int32_t instanceID,
                                            std::vector<std::unique_ptr<TimedText>>& ended);

    bool mbUpdating = false;
    std::vector<std::unique_ptr<TimedText>> mDropped; // reset during an update: deleted after it
    CallbackList mNewChoice;
    CallbackList mDlgBegin;
    CallbackList mDlgEnd;
    CallbackList mBranchBegin;
    CallbackList mBranchEnd;
    CallbackList mItemBegin;
    CallbackList mItemEnd;
    CallbackList mExchangeBegin;
    CallbackList mExchangeEnd;
    int mTestCallbackRef = 0; // 0: none
    std::vector<std::unique_ptr<TimedText>> mTimedTexts;
};
