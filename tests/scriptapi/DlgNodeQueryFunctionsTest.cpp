// The Dlg node queries of the scripts: nodes and child entries found by reference, next, previous,
// parent and child links, jump targets and behaviours, evaluations to a kind, chain heads, visibility,
// and the texts, speakers and chore of text and exchange nodes; wrong arguments give failure results.
#include <filesystem>
#include <string>

#include "tests/scriptapi/DlgHarbourFixture.h"
#include "tests/support/TestPaths.h"

namespace {

using DlgNodeQuery = dlgscript::DlgHarbourTest;

// Next, previous, parent and found: by name (nodes before child entries, case ignored) and by id text.
TEST_F(DlgNodeQuery, LinksBetweenNodesAndEntries) {
    struct Case {
        std::string call;
        std::string result;
    };
    const Case cases[] = {
        {"DlgFindNode('talk', 'WATCHMAN')['Node ID']", Ref("watchman")},
        {"DlgFindNode('talk', '" + Ref("ask_way") + "').NodeID", Ref("ask_way")},
        {"SymbolStringCompare(DlgFindNode('talk', 'ask_way').Type, 'Choice')", "true"},
        {"SymbolStringCompare(DlgFindNode('talk', 'pre').Type, 'Pre-Choice')", "true"},
        {"SymbolStringCompare(DlgFindNode('talk', 'ask').Type, 'Choices')", "true"},
        {"DlgFindNode('talk', 'nobody')", "nil"},
        {"DlgFindNode('talk', 'dlg_id: 12345')", "nil"},
        {"DlgNodeGetNextNode('talk', 'start')['Node ID']", Ref("watchman")},
        {"DlgNodeGetNextNode('talk', 'ask_way')['Node ID']", Ref("way_text")},
        {"DlgNodeGetNextNode('talk', '" + Ref("greeting") + "')['Node ID']", Ref("start")},
        // Names find the entries of container nodes only, not those of folders.
        {"DlgNodeGetNextNode('talk', 'greeting')", "nil"},
        {"DlgNodeGetNextNode('talk', 'end')", "nil"},
        {"DlgNodeGetPrevNode('talk', 'watchman')['Node ID']", Ref("start")},
        {"DlgNodeGetPrevNode('talk', 'back')['Node ID']", Ref("way_text")},
        {"DlgNodeGetPrevNode('talk', 'way_text')", "nil"},
        {"DlgNodeGetPrevNode('talk', 'start')", "nil"},
        {"DlgNodeGetPrevNode('talk', 'ask_way')", "nil"},
        {"DlgNodeGetParentNode('talk', 'ask_way')['Node ID']", Ref("ask")},
        {"DlgNodeGetParentNode('talk', 'pre')['Node ID']", Ref("ask")},
        {"DlgNodeGetParentNode('talk', 'ask')", "nil"},
        {"DlgNodeGetParentNode('talk', '" + Ref("greeting") + "')", "nil"},
        {"select('#', DlgGetNodeName('talk', 'ask'))", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
}

// The entries of a choices node: the choices numbered in order, the pre-choice under its key; listing
// only the visible ones renumbers past the hidden choice; a child entry or a leaf node gives nil / {}.
TEST_F(DlgNodeQuery, ChildNodesKeys) {
    const std::string pre = "PreChoice=" + Ref("pre");
    EXPECT_EQ(Call("Keys(DlgNodeGetChildNodes('talk', 'ask'))"),
              "1=" + Ref("ask_way") + ",2=" + Ref("secret") + ",3=" + Ref("leave") + "," + pre);
    EXPECT_EQ(Call("Keys(DlgNodeGetChildNodes('talk', 'ask', true))"),
              "1=" + Ref("ask_way") + ",2=" + Ref("leave") + "," + pre);
    // The flag counts only as the third of exactly three arguments.
    EXPECT_EQ(Call("Keys(DlgNodeGetChildNodes('talk', 'ask', true, 1))"),
              "1=" + Ref("ask_way") + ",2=" + Ref("secret") + ",3=" + Ref("leave") + "," + pre);
    EXPECT_EQ(Call("Keys(DlgNodeGetChildNodes('talk', 'watchman'))"), "");
    EXPECT_EQ(Call("Keys(DlgNodeGetChildNodes('talk', 'ask_way'))"), "nil");
    EXPECT_EQ(Call("Keys(DlgNodeGetChildNodes('missing', 'ask'))"), "nil");
}

// Visibility now: a hidden choice, a visible one, a node; nothing found is not visible.
TEST_F(DlgNodeQuery, Visibility) {
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"DlgIsObjVisible('talk', 'secret')", "false"},      {"DlgIsObjVisible('talk', 'ask_way')", "true"},
        {"DlgIsObjVisible('talk', 'watchman')", "true"},     {"DlgIsObjVisible('talk', 'nobody')", "false"},
        {"DlgIsObjVisible('missing', 'watchman')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
}

// Jump targets: to the parent (the node owning the chain's head), to a name in the same Dlg; a name no
// node has and a non-jump node give nil; behaviours by name.
TEST_F(DlgNodeQuery, JumpTargetsAndBehaviours) {
    EXPECT_EQ(Call("DlgNodeGetJumpTarget('talk', 'back')['Node ID']"), Ref("ask"));
    EXPECT_EQ(Call("DlgNodeGetJumpTarget('talk', 'to_end')['Node ID']"), Ref("end"));
    EXPECT_EQ(Call("DlgNodeGetJumpTarget('talk', 'ask')"), "nil");
    EXPECT_EQ(Call("DlgGetJumpBehavior('talk', 'back')"), "Return");
    EXPECT_EQ(Call("DlgGetJumpBehavior('talk', 'to_end')"), "Jump");
    EXPECT_EQ(Call("DlgGetJumpBehavior('talk', 'ask')"), "nil");
    mpToEnd->mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
    EXPECT_EQ(Call("DlgGetJumpBehavior('talk', 'to_end')"), "JumpAndReturn");
    mpToEnd->mJumpBehavior = 7;
    EXPECT_EQ(Call("DlgGetJumpBehavior('talk', 'to_end')"), "nil");
    mpToEnd->mJumpToName = Symbol("nowhere");
    EXPECT_EQ(Call("DlgNodeGetJumpTarget('talk', 'to_end')"), "nil");
    // A chain whose previous links go round in a circle gives no target instead of hanging.
    mpBack->mPrev.SetTarget(mpBack->mDlgObjID);
    EXPECT_EQ(Call("DlgNodeGetJumpTarget('talk', 'back')"), "nil");
}

// Evaluations: the first node of a kind from a node or from a child entry's chain, any of several
// kinds, every node of a kind, and whether an unplayed node of a kind lies ahead.
TEST_F(DlgNodeQuery, EvaluationsByKind) {
    struct Case {
        std::string call;
        std::string result;
    };
    const Case cases[] = {
        {"DlgEvaluateToNode('talk', 'start', 'exchange')['Node ID']", Ref("watchman")},
        {"DlgEvaluateToNode('talk', 'start', 'EXCHANGE', true)['Node ID']", Ref("watchman")},
        {"DlgEvaluateToNode('talk', '" + Ref("greeting") + "', 'exchange')['Node ID']", Ref("watchman")},
        {"DlgEvaluateToNode('talk', 'ask_way', 'text')['Node ID']", Ref("way_text")},
        {"DlgEvaluateToNode('talk', 'start', 'wait')", "nil"},
        {"DlgEvaluateToNode('talk', 'start', 'no such kind')", "nil"},
        {"DlgEvaluateToNode('talk', 'nobody', 'exchange')", "nil"},
        {"DlgEvaluateToNodeMultiType('talk', 'start', 'text', 'exchange')['Node ID']", Ref("watchman")},
        {"DlgEvaluateToNodeMultiType('talk', 'ask_way', 'exchange', 'text')['Node ID']", Ref("way_text")},
        {"DlgEvaluateToNodeMultiType('talk', 'start')", "nil"},
        {"List((function() local t = DlgCollectNodesOfType('talk', '" + Ref("greeting") +
             "', 'exchange') "
             "local r = {} for i, v in ipairs(t) do r[i] = v['Node ID'] end return r end)())",
         Ref("watchman")},
        {"DlgCollectNodesOfType('talk', 'start', 'wait')", "nil"},
        {"DlgCollectNodesOfType('talk', 'start', 'bogus')", "nil"},
        {"DlgObjectLeadsToUnplayedNode('exchange', 'talk', 'start', 0)", "true"},
        {"DlgObjectLeadsToUnplayedNode('wait', 'talk', 'start', 0)", "false"},
        {"DlgObjectLeadsToUnplayedNode('bogus', 'talk', 'start', 0)", "false"},
        {"DlgObjectLeadsToUnplayedNode('exchange', 'talk', 'start', -1)", "false"},
        {"DlgObjectLeadsToUnplayedNode('exchange', 'missing', 'start', 0)", "false"},
        // The depth is rounded, not cut toward zero: -0.6 is a depth of -1, 0.4 one of 0.
        {"DlgObjectLeadsToUnplayedNode('exchange', 'talk', 'start', -0.6)", "false"},
        {"DlgObjectLeadsToUnplayedNode('exchange', 'talk', 'start', 0.4)", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
}

// Chain heads: the first node of every folder entry's chain, or of one folder's (case ignored).
TEST_F(DlgNodeQuery, ChainHeads) {
    EXPECT_EQ(Call("List(DlgGetChainHeadNodes('talk'))"), Ref("start") + "," + Ref("to_end"));
    EXPECT_EQ(Call("List(DlgGetChainHeadNodes('talk', 'OTHER'))"), Ref("to_end"));
    EXPECT_EQ(Call("List(DlgGetChainHeadNodes('talk', 'nowhere'))"), "");
    EXPECT_EQ(Call("List(DlgGetChainHeadNodes('missing'))"), "nil");
}

// Exchange texts: voiced lines, silent ones only when asked; ids as text; one speaker per listed line;
// the distinct speakers of every line, sorted. Text nodes show their text; chores by name.
TEST_F(DlgNodeQuery, TextsSpeakersAndChore) {
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"List(DlgGetExchangeNodeText('talk', 'watchman'))", "Evening."},
        {"List(DlgGetExchangeNodeText('talk', 'watchman', true))", "Evening.,Mind the quay."},
        {"List(DlgGetExchangeNodeTextIDs('talk', 'watchman'))", "9001"},
        {"List(DlgGetExchangeNodeTextIDs('talk', 'watchman', true))", "9001,9002"},
        {"List(DlgGetExchangeNodeSpeakers('talk', 'watchman'))", "Watchman"},
        {"List(DlgGetExchangeNodeSpeakerNames('talk', 'watchman'))", "Gull,Watchman"},
        {"List(DlgGetExchangeNodeText('talk', 'ask'))", "nil"},
        {"List(DlgGetExchangeNodeSpeakerNames('talk', 'ask'))", ""},
        {"DlgGetTextNodeText('talk', 'way_text')", "This way."},
        {"DlgGetTextNodeText('talk', 'watchman')", ""},
        {"DlgExchangeGetChore('talk', 'watchman')", "say.chore"},
        {"DlgExchangeGetChore('talk', 'ask')", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
    mpWatchman->mhChore = Handle<Chore>(String("lost.chore"));
    EXPECT_EQ(Call("DlgExchangeGetChore('talk', 'watchman')"), "nil");
    // An exchange whose only line is voiced and silent lists it only when asked.
    mpWatchman->mEntries.Clear();
    DlgNodeExchange::Entry& only = mpWatchman->mEntries.PushBackDefault();
    only.mID = 9002;
    only.mType = DlgNodeExchange::Entry::eLine;
    EXPECT_EQ(Call("List(DlgGetExchangeNodeText('talk', 'watchman'))"), "");
    EXPECT_EQ(Call("List(DlgGetExchangeNodeText('talk', 'watchman', true))"), "Mind the quay.");
    // An exchange whose line entries name lines it does not hold lists none of them (an empty table); one
    // without line entries gives nil.
    only.mID = 9999;
    EXPECT_EQ(Call("List(DlgGetExchangeNodeText('talk', 'watchman', true))"), "");
    EXPECT_EQ(Call("List(DlgGetExchangeNodeTextIDs('talk', 'watchman', true))"), "");
    EXPECT_EQ(Call("List(DlgGetExchangeNodeSpeakers('talk', 'watchman'))"), "");
    EXPECT_EQ(Call("List(DlgGetExchangeNodeSpeakerNames('talk', 'watchman'))"), "");
    mpWatchman->mEntries.Clear();
    EXPECT_EQ(Call("List(DlgGetExchangeNodeText('talk', 'watchman', true))"), "nil");
    EXPECT_EQ(Call("List(DlgGetExchangeNodeSpeakers('talk', 'watchman'))"), "nil");
}

// The Dlg queries on files as cvpack made them and the cache loads them: the harbour's intro.dlog (a chain
// of a start, an exchange and an exit, and a folder holding the sign's text node) and the Dlg demo's
// (choices with their chains).
struct MadeDlogCase {
    std::string call;
    std::string result;
};

using DemoIntroDlog = dlgscript::DlgScriptTest;
TEST_F(DemoIntroDlog, QueriesOnTheMadeFiles) {
    Eval("function Keys(t) if t == nil then return 'nil' end local ks = {} "
         "for k, v in pairs(t) do ks[#ks + 1] = tostring(k) .. '=' .. v['Node ID'] end "
         "table.sort(ks) return table.concat(ks, ',') end");
    Eval("function List(t) if t == nil then return 'nil' end return table.concat(t, ',') end");
    CopyFileIn(cvtest::GameFolder::ePack,
               (std::filesystem::path(cvtest::TestPath(CV_DEMO_MADE)) / "intro.dlog").string(), "intro.dlog");
    const MadeDlogCase harbour[] = {
        {"List(DlgGetChainHeadNodes('intro', 'Harbour'))", Ref("start")},
        {"List(DlgGetChainHeadNodes('intro', 'Signs'))", Ref("sign")},
        {"DlgNodeGetNextNode('intro', 'start')['Node ID']", Ref("greeting_exchange")},
        {"DlgNodeGetPrevNode('intro', 'greeting_exchange')['Node ID']", Ref("start")},
        {"DlgNodeGetNextNode('intro', 'greeting_exchange')['Node ID']", Ref("end")},
        {"DlgEvaluateToNode('intro', 'start', 'exchange')['Node ID']", Ref("greeting_exchange")},
        {"DlgEvaluateToNode('intro', 'start', 'exit')['Node ID']", Ref("end")},
        {"List(DlgGetExchangeNodeText('intro', 'greeting_exchange'))", ""},
        {"DlgGetExchangeNodeText('intro', 'start')", "nil"},
    };
    for (const MadeDlogCase& c : harbour)
        EXPECT_EQ(Eval("return " + c.call), c.result) << "harbour: " << c.call;

    CopyFileIn(cvtest::GameFolder::ePack,
               (std::filesystem::path(cvtest::TestPath(CV_DLG_DEMO_MADE)) / "intro.dlog").string(),
               "quay.dlog");
    const MadeDlogCase quay[] = {
        {"List(DlgGetChainHeadNodes('quay', 'Quay'))", Ref("start")},
        {"DlgNodeGetNextNode('quay', 'start')['Node ID']", Ref("watchman")},
        {"DlgNodeGetPrevNode('quay', 'watchman')['Node ID']", Ref("start")},
        {"Keys(DlgNodeGetChildNodes('quay', 'ask'))", "1=" + Ref("ask_way") + ",2=" + Ref("leave")},
        {"DlgNodeGetParentNode('quay', 'leave')['Node ID']", Ref("ask")},
        {"DlgNodeGetNextNode('quay', 'leave')['Node ID']", Ref("bye")},
        {"DlgEvaluateToNode('quay', 'start', 'exchange')['Node ID']", Ref("watchman")},
        {"DlgEvaluateToNode('quay', 'ask_way', 'exit')['Node ID']", Ref("end")},
        {"DlgIsObjVisible('quay', 'ask_way')", "true"},
        {"DlgGetExchangeNodeText('quay', 'ask')", "nil"},
    };
    for (const MadeDlogCase& c : quay)
        EXPECT_EQ(Eval("return " + c.call), c.result) << "Dlg demo: " << c.call;
}

// Arguments of every wrong kind give the failure results without a script error.
TEST_F(DlgNodeQuery, WrongArguments) {
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"DlgFindNode()", "nil"},
        {"DlgFindNode('talk', {})", "nil"},
        {"DlgFindNode('talk', 'dlg_id: ')", "nil"},
        {"DlgFindNode('talk', 'dlg_id: 99999999999999999999999')", "nil"},
        {"DlgNodeGetNextNode({}, 'start')", "nil"},
        {"DlgNodeGetChildNodes('talk', 0/0)", "nil"},
        {"DlgObjectLeadsToUnplayedNode(nil, nil, nil, nil)", "false"},
        {"DlgObjectLeadsToUnplayedNode('exchange', 'talk', 'start', 0/0)", "false"},
        {"DlgEvaluateToNodeMultiType('talk', 'start', {}, 1e38)", "nil"},
        {"DlgIsObjVisible('talk')", "false"},
        {"DlgGetTextNodeText()", ""},
        {"List(DlgGetExchangeNodeSpeakerNames())", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
}

// A choice's script condition that reverts the Dlg while the visible-only listing tests the entries: the
// listing goes on over the node and entries it started with, which the call holds, and lists what it would
// have listed (the Dlg, having no file, cannot be had afterwards).
TEST_F(DlgNodeQuery, VisibilityScriptThatRevertsTheDlg) {
    mDlg->FindChildByName(Symbol("ask_way"))->mVisCond.mScriptVisCond = "Revert('talk.dlog') return true";
    EXPECT_EQ(Call("Keys(DlgNodeGetChildNodes('talk', 'ask', true))"),
              "1=" + Ref("ask_way") + ",2=" + Ref("leave") + ",PreChoice=" + Ref("pre"));
    EXPECT_EQ(Call("DlgFindNode('talk', 'ask')"), "nil");
}

} // namespace
