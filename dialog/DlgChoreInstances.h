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
    // A new controller (the one held before let go), with the Dlg manager's playing id set to this
    // instance's run while the chore is put on it.
    PlaybackController* StartController(Chore& chore, int32_t priority, const Map<String, String>* remap);
    void ReleaseController();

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

// Installs the chore node's maker (false removes it).
void InstallDlgChoreRuntime(bool install);
