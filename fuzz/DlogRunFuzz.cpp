// Fuzz target: the bytes read as a ".dlog" and played: its first nodes each started as a dialog and as a
// look-ahead, then some frames stepped, so that damaged links, kinds, children and visibility data meet the
// runtime.
#include <algorithm>

#include "dialog/Dlg.h"
#include "dialog/DlgContext.h"
#include "dialog/DlgExecutor.h"
#include "dialog/DlgNodeCriteria.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/DlgFuzzGame.h"
#include "fuzz/support/DlgSeedGraph.h"
#include "fuzz/support/FuzzTarget.h"

namespace {

// The nodes of a file that are started, and the frames stepped after them.
constexpr int kDlogRunMaxStarts = 16;
constexpr int kDlogRunFrames = 4;
constexpr float kDlogRunFrameSeconds = 0.25f;
// The node kind the look-ahead looks for: every kind.
constexpr int32_t kDlogRunAnyKind = 20;

} // namespace

// Whatever the graph, every start and look-ahead returns, the frames end, and the game is torn down
// cleanly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    DlgFuzzGame game;
    auto* const dlg = new Dlg;
    if (!FuzzReadObject(data, size, "fuzz.dlog", *dlg)) {
        delete dlg;
        return 0;
    }
    dlg->mName = "fuzz.dlog";
    const Handle<Dlg> handle(game.mCache.AddObject(String("fuzz.dlog"), dlg, GetMetaClassDescription<Dlg>()));
    DlgNodeCriteria anyKind;
    anyKind.AddClassID(kDlogRunAnyKind);
    const int starts = std::min(dlg->mNodes.GetSize(), kDlogRunMaxStarts);
    for (int i = 0; i < starts; ++i) {
        const DlgObjID start = dlg->mNodes[i]->mDlgObjID;
        game.mpManager->RunDlg(Ptr<DlgContext>(new DlgContext(handle, eDlgMode_Run, game.mpManager)), start,
                               true);
        DlgEvaluationResult found;
        game.mpManager->EvaluateToNode(
            found, Ptr<DlgContext>(new DlgContext(handle, eDlgMode_Evaluate, game.mpManager)), Handle<Dlg>(),
            anyKind, start, DlgObjID::Null(), false);
    }
    for (int i = 0; i < kDlogRunFrames; ++i)
        game.Frame(kDlogRunFrameSeconds);
    return 0;
}

// The seed graph; the same with a chain whose links come round (the notes lead back to the cancel-choices
// node at the chain's start, every node between finishing at once); and
// with a conditional case whose chain runs its conditional again as a subroutine.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    for (int variant = 0; variant < 3; ++variant) {
        DlgFuzzGame game;
        Dlg dlg;
        BuildDlgSeedGraph(dlg);
        if (variant == 1) {
            dlg.FindNode(DlgObjID("notes"))->mNext.SetTarget(DlgObjID("cancel"));
        } else if (variant == 2) {
            auto* const jump = dynamic_cast<DlgNodeJump*>(dlg.FindNode(DlgObjID("jump")));
            auto* const conditional =
                dynamic_cast<DlgNodeConditional*>(dlg.FindNode(DlgObjID("conditional")));
            DlgChild* const kase = conditional->mCases.GetChild(0);
            kase->mDlgObjID = DlgObjID("case");
            kase->mLink.SetTarget(jump->mDlgObjID);
            jump->mPrev.SetTarget(kase->mDlgObjID);
            jump->mFlags.mFlags |= kDlgNodeFlag_ChainStart;
            jump->mJumpTargetClass = DlgNodeJump::eToParent;
            jump->mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
            dlg.RebuildOwnerIndex();
        }
        FuzzAppendSeed(dlg, 0, "seed.dlog", out);
    }
}
