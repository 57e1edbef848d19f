// The sequence and parallel runtimes: which element a sequence plays on each visit (orders, repeats,
// lifetimes, shuffles with pinned ends), the state it keeps between visits and how it copes with damaged
// state; a parallel node's elements starting and finishing together.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog/DlgConditionInstances.h"
#include "dialog/DlgContextVisitor.h"
#include "dialog/DlgExecutor.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgParallelInstance.h"
#include "dialog/DlgSequenceInstance.h"
#include "foundation/EngineRandom.h"
#include "object/MetaContainers.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "tests/dialog/DlgSystemTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dlgsys::DlgSystemTest;
using SeqElement = DlgNodeSequence::Element;
using Visits = std::vector<std::string>;

class DlgSequenceRun : public DlgSystemTest {
protected:
    // A sequence (after nothing) whose elements each lead to a marker "<sequence>.<element>"; later calls
    // make further sequences, and the helpers below use the last one made.
    DlgNodeSequence* MakeSequence(int32_t playback, int32_t lifetime, const char* name = "seq") {
        mSeqName = name;
        mNames.clear();
        mSeq = Add<DlgNodeSequence>(name);
        mSeq->mPlaybackMode = playback;
        mSeq->mLifetimeMode = lifetime;
        return mSeq;
    }
    std::string Marker(const std::string& name) const { return mSeqName + "." + name; }
    SeqElement* AddElement(const char* name, int32_t repeat = SeqElement::eOne,
                           int32_t position = SeqElement::eUnspecified) {
        const std::string marker = Marker(name);
        Add<DlgNodeMarker>(marker.c_str());
        mNames.push_back(name);
        auto* const element = new SeqElement;
        element->mDlgObjID = DlgObjID(("elem." + marker).c_str());
        element->mLink.SetTarget(DlgObjID(marker.c_str()));
        element->mRepeat = repeat;
        element->mPlayPosition = position;
        mSeq->mElements.AddChild(element);
        return element;
    }
    // One visit through the Dlg manager: the name of the element that played ("" for none).
    std::string Visit() {
        std::vector<int32_t> before;
        for (const std::string& name : mNames)
            before.push_back(Count(Marker(name).c_str()));
        Play(mSeqName.c_str(), 1);
        std::string played;
        for (std::size_t i = 0; i < mNames.size(); ++i)
            if (Count(Marker(mNames[i]).c_str()) > before[i])
                played += mNames[i];
        return played;
    }
    Visits VisitTimes(int n) {
        Visits out;
        for (int i = 0; i < n; ++i)
            out.push_back(Visit());
        return out;
    }
    template <class T> T StateValue(int32_t keyID) {
        T value{};
        EXPECT_TRUE(mState.GetKeyValue(mSeq->GetStateKey(keyID), value, false)) << keyID;
        return value;
    }
    Ptr<DlgNodeInstance> Instance(int32_t mode = eDlgMode_Run) {
        Ptr<DlgNodeInstance> instance;
        mSeq->CreateInstance(instance, NewRun(mode), Handle<Dlg>());
        return instance;
    }

    DlgNodeSequence* mSeq = nullptr;
    std::string mSeqName;
    std::vector<std::string> mNames;
};

// Sequential, looping: A, B, C, then A again; the used-up order counts one complete cycle.
TEST_F(DlgSequenceRun, SequentialLoopingCountsACycle) {
    MakeSequence(DlgNodeSequence::eSequential, DlgNodeSequence::eLooping);
    AddElement("A");
    AddElement("B");
    AddElement("C");
    EXPECT_EQ(VisitTimes(3), (Visits{"A", "B", "C"}));
    EXPECT_EQ(StateValue<int32_t>(kDlgSeqKey_CompleteCycles), 1);
    EXPECT_EQ(StateValue<int32_t>(kDlgSeqKey_CurElemIndex), 0);
    EXPECT_FALSE(StateValue<bool>(kDlgSeqKey_Finished));
    EXPECT_EQ(VisitTimes(2), (Visits{"A", "B"}));
    EXPECT_EQ(Count("seq"), 5);
}

// How many times each element plays, by lifetime mode and repeat.
TEST_F(DlgSequenceRun, LifetimesAndRepeats) {
    struct Case {
        const char* name;
        int32_t lifetime;
        std::vector<int32_t> repeats; // elements A, B, C...
        Visits expected;
    };
    const Case cases[] = {
        {"single sequence",
         DlgNodeSequence::eSingleSequence,
         {SeqElement::eOne, SeqElement::eOne, SeqElement::eOne},
         {"A", "B", "C", "", ""}},
        {"repeat final (default)",
         DlgNodeSequence::eSingleSequenceRepeatFinal,
         {SeqElement::eOne, SeqElement::eOne, SeqElement::eOne},
         {"A", "B", "C", "C", "C"}},
        {"two in a row",
         DlgNodeSequence::eLooping,
         {SeqElement::eTwo, SeqElement::eOne},
         {"A", "A", "B", "A", "A"}},
        {"three then one",
         DlgNodeSequence::eLooping,
         {SeqElement::eThree, SeqElement::eOne},
         {"A", "A", "A", "B", "A"}},
        {"indefinitely stays",
         DlgNodeSequence::eLooping,
         {SeqElement::eIndefinitely, SeqElement::eOne},
         {"A", "A", "A", "A"}},
        {"max-plus-one counts as one",
         DlgNodeSequence::eLooping,
         {SeqElement::eMaxPlusOne, SeqElement::eOne},
         {"A", "B", "A"}},
    };
    for (const Case& c : cases) {
        MakeSequence(DlgNodeSequence::eSequential, c.lifetime, c.name);
        const char* const names[] = {"A", "B", "C"};
        for (std::size_t i = 0; i < c.repeats.size(); ++i)
            AddElement(names[i], c.repeats[i]);
        EXPECT_EQ(VisitTimes(static_cast<int>(c.expected.size())), c.expected) << c.name;
    }
}

// A sequence that finished for good is not visible, and a visit made anyway plays nothing.
TEST_F(DlgSequenceRun, FinishedSequenceIsInvisible) {
    MakeSequence(DlgNodeSequence::eSequential, DlgNodeSequence::eSingleSequence);
    AddElement("A");
    AddElement("B");
    VisitTimes(2);
    EXPECT_TRUE(StateValue<bool>(kDlgSeqKey_Finished));
    const Ptr<DlgNodeInstance> fourth = Instance();
    ASSERT_NE(fourth, nullptr);
    EXPECT_FALSE(fourth->IsVisible(mSeq, fourth.get()));
    EXPECT_EQ(fourth->Update(), 3);
    EXPECT_EQ(fourth->GetNestedInstance(), nullptr);
    EXPECT_EQ(Count("seq.A") + Count("seq.B"), 2);
}

// An element that is not visible is passed over; one playback mode the node does not know leaves only
// the pinned elements.
TEST_F(DlgSequenceRun, HiddenElementsAndUnknownPlaybackMode) {
    MakeSequence(DlgNodeSequence::eSequential, DlgNodeSequence::eLooping);
    AddElement("A")->mVisCond.mScriptVisCond = "false";
    AddElement("B");
    AddElement("C");
    EXPECT_EQ(VisitTimes(3), (Visits{"B", "C", "B"}));

    MakeSequence(5, DlgNodeSequence::eSingleSequenceRepeatFinal, "pinned");
    AddElement("F", SeqElement::eOne, SeqElement::eFirst);
    AddElement("M");
    AddElement("L", SeqElement::eOne, SeqElement::eLast);
    EXPECT_EQ(VisitTimes(3), (Visits{"F", "L", "L"}));
}

// Shuffled orders: each is a permutation; a new order never begins with the element that ended the last
// one; pinned elements keep their places; the engine seed makes it all repeat.
TEST_F(DlgSequenceRun, ShuffleAvoidsThePreviousEndAndRepeatsWithTheSeed) {
    MakeSequence(DlgNodeSequence::eShuffle, DlgNodeSequence::eLooping);
    AddElement("F", SeqElement::eOne, SeqElement::eFirst);
    AddElement("A");
    AddElement("B");
    AddElement("C");
    AddElement("D");
    AddElement("L", SeqElement::eOne, SeqElement::eLast);
    constexpr int kOrders = 40;
    constexpr int kOrderSize = 6;
    EngineSeedRandom(1234);
    const Visits first = VisitTimes(kOrders * kOrderSize);
    int differentStarts = 0;
    for (int o = 0; o < kOrders; ++o) {
        const Visits order(first.begin() + o * kOrderSize, first.begin() + (o + 1) * kOrderSize);
        EXPECT_EQ(order.front(), "F") << o;
        EXPECT_EQ(order.back(), "L") << o;
        Visits middle(order.begin() + 1, order.end() - 1);
        std::sort(middle.begin(), middle.end());
        EXPECT_EQ(middle, (Visits{"A", "B", "C", "D"})) << o;
        if (o > 0) {
            const std::string previousEnd = first[o * kOrderSize - 2];
            EXPECT_NE(order[1], previousEnd) << "order " << o;
            differentStarts += order[1] != first[(o - 1) * kOrderSize + 1] ? 1 : 0;
        }
    }
    EXPECT_GT(differentStarts, 0) << "the orders are shuffled, not repeated";

    mState.Clear();
    EngineSeedRandom(1234);
    EXPECT_EQ(VisitTimes(kOrders * kOrderSize), first);
}

// With exactly two middle elements, every order after the first repeats the first one.
TEST_F(DlgSequenceRun, TwoShuffledElementsRepeatTheFirstOrder) {
    MakeSequence(DlgNodeSequence::eShuffle, DlgNodeSequence::eLooping);
    AddElement("A");
    AddElement("B");
    for (const uint32_t seed : {1u, 7u, 99u, 2024u}) {
        mState.Clear();
        EngineSeedRandom(seed);
        const Visits visits = VisitTimes(12);
        for (std::size_t i = 2; i < visits.size(); ++i)
            EXPECT_EQ(visits[i], visits[i % 2]) << "seed " << seed << " visit " << i;
    }
}

// The state set is the sequence's memory: emptied, the next visit starts a new order from the start;
// an element added to the node after the order was saved makes the next visit build the order again.
TEST_F(DlgSequenceRun, ClearedStateAndAddedElementRebuild) {
    MakeSequence(DlgNodeSequence::eSequential, DlgNodeSequence::eLooping);
    AddElement("A");
    AddElement("B");
    AddElement("C");
    EXPECT_EQ(VisitTimes(2), (Visits{"A", "B"}));
    mState.Clear();
    EXPECT_EQ(VisitTimes(2), (Visits{"A", "B"}));
    AddElement("D");
    EXPECT_EQ(VisitTimes(5), (Visits{"A", "B", "C", "D", "A"}));
}

// Counts a save game carries at the largest 32-bit value (a damaged one) stay there when the next visit
// counts on: the node's execution count, the cycle count and the uses in the cycle do not overflow.
TEST_F(DlgSequenceRun, SavedCountsAtTheTopStayThere) {
    constexpr int32_t kTop = 2147483647;
    MakeSequence(DlgNodeSequence::eSequential, DlgNodeSequence::eLooping);
    AddElement("A");
    EXPECT_EQ(Visit(), "A");
    mState.SetKeyValue(mSeq->GetStateKey(kDlgSeqKey_CompleteCycles), kTop);
    mState.SetKeyValue(mSeq->GetStateKey(kDlgSeqKey_ElemUsesInCycle), kTop);
    (*DlgFindOrAddExecutionCounts(mState))[DlgObjID("seq")] = kTop;
    EXPECT_EQ(Visit(), "A");
    EXPECT_EQ(StateValue<int32_t>(kDlgSeqKey_CompleteCycles), kTop);
    EXPECT_EQ(Count("seq"), kTop);
    EXPECT_EQ(Count(Marker("A").c_str()), 2);
}

using SeqData = DlgSequenceElemInstanceData;
DCArray<SeqData>* SavedElemData(PropertySet& state, DlgNodeSequence& seq) {
    return state.GetKeyValuePtr<DCArray<SeqData>>(seq.GetStateKey(kDlgSeqKey_ElemData), false);
}

// Saved state that no longer fits the node (a save game may carry anything) makes the next visit build
// the order again instead of reading past it; a sound state goes on where it was.
TEST_F(DlgSequenceRun, DamagedStateRebuildsTheOrder) {
    struct Case {
        const char* name;
        void (*damage)(PropertySet& state, DlgNodeSequence& seq);
        const char* next;
    };
    const Case cases[] = {
        {"untouched", [](PropertySet&, DlgNodeSequence&) {}, "B"},
        {"unknown element id",
         [](PropertySet& state, DlgNodeSequence& seq) {
             (*SavedElemData(state, seq))[1].mElemID = DlgObjID("no such element");
         },
         "A"},
        {"duplicate element id",
         [](PropertySet& state, DlgNodeSequence& seq) {
             DCArray<SeqData>& data = *SavedElemData(state, seq);
             data[2].mElemID = data[1].mElemID;
         },
         "A"},
        {"one element missing",
         [](PropertySet& state, DlgNodeSequence& seq) { SavedElemData(state, seq)->PopBack(); }, "A"},
        {"index past the end",
         [](PropertySet& state, DlgNodeSequence& seq) {
             state.SetKeyValue(seq.GetStateKey(kDlgSeqKey_CurElemIndex), int32_t(99));
         },
         "A"},
        {"negative index",
         [](PropertySet& state, DlgNodeSequence& seq) {
             state.SetKeyValue(seq.GetStateKey(kDlgSeqKey_CurElemIndex), int32_t(-5));
         },
         "A"},
        {"uses out of range",
         [](PropertySet& state, DlgNodeSequence& seq) {
             (*SavedElemData(state, seq))[1].miCurNumUsesRemaining = 1000;
         },
         "A"},
        {"unlimited where the element has a count",
         [](PropertySet& state, DlgNodeSequence& seq) {
             (*SavedElemData(state, seq))[1].miCurNumUsesRemaining = -1;
         },
         "A"},
        {"element data of another type",
         [](PropertySet& state, DlgNodeSequence& seq) {
             state.SetKeyValue(seq.GetStateKey(kDlgSeqKey_ElemData), int32_t(3));
         },
         "A"},
    };
    MakeSequence(DlgNodeSequence::eSequential, DlgNodeSequence::eLooping);
    AddElement("A");
    AddElement("B");
    AddElement("C");
    for (const Case& c : cases) {
        mState.Clear();
        ASSERT_EQ(Visit(), "A") << c.name;
        ASSERT_NE(SavedElemData(mState, *mSeq), nullptr);
        c.damage(mState, *mSeq);
        EXPECT_EQ(Visit(), c.next) << c.name;
    }
}

// A look-ahead reports the element the next visit plays without using it up.
TEST_F(DlgSequenceRun, LookAheadPeeksWithoutUsing) {
    MakeSequence(DlgNodeSequence::eSequential, DlgNodeSequence::eLooping);
    AddElement("A");
    AddElement("B");
    EXPECT_EQ(Visit(), "A");
    const Ptr<DlgNodeInstance> probe = Instance(eDlgMode_Evaluate);
    DlgObjID next;
    ASSERT_TRUE(probe->GetNextChildForEvaluation(next));
    EXPECT_EQ(next, DlgObjID("elem.seq.B"));
    ASSERT_TRUE(probe->GetNextChildForEvaluation(next));
    EXPECT_EQ(next, DlgObjID("elem.seq.B"));
    EXPECT_EQ(Visit(), "B");
}

// Asks its run to stop after the node it sees first among the given ones (as a script calling
// "DlgStopAfterNodeCompletes" from that node would).
struct StopAfterOnSight : DlgContextVisitor {
    void VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) override {
        DlgNode* const node = instance->GetNode();
        if (mbAsked || !node || node->mDlgObjID != mAt)
            return;
        mbAsked = true;
        DlgManager::GetInstance()->StopAfterNode(instance->GetID());
    }
    DlgObjID mAt;
    bool mbAsked = false;
};

// A stop-after-node asked for inside an element's chain ends the run after that node: the sequence
// starts no further element and the node after it does not run (it used to start element after
// element, forever).
TEST_F(DlgSequenceRun, StopAfterNodeInsideAnElementEndsTheRun) {
    MakeSequence(DlgNodeSequence::eSequential, DlgNodeSequence::eLooping);
    AddElement("A");
    AddElement("B");
    AddElement("C");
    Add<DlgNodeMarker>("after", mSeq);
    const Ptr<StopAfterOnSight> stopper(new StopAfterOnSight);
    stopper->mAt = DlgObjID("seq.A");
    const Ptr<DlgContext> run = NewRun();
    run->AddVisitor(stopper);
    const int32_t id = mpManager->RunDlg(run, DlgObjID("seq"), false);
    mpManager->Update();
    EXPECT_TRUE(stopper->mbAsked);
    EXPECT_EQ(Count("seq.A"), 1);
    EXPECT_EQ(Count("seq.B"), 0);
    EXPECT_EQ(Count("seq.C"), 0);
    EXPECT_EQ(Count("seq"), 1);
    EXPECT_EQ(Count("after"), 0);
    mpManager->Update();
    EXPECT_EQ(mpManager->FindInstance(id), nullptr);
    EXPECT_EQ(Count("after"), 0);
    EXPECT_EQ(Visit(), "B") << "the next visit goes on with the next element";
}

// An element that links back to its own sequence, with a downstream condition on it, looks ahead into the
// sequence, whose start asks the same element again: the starts nest until the limit, where the look-ahead
// is refused (reported) and the element counts as hidden; the other element plays.
TEST_F(DlgSequenceRun, ElementLinkingToItsOwnSequenceIsRefusedAtTheNestingLimit) {
    InstallDlgDownstreamLookAhead();
    MakeSequence(DlgNodeSequence::eSequential, DlgNodeSequence::eLooping);
    SeqElement* const self = AddElement("self");
    self->mLink.SetTarget(DlgObjID("seq"));
    self->mVisCond.mDownstreamVisCond.SetNodeType(4, true);
    AddElement("A");
    Add<DlgNodeMarker>("after", mSeq);
    const cvtest::ConsoleErrorCount console;
    const int32_t id = Play("seq", 2);
    EXPECT_EQ(mpManager->FindInstance(id), nullptr);
    EXPECT_EQ(Count("seq.A"), 1);
    EXPECT_EQ(Count("after"), 1);
    const std::vector<std::string> texts = console.Texts();
    ASSERT_EQ(texts.size(), 2u); // the look-ahead as the run starts, and again as the sequence steps
    for (const std::string& text : texts)
        EXPECT_NE(text.find(" starts nested more than 64 deep: the start is refused"), std::string::npos)
            << text;
}

// Look-aheads the elements' visibility scripts ask for, and the most any one visit may ask: past it the
// function answers without looking, so that a visit that would fan out without end still comes back.
int gElementLookAheads = 0;
constexpr int kLookAheadsWithoutEnd = 2000;
// A visit that asks each element once or twice stays far below this.
constexpr int kFewLookAheads = 100;
constexpr int32_t kMarkerTypeID = 17;
// The dialog and the state set the look-aheads read.
Handle<Dlg> gLookAheadDlg;
PropertySet* gLookAheadState = nullptr;

// ElementLeadsToUnplayedMarker(element): whether the element's chain reaches a marker never played, as
// the script function of that purpose answers it, from the sequence "seq".
int luaElementLeadsToUnplayedMarker(lua_State* L) {
    if (++gElementLookAheads > kLookAheadsWithoutEnd) {
        lua_pushboolean(L, 0);
        return 1;
    }
    DlgManager* const manager = DlgManager::GetInstance();
    const Ptr<DlgContext> look(new DlgContext(gLookAheadDlg, eDlgMode_Evaluate, manager, gLookAheadState));
    DlgNodeCriteria criteria = DlgRequiredAnyCriteria(DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass);
    criteria.AddClassID(kMarkerTypeID);
    const bool leads = manager->LeadsToUnplayedNode(look, Handle<Dlg>(), criteria,
                                                    DlgObjID(lua_tostring(L, 1)), DlgObjID("seq"), 0, false);
    lua_pushboolean(L, leads ? 1 : 0);
    return 1;
}

// Elements shown only while their chain still leads to an unplayed marker: each script's look-ahead
// starts at its own element, whose sequence tests the elements again as it is set up. Run inside itself
// the script counts as allowing, so each visit plays the next element whose marker is new and asks a
// handful of look-aheads; run again at every level, the tests fanned out without end.
TEST_F(DlgSequenceRun, ElementScriptsLookingAheadFromThemselves) {
    lua_register(ScriptManager::GetState(), "ElementLeadsToUnplayedMarker", &luaElementLeadsToUnplayedMarker);
    gLookAheadDlg = mhDlg;
    gLookAheadState = &mState;
    MakeSequence(DlgNodeSequence::eSequential, DlgNodeSequence::eLooping);
    for (const char* name : {"A", "B", "C"}) {
        SeqElement* const element = AddElement(name, SeqElement::eIndefinitely);
        element->mVisCond.mScriptVisCond = String("ElementLeadsToUnplayedMarker('elem.seq.") + name + "')";
    }
    for (const char* expected : {"A", "B", "C", ""}) {
        gElementLookAheads = 0;
        EXPECT_EQ(Visit(), expected);
        EXPECT_LT(gElementLookAheads, kFewLookAheads) << expected;
    }
    gLookAheadDlg.Clear();
}

// ---- parallel ----

class DlgParallelRun : public DlgSystemTest {
protected:
    void AddElement(DlgNodeParallel& par, const char* chain, const char* visibility = "") {
        auto* const element = new DlgNodeParallel::PElement;
        element->mDlgObjID = DlgObjID((std::string("pel.") + chain).c_str());
        element->mLink.SetTarget(DlgObjID(chain));
        element->mVisCond.mScriptVisCond = visibility;
        par.mPElements.AddChild(element);
    }
    // A parallel node "par" with the elements "one", "hidden" (invisible) and "two", each a marker chain.
    DlgNodeParallel* AddOneHiddenTwo() {
        DlgNodeParallel* const par = Add<DlgNodeParallel>("par");
        for (const char* chain : {"one", "hidden", "two"}) {
            Add<DlgNodeMarker>(chain);
            AddElement(*par, chain, std::string(chain) == "hidden" ? "false" : "");
        }
        return par;
    }
};

// Two visible elements start in the first update and finish in the next; an invisible one never starts.
TEST_F(DlgParallelRun, VisibleElementsStartAndFinishTogether) {
    DlgNodeParallel* const par = AddOneHiddenTwo();
    Ptr<DlgNodeInstance> instance;
    par->CreateInstance(instance, NewRun(), Handle<Dlg>());
    ASSERT_NE(instance, nullptr);
    auto* const parallel = static_cast<DlgNodeInstanceParallel*>(instance.get());
    EXPECT_EQ(parallel->GetElemInstances().GetSize(), 2);
    EXPECT_EQ(parallel->GetNumExecutors(), 2);
    EXPECT_EQ(instance->Update(), 2);
    EXPECT_EQ(Count("one"), 1);
    EXPECT_EQ(Count("two"), 1);
    EXPECT_EQ(Count("hidden"), 0);
    EXPECT_EQ(Count("par"), 1);
    EXPECT_EQ(instance->Update(), 3);
    EXPECT_EQ(Count("one"), 1);
}

// The visitors of the run are told of each visible element as the node begins it, as of a sequence's
// element, so a look-ahead that collects properties sees the elements' own; a hidden element is not told.
struct ElementsSeen : DlgContextVisitor {
    void VisitChildInstance(const Ptr<DlgChildInstance>& child) override {
        mSeen.push_back(child->GetChildID());
    }
    std::vector<DlgObjID> mSeen;
};

TEST_F(DlgParallelRun, VisitorsAreToldOfTheElementsBegun) {
    DlgNodeParallel* const par = AddOneHiddenTwo();
    const Ptr<DlgContext> run = NewRun();
    const Ptr<ElementsSeen> seen(new ElementsSeen);
    run->AddVisitor(seen);
    Ptr<DlgNodeInstance> instance;
    par->CreateInstance(instance, run, Handle<Dlg>());
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(seen->mSeen.empty());
    EXPECT_EQ(instance->Update(), 2);
    EXPECT_EQ(seen->mSeen, (std::vector<DlgObjID>{DlgObjID("pel.one"), DlgObjID("pel.two")}));
    EXPECT_EQ(instance->Update(), 3);
    EXPECT_EQ(seen->mSeen.size(), 2u);
}

// A chain that waits holds the node until it ends; stopping the node stops every chain.
TEST_F(DlgParallelRun, WaitingChainHoldsTheNode) {
    DlgNodeParallel* const par = Add<DlgNodeParallel>("par");
    Add<DlgNodeMarker>("after", par);
    Add<DlgNodeMarker>("quick");
    DlgNodeWait* const wait = Add<DlgNodeWait>("slow");
    auto* const input = new DlgConditionInput;
    wait->AddCondition(input);
    AddElement(*par, "quick");
    AddElement(*par, "slow");
    const int32_t id = Play("par", 3);
    EXPECT_EQ(Count("quick"), 1);
    EXPECT_EQ(Count("after"), 0);
    const Ptr<DlgInstance> run = mpManager->FindInstance(id);
    ASSERT_NE(run, nullptr);
    run->StopCurrentNode();
    mpManager->Update();
    EXPECT_EQ(mpManager->FindInstance(id), nullptr);
    EXPECT_EQ(Count("after"), 0);
}

// With no visible element the node waits one update, then finishes; the run goes on after it.
TEST_F(DlgParallelRun, NoVisibleElement) {
    DlgNodeParallel* const par = Add<DlgNodeParallel>("par");
    Add<DlgNodeMarker>("after", par);
    Add<DlgNodeMarker>("one");
    AddElement(*par, "one", "false");
    Ptr<DlgNodeInstance> instance;
    par->CreateInstance(instance, NewRun(), Handle<Dlg>());
    EXPECT_EQ(instance->Update(), 2);
    EXPECT_EQ(instance->Update(), 3);
    Play("par", 1);
    EXPECT_EQ(Count("after"), 0);
    mpManager->Update();
    EXPECT_EQ(Count("after"), 1);
}

// The downstream look-ahead of a parallel node asks every visible element's chain, then the chain after
// the node: here for an exchange node.
TEST_F(DlgParallelRun, DownstreamVisibilityOverAllElements) {
    InstallDlgDownstreamLookAhead();
    Add<DlgNodeMarker>("mark");
    Add<DlgNodeExchange>("talk");
    struct Case {
        const char* name;
        std::vector<const char*> chains; // each element's chain; "talk!" is a hidden element to "talk"
        bool talkAfter;
        bool expected;
    };
    const Case cases[] = {
        {"second element talks", {"mark", "talk"}, false, true},
        {"only the chain after talks", {"mark"}, true, true},
        {"nothing talks", {"mark", "mark"}, false, false},
        {"the talking element is hidden", {"mark", "talk!"}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "par" + std::to_string(n++);
        DlgNodeParallel* const par = Add<DlgNodeParallel>(id.c_str());
        par->mVisCond.mDownstreamVisCond.SetNodeType(4, true);
        if (c.talkAfter)
            Add<DlgNodeExchange>((id + ".after").c_str(), par);
        for (const char* chain : c.chains) {
            const bool hidden = std::string(chain) == "talk!";
            AddElement(*par, hidden ? "talk" : chain, hidden ? "false" : "");
            // SeqElement ids must differ within the node.
            par->mPElements.GetChild(par->mPElements.GetNumChildren() - 1)->mDlgObjID =
                DlgObjID((id + "." + std::to_string(par->mPElements.GetNumChildren())).c_str());
        }
        Ptr<DlgNodeInstance> instance;
        par->CreateInstance(instance, NewRun(), Handle<Dlg>());
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->IsDownstreamVisible(), c.expected) << c.name;
    }
}

// The kinds' own visitor slots; a visitor that overrides neither sees them as plain node instances.
struct ContainerSeen : DlgContextVisitor {
    void VisitSequence(const Ptr<DlgNodeInstanceSequence>&) override { ++mSequences; }
    void VisitParallel(const Ptr<DlgNodeInstanceParallel>&) override { ++mParallels; }
    int mSequences = 0;
    int mParallels = 0;
};
struct PlainSeen : DlgContextVisitor {
    void VisitNodeInstance(const Ptr<DlgNodeInstance>&) override { ++mNodes; }
    int mNodes = 0;
};

TEST_F(DlgParallelRun, VisitorSlots) {
    DlgNodeParallel* const par = Add<DlgNodeParallel>("par");
    DlgNodeSequence* const seq = Add<DlgNodeSequence>("seq");
    const Ptr<ContainerSeen> seen(new ContainerSeen);
    const Ptr<PlainSeen> plain(new PlainSeen);
    for (DlgNode* const node : {static_cast<DlgNode*>(par), static_cast<DlgNode*>(seq)}) {
        Ptr<DlgNodeInstance> instance;
        node->CreateInstance(instance, NewRun(), Handle<Dlg>());
        ASSERT_NE(instance, nullptr);
        instance->AcceptVisitor(seen);
        instance->AcceptVisitor(plain);
    }
    EXPECT_EQ(seen->mSequences, 1);
    EXPECT_EQ(seen->mParallels, 1);
    EXPECT_EQ(plain->mNodes, 2);
}

} // namespace
