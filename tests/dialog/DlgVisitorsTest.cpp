// Dlg visitors and the look-ahead: the per-kind slots falling back to the node-instance operation, the
// node finder with and without stop-at-first, the property collector with an empty and a filled template,
// and the evaluations of the executor (first node, every node, unplayed nodes, commands left alone).
#include <gtest/gtest.h>

#include "dialog/DlgCommandList.h"
#include "dialog/DlgNodeCallbacks.h"
#include "dialog/DlgObjectProps.h"
#include "dialog/DlgSimpleNodeInstances.h"
#include "dialog/DlgVisitors.h"
#include "tests/dialog/DlgSystemTestSupport.h"
#include "tests/dialog/DlgTestKinds.h"

namespace {

using Visitors = dlgsys::DlgSystemTest;

// Sees every node kind through the node-instance operation; counts text instances through their own.
struct KindWatcher : DlgContextVisitor {
    void VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) override {
        mTypes.push_back(instance->GetNode()->GetTypeID());
    }
    std::vector<int32_t> mTypes;
};
struct TextWatcher : KindWatcher {
    void VisitText(const Ptr<DlgNodeInstanceText>&) override { ++mTexts; }
    int mTexts = 0;
};

// A choices node's stand-in instance: finishes at once, shows itself to visitors, makes plain child
// instances.
class LookAheadChoicesInstance : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override {
        visitor->VisitNodeInstance(Ptr<DlgNodeInstance>(this));
    }
    int32_t Update() override {
        StartUpdate(false);
        SetState(eDlgNodeState_Finished);
        return GetState();
    }
    Ptr<DlgChildInstance> CreateChildInstance(const DlgObjID& childID) override {
        Ptr<DlgChildInstance> out;
        if (DlgNode* const node = GetNode())
            DlgMakeChildInstance<DlgChildInstance>(out, Ptr<DlgContext>(this), GetDlg(), node, childID);
        return out;
    }
};
void MakeLookAheadChoices(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                          const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<LookAheadChoicesInstance>(out, parent, dlg, &node);
}

DlgNodeCriteria TextCriteria() {
    DlgNodeCriteria criteria;
    criteria.AddClassID(12);
    return criteria;
}

std::vector<std::string> Names(const DCArray<DlgObjIDAndDlg>& found, Dlg& dlg) {
    std::vector<std::string> out;
    for (const DlgObjIDAndDlg& f : found) {
        const DlgNode* const node = dlg.FindNode(f.mID);
        out.push_back(node ? (node->mName == Symbol("t1")   ? "t1"
                              : node->mName == Symbol("t2") ? "t2"
                                                            : "?")
                           : "gone");
    }
    return out;
}

// A visitor that overrides only the node-instance operation sees every one of the ten kinds; one that
// overrides a kind's slot sees that kind there instead.
TEST_F(Visitors, KindSlotsFallBackToNodeInstance) {
    DlgNode* const nodes[] = {Add<DlgNodeExit>("exit"),   Add<DlgNodeIdle>("idle"),
                              Add<DlgNodeJump>("jump"),   Add<DlgNodeLogic>("logic"),
                              Add<DlgNodeNotes>("notes"), Add<DlgNodeScript>("script"),
                              Add<DlgNodeStart>("start"), Add<DlgNodeWait>("wait"),
                              Add<DlgNodeText>("text"),   Add<DlgNodeMarker>("marker")};
    const Ptr<KindWatcher> all(new KindWatcher);
    const Ptr<TextWatcher> texts(new TextWatcher);
    for (DlgNode* const node : nodes) {
        Ptr<DlgNodeInstance> instance;
        node->CreateInstance(instance, NewRun(eDlgMode_Evaluate), Handle<Dlg>());
        ASSERT_NE(instance, nullptr);
        instance->AcceptVisitor(all);
        instance->AcceptVisitor(texts);
    }
    EXPECT_EQ(all->mTypes, (std::vector<int32_t>{5, 6, 7, 8, 14, 9, 11, 13, 12, 17}));
    EXPECT_EQ(texts->mTexts, 1);
    EXPECT_EQ(texts->mTypes, (std::vector<int32_t>{5, 6, 7, 8, 14, 9, 11, 13, 17}));
}

// With stop-at-first the finder asks every match to retire and adds one stop command (type 4, 2000) for
// each; a node that does not pass changes nothing. Without it nothing is asked or added.
TEST_F(Visitors, FinderStopAtFirstRetiresAndStops) {
    DlgNodeText* const text = Add<DlgNodeText>("t1");
    DlgNodeNotes* const notes = Add<DlgNodeNotes>("notes");
    for (const bool stopAtFirst : {true, false}) {
        const Ptr<DlgContext> run = NewRun(eDlgMode_Evaluate);
        const Ptr<DlgContextVisitor> visitor = run->AddVisitor(GetDlgVisitorNodeFinderCritFactory());
        auto* const finder = static_cast<DlgVisitorNodeFinderCrit*>(visitor.get());
        EXPECT_TRUE(finder->mbStopAtFirst);
        finder->mCriteria = TextCriteria();
        finder->mbStopAtFirst = stopAtFirst;
        Ptr<DlgNodeInstance> skipped;
        notes->CreateInstance(skipped, run, Handle<Dlg>());
        skipped->AcceptVisitor(visitor);
        EXPECT_FALSE(skipped->mbRetireRequest);
        EXPECT_TRUE(run->GetCommandList()->IsEmpty());
        for (int i = 0; i < 2; ++i) {
            Ptr<DlgNodeInstance> match;
            text->CreateInstance(match, run, Handle<Dlg>());
            match->AcceptVisitor(visitor);
            EXPECT_EQ(match->mbRetireRequest, stopAtFirst);
        }
        EXPECT_EQ(finder->mResults.GetSize(), 2);
        std::vector<std::pair<int32_t, int32_t>> commands;
        run->GetCommandList()->ForEach(
            [&](const DlgCommand& c) { commands.emplace_back(c.mType, c.mPriority); });
        if (stopAtFirst)
            EXPECT_EQ(commands, (std::vector<std::pair<int32_t, int32_t>>{{4, 2000}, {4, 2000}}));
        else
            EXPECT_TRUE(commands.empty());
    }
}

// The collector with an empty template takes every key of every visited set, later ones overwriting; with
// a template key only that key is collected.
TEST_F(Visitors, CollectorTemplateFilters) {
    DlgNodeText* const a = Add<DlgNodeText>("a");
    DlgNodeText* const b = Add<DlgNodeText>("b", a);
    PropertySet* const first = a->mDlgObjectProps.GetOrCreateProps(DlgObjectProps::eUserProps);
    first->SetKeyValue(Symbol("x"), int32_t(1));
    first->SetKeyValue(Symbol("y"), int32_t(2));
    PropertySet* const second = b->mDlgObjectProps.GetOrCreateProps(DlgObjectProps::eUserProps);
    second->SetKeyValue(Symbol("y"), int32_t(3));
    second->SetKeyValue(Symbol("z"), int32_t(4));
    // Production properties are not of the kind collected.
    b->mDlgObjectProps.GetOrCreateProps(DlgObjectProps::eProductionProps)
        ->SetKeyValue(Symbol("w"), int32_t(9));
    for (const bool filtered : {false, true}) {
        const Ptr<DlgContext> run = NewRun(eDlgMode_Evaluate);
        const Ptr<DlgContextVisitor> visitor = run->AddVisitor(GetDlgVisitorPropCollectorFactory());
        auto* const collector = static_cast<DlgVisitorPropCollector*>(visitor.get());
        collector->mPropsKind = DlgObjectProps::eUserProps;
        if (filtered)
            collector->mTemplateProps.SetKeyValue(Symbol("y"), int32_t(0));
        DlgExecutor executor;
        executor.Evaluate(run, DlgObjID("a"), DlgObjID::Null());
        PropertySet& got = collector->mCollectedProps;
        int32_t y = 0;
        EXPECT_TRUE(got.GetKeyValue(Symbol("y"), y, false));
        EXPECT_EQ(y, 3);
        EXPECT_EQ(got.ExistKey(Symbol("x"), false), !filtered);
        EXPECT_EQ(got.ExistKey(Symbol("z"), false), !filtered);
        EXPECT_FALSE(got.ExistKey(Symbol("w"), false));
        EXPECT_EQ(got.GetNumKeys(false), filtered ? 1 : 3);
    }
}

// The first text node after a jump is found; every text node is collected in the order reached; the
// parent's command list is as it was and no dialog-begin or node callback runs.
TEST_F(Visitors, EvaluationsFindCollectAndLeaveNoTrace) {
    DlgNodeStart* const start = Add<DlgNodeStart>("start");
    DlgNodeJump* const jump = Add<DlgNodeJump>("jump", start);
    Add<DlgNodeText>("passed over", jump);
    DlgNodeNotes* const notes = Add<DlgNodeNotes>("notes");
    DlgNodeText* const t1 = Add<DlgNodeText>("t1", notes);
    Add<DlgNodeText>("t2", t1);
    jump->mJumpToName = Symbol("notes");
    dlgsys::IdLog begun;
    begun.Watch(GetDlgDialogBeginCallbacks());

    const Ptr<DlgContext> parent = NewRun();
    parent->GetCommandList()->Insert(eDlgCmd_EndNode, 1000);
    DlgEvaluationResult result;
    mpManager->EvaluateToNode(result, parent, Handle<Dlg>(), TextCriteria(), DlgObjID("start"),
                              DlgObjID::Null(), false);
    EXPECT_EQ(result.mpNode.get(), t1);
    EXPECT_EQ(result.mhDlg.GetObject(), mDlg);
    DCArray<DlgObjIDAndDlg> all;
    mpManager->CollectNodes(all, parent, mhDlg, TextCriteria(), DlgObjID("notes"), DlgObjID::Null(), true);
    EXPECT_EQ(Names(all, *mDlg), (std::vector<std::string>{"t1", "t2"}));
    // By name: from the first node of that name.
    mpManager->EvaluateToNodeByName(result, parent, mhDlg, Symbol("t2"), TextCriteria(), true);
    EXPECT_EQ(result.mpNode.get(), mDlg->FindNodeByName(Symbol("t2")));
    mpManager->EvaluateToNodeByName(result, parent, mhDlg, Symbol("no such"), TextCriteria(), true);
    EXPECT_EQ(result.mpNode.get(), nullptr);
    // The walk of a text-mode search ends at the first match: the node after it is not reached.
    mState.Clear();
    mpManager->EvaluateToNode(result, parent, mhDlg, TextCriteria(), DlgObjID("notes"), DlgObjID::Null(),
                              true);
    EXPECT_EQ(result.mpNode.get(), t1);
    EXPECT_EQ(Count("t1"), 1);
    EXPECT_EQ(Count("t2"), 0);

    std::vector<std::pair<int32_t, int32_t>> commands;
    parent->GetCommandList()->ForEach(
        [&](const DlgCommand& c) { commands.emplace_back(c.mType, c.mPriority); });
    EXPECT_EQ(commands, (std::vector<std::pair<int32_t, int32_t>>{{3, 1000}}));
    EXPECT_EQ(mpManager->GetNumRunning(), 0);
    EXPECT_TRUE(begun.mIDs.empty());
    EXPECT_EQ(Count("start"), 0);
}

// An evaluation gives its instance at most three updates: two jumps that send each other back and forth
// end the evaluation, with nothing left running.
TEST_F(Visitors, EvaluationStopsAfterThreeUpdates) {
    DlgNodeJump* const ping = Add<DlgNodeJump>("ping");
    DlgNodeJump* const pong = Add<DlgNodeJump>("pong");
    ping->mJumpToName = Symbol("pong");
    pong->mJumpToName = Symbol("ping");
    const Ptr<DlgContext> run = NewRun(eDlgMode_Text);
    DlgExecutor executor;
    executor.Evaluate(run, DlgObjID("ping"), DlgObjID::Null());
    EXPECT_EQ(Count("ping") + Count("pong"), 3);
    EXPECT_EQ(executor.GetNumRunning(), 0);
    EXPECT_EQ(executor.GetFlags(), 0);
}

// Unplayed nodes: depth 0 looks only at what is reached directly; depth 1 also searches each choice of
// every choices node reached, each choices node once.
TEST_F(Visitors, LeadsToUnplayedNodeByDepth) {
    SetDlgNodeInstanceMaker(1, &MakeLookAheadChoices);
    DlgNodeText* const played = Add<DlgNodeText>("played");
    auto* const choices = Add<dlgtest::ChoicesNode>("choices", played);
    auto* const choice = dlgtest::AddChild<dlgtest::TestChoice>(choices->mChoices, "choice");
    DlgNodeText* const behind = Add<DlgNodeText>("behind");
    dlgtest::MakeChain(*choice, {behind});
    choices->SetChildSetParents();
    mDlg->RebuildOwnerIndex();
    // "played" has been played once.
    NewRun()->IncrementExecutionCount(played->mDlgObjID);
    const Ptr<DlgContext> parent = NewRun();
    EXPECT_FALSE(mpManager->LeadsToUnplayedNode(parent, mhDlg, TextCriteria(), DlgObjID("played"),
                                                DlgObjID::Null(), 0, false));
    EXPECT_TRUE(mpManager->LeadsToUnplayedNode(parent, mhDlg, TextCriteria(), DlgObjID("played"),
                                               DlgObjID::Null(), 1, false));
    NewRun()->IncrementExecutionCount(behind->mDlgObjID);
    EXPECT_FALSE(mpManager->LeadsToUnplayedNode(parent, mhDlg, TextCriteria(), DlgObjID("played"),
                                                DlgObjID::Null(), 1, false));
    // The choice's own chain, searched from the child: its node is reached directly.
    mState.Clear();
    EXPECT_TRUE(mpManager->LeadsToUnplayedNode(parent, mhDlg, TextCriteria(), DlgObjID("choice"),
                                               DlgObjID("choices"), 0, false));
    SetDlgNodeInstanceMaker(1, nullptr);
}

// The downstream look-ahead the dialog library installs: a node whose downstream conditions ask for a
// text node is visible when one follows, hidden when none does.
TEST_F(Visitors, DownstreamVisibilityLooksAhead) {
    InstallDlgDownstreamLookAhead();
    DlgNodeNotes* const gate = Add<DlgNodeNotes>("gate");
    gate->mVisCond.mDownstreamVisCond.mNodeTypeFlags.mFlags = 1u << (12 - 1);
    gate->mVisCond.mDownstreamVisCond.mMaxNumNodeEvals = 10;
    const Ptr<DlgContext> run = NewRun();
    Ptr<DlgNodeInstance> instance;
    gate->CreateInstance(instance, run, Handle<Dlg>());
    EXPECT_FALSE(instance->IsVisible(gate, instance.get()));
    Add<DlgNodeText>("follows", gate);
    gate->CreateInstance(instance, run, Handle<Dlg>());
    EXPECT_TRUE(instance->IsVisible(gate, instance.get()));
    DlgContext::SetDownstreamFinder(nullptr);
}

// Without a limit of its own (the default budget of -999, unlimited) the look-ahead still walks the graph: a
// text node two nodes on is found.
TEST_F(Visitors, DownstreamVisibilityWithoutALimit) {
    InstallDlgDownstreamLookAhead();
    DlgNodeNotes* const gate = Add<DlgNodeNotes>("gate");
    gate->mVisCond.mDownstreamVisCond.mNodeTypeFlags.mFlags = 1u << (12 - 1);
    ASSERT_EQ(gate->mVisCond.mDownstreamVisCond.mMaxNumNodeEvals, -999);
    DlgNodeNotes* const between = Add<DlgNodeNotes>("between", gate);
    Add<DlgNodeText>("follows", between);
    const Ptr<DlgContext> run = NewRun();
    Ptr<DlgNodeInstance> instance;
    gate->CreateInstance(instance, run, Handle<Dlg>());
    EXPECT_TRUE(instance->IsVisible(gate, instance.get()));
    int32_t budget = -999;
    EXPECT_TRUE(DlgContext::EvaluateDownstreamVisibility(gate->mVisCond.mDownstreamVisCond, *run, budget,
                                                         gate, nullptr));
    EXPECT_EQ(budget, -999);
    // A budget of 1 lets only the node after the gate be made: the text node is out of reach.
    budget = 1;
    EXPECT_FALSE(DlgContext::EvaluateDownstreamVisibility(gate->mVisCond.mDownstreamVisCond, *run, budget,
                                                          gate, nullptr));
    DlgContext::SetDownstreamFinder(nullptr);
}

} // namespace
