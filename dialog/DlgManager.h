// DlgManager: the one engine-wide runner of the Dlg dialogs the scripts play. It is the top-level executor
// (it carries out jumps and exit commands), the generator of dialog instance ids and a periodic object
// stepped once per frame; stop requests made while it steps are queued and carried out after the step.
// Also the Dlg callback lists, the node class-bit table and the small services kept beside the manager.
#pragma once
#include <cstdint>

#include "dialog/DlgExecutor.h"
#include "foundation/CallbackList.h"
#include "foundation/DCArray.h"
#include "foundation/Periodic.h"
#include "foundation/UID.h"
#include "object/Handle.h"

class PropertySet;
class String;
struct Range;

// Bit of the behaviour flags: a language alias may lead on to aliases without end.
inline constexpr int32_t kDlgBehavior_AllowEndlessLangAliasChain = 0x1;

// Main thread only.
class DlgManager final : public DlgExecutor, public UID::Generator, public Periodic {
public:
    struct StopCommand {
        int32_t mInstanceID = -1;
        bool mbRemoveNow = false;
        bool mbRunEndCallbacks = false;
    };

    DlgManager();
    ~DlgManager() override;

    // The manager; null while the Dlg system is not in use.
    static DlgManager* GetInstance();

    // While the manager steps, queued and carried out after the step; otherwise at once.
    void StopInstance(int32_t id, bool removeNow, bool runEndCallbacks) override;
    // Played dialogs (mode 1): the dialog-begin callbacks.
    void OnInstanceStarted(const Ptr<DlgInstance>& instance) override;
    // Played dialogs (mode 1): choices cleared, the run's idles ended, the dialog-end callbacks, then the
    // post-exit script calls.
    void OnInstanceRetired(const Ptr<DlgInstance>& instance) override;

    // The frame step: choices refreshed, instances stepped, then the queued stops.
    void Update() override;
    // Once per frame per running instance (paused or not): every offered choice whose conditions hold
    // asks for a jump (type 1, priority 500) to its pre-choice chain when that is visible, else to its
    // own chain, with the rest (its chain, the visible post-choice chain) pending; its node's offer ends.
    void RefreshChoices(const Ptr<DlgInstance>& instance);
    // Both choice lists of the instance go, with the choices they hold.
    void ClearChoicesOnRetire(const Ptr<DlgInstance>& instance);
    void ExecuteStopCommands();
    bool IsUpdating() const { return mbUpdating; }
    int GetNumQueuedStops() const { return mStopCommands.GetSize(); }

    // Empties "all_dlg_state.prop": execution counts and dies-off marks start again.
    static void ClearRuntimeState();

    // The instance whose chore or exchange node last started playing (-1: none).
    int32_t GetPlayingInstanceID() const;
    void SetPlayingInstanceID(int32_t id);

    int32_t GetBehaviorFlags() const { return mBehaviorFlags; }
    void SetBehaviorFlags(int32_t flags) { mBehaviorFlags |= flags; }
    bool IsInitialised() const { return mbInitialised; }

private:
    friend void CreateDlgManager();
    friend void DestroyDlgManager();

    bool mbInitialised = false;
    int32_t mBehaviorFlags = 0;
    bool mbUpdating = false;
    DCArray<StopCommand> mStopCommands;
};

// Start-up (twice: after the audio and after the project script): with the Dlg system selected and no
// manager yet, creates it, registers the chain contexts, the class bits and the node and child kinds.
void CreateDlgManager();
// Shutdown: the callback lists cleared (no dialog-end callback runs), every instance removed (post-exit
// calls still run), the kind registry emptied, the manager deleted.
void DestroyDlgManager();
// Every Dlg dialog stops and the exchange chore agent remap is cleared (scene reset, save-game load); the
// script threads waiting for a dialog go on at the next thread pass, as at its end.
void ResetDlgRuntime();

// The process-wide Dlg callback lists, each called with the dialog instance id.
CallbackList& GetDlgChoicesAvailableCallbacks();
CallbackList& GetDlgChoicesChangedCallbacks();
CallbackList& GetDlgDialogBeginCallbacks();
CallbackList& GetDlgDialogEndCallbacks();
// The four lists and the node-begin and node-end script callbacks.
void ClearDlgCallbacks();

// Node type id t (1..17) maps to bit t - 1 of a node-type mask; 0 before the manager fills the table or
// for another id.
int32_t GetDlgNodeClassBit(int32_t typeID);

// The text a player is shown, and the delimited segments of a text (the language resources' use).
void DlgStripBracketedText(String& text);
void DlgExtractDelimitedText(const String& text, DCArray<String>& out, const char* open, const char* close,
                             DCArray<Range>* ranges = nullptr);

// The set the text tools' file-conflict routine keeps its answers in; made on first use.
Handle<PropertySet> GetConflictAnswerProps();
// Shutdown: the conflict-answer set goes.
void DeleteDlgSystemProperties();
