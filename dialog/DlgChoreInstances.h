// The run-time side of Dlg nodes that play a chore: the chore player base (the controller, dialog pause,
// resume and stop forwarded to it, and the early end at the chore's "Chore Crossfade" track) and the
// chore node's instance.
#pragma once
#include <cstdint>

#include "dialog/DlgNodeInstance.h"
#include "foundation/ContainersFwd.h"
#include "object/Handle.h"

class Chore;
class DlgNodeChore;
class PlaybackController;

class DlgNodeInstanceChorePlayer : public DlgNodeInstance {
public:
    // The crossfade time before any was read.
    static constexpr float kNoCrossfade = -1.0f;

    DlgNodeInstanceChorePlayer(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);
    // Lets the controller go without stopping it: a chore fading out (or still playing) runs on.
    ~DlgNodeInstanceChorePlayer() override;

    void KindHook() override {}
    void Pause() override;
    void Resume() override;
    // Stops and kills an unfinished chore; the controller is let go in any case.
    void Stop() override;
    virtual Handle<Chore> GetChore() = 0;

    // Right after the chore started: the time of the last key of the "Chore Crossfade" track of the
    // chore's scene agent, when it has one.
    void ReadCrossfadeTime();
    // While the chore plays: once the controller reaches the crossfade time, the node is done and the
    // chore fades out over the rest of its length, one priority up.
    void CheckCrossfade();

    PlaybackController* GetController() const { return mpController.get(); }
    float GetCrossfadeTime() const { return mCrossfadeTime; }

protected:
    // The opening of the kinds' updates: false, with the answer, when the instance retired or the run is a
    // look-ahead (which finishes the node, counting it in text mode); true in play mode, where a node that
    // has not begun is counted.
    bool OpenUpdate(int32_t& answer);
    // The step while the chore plays: the crossfade, then done once the controller has finished.
    void UpdatePlaying();
    // A new controller (the one held before let go); `prepare` (when given) sees it first. The chore is put
    // on it with the Dlg manager's playing id set to this instance's run, so the lines it starts carry it.
    PlaybackController* StartController(Chore& chore, int32_t priority, const Map<String, String>* remap,
                                        void (*prepare)(PlaybackController&, Chore&) = nullptr);
    void ReleaseController();
    // Right after StartController: true, with the controller let go by the stop operation, when a callback
    // of the chore's own start (a script hearing of its first line) ended it. Such a chore stays ended:
    // played again, its controller would run the chore's length (or loop) with nothing on it; the node is
    // then done at once.
    bool EndedWhileStarting();

private:
    Ptr<PlaybackController> mpController;
    float mCrossfadeTime = kNoCrossfade;
};

class DlgNodeInstanceChore final : public DlgNodeInstanceChorePlayer {
public:
    using DlgNodeInstanceChorePlayer::DlgNodeInstanceChorePlayer;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    int32_t Update() override;
    Handle<Chore> GetChore() override;
    DlgNodeChore* GetChoreNode() const;
};

class DlgNodeExchange;

// Plays the exchange node's own chore, or else one made in memory for its lines, and waits until the
// controller has finished.
class DlgNodeInstanceExchange final : public DlgNodeInstanceChorePlayer {
public:
    // The name the generated chore is kept under on its controller.
    static constexpr const char* kGeneratedChoreName = "Exchange-generated chore";

    using DlgNodeInstanceChorePlayer::DlgNodeInstanceChorePlayer;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    int32_t Update() override;
    void Stop() override;
    Handle<Chore> GetChore() override;
    DlgNodeExchange* GetExchangeNode() const;
    // An empty chore with a handle of its own for an exchange with line entries; an empty handle otherwise.
    Handle<Chore> BuildExchangeChore();
};

// Installs the makers of the chore and exchange nodes (false removes them).
void InstallDlgChoreRuntime(bool install);
