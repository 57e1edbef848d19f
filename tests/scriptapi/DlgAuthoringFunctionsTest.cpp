// The Dlg user property and authoring functions of the scripts: values read through the parents, local
// keys (an empty user set made for the question), values stored; nodes added to a folder and inserted into
// chains (found by name, walked in order, reached by evaluations), names, scripts, chores and jump
// targets; the functions left without effect answer their fixed results.
#include <string>

#include "dialog/DlgObjectProps.h"
#include "tests/scriptapi/DlgHarbourFixture.h"

namespace {

using DlgAuthoring = dlgscript::DlgHarbourTest;

// User properties: nil without a user set (and none made), false for a local key (an empty set made),
// parents' keys read but not local, keys matched without regard to case, child entries have their own.
TEST_F(DlgAuthoring, UserProperties) {
    DlgObjectProps& watchman = mpWatchman->mDlgObjectProps;
    EXPECT_EQ(Call("DlgGetObjUserPropsValue('talk', 'watchman', 'mood')"), "nil");
    EXPECT_FALSE(watchman.HasProps(DlgObjectProps::eUserProps));
    EXPECT_EQ(Call("DlgUserPropIsLocal('talk', 'watchman', 'mood')"), "false");
    ASSERT_TRUE(watchman.HasProps(DlgObjectProps::eUserProps));
    EXPECT_EQ(watchman.GetProps(DlgObjectProps::eUserProps)->GetNumKeys(false), 0);

    EXPECT_EQ(Call("DlgSetObjUserPropsValue('talk', 'watchman', 'Mood', 'grumpy')"), "true");
    EXPECT_EQ(Call("DlgGetObjUserPropsValue('talk', 'watchman', 'MOOD')"), "grumpy");
    EXPECT_EQ(Call("DlgUserPropIsLocal('talk', 'watchman', 'mood')"), "true");
    EXPECT_EQ(Call("DlgSetObjUserPropsValue('talk', 'watchman', 'mood', 'calm')"), "true");
    EXPECT_EQ(Call("DlgGetObjUserPropsValue('talk', 'watchman', 'mood')"), "calm");

    // A key only the parent holds.
    const Handle<PropertySet> parent = Handle<PropertySet>(
        mCache.AddObject(String("weather.prop"), new PropertySet, GetMetaClassDescription<PropertySet>()));
    parent.GetObject()->SetKeyValue(Symbol("weather"), String("rain"));
    PropertySet* const startProps =
        mDlg->FindNodeByName(Symbol("start"))->mDlgObjectProps.GetOrCreateProps(DlgObjectProps::eUserProps);
    ASSERT_TRUE(startProps->AddParent(parent));
    EXPECT_EQ(Call("DlgGetObjUserPropsValue('talk', 'start', 'weather')"), "rain");
    EXPECT_EQ(Call("DlgUserPropIsLocal('talk', 'start', 'weather')"), "false");

    // A child entry's own set; its node keeps none.
    EXPECT_EQ(Call("DlgSetObjUserPropsValue('talk', 'ask_way', 'count', 3)"), "true");
    EXPECT_EQ(Call("DlgGetObjUserPropsValue('talk', 'ask_way', 'count')"), "3");
    EXPECT_EQ(Call("DlgGetObjUserPropsValue('talk', 'ask', 'count')"), "nil");
    EXPECT_EQ(Call("DlgSetObjUserPropsValue('talk', 'ask_way', 'seen', true)"), "true");
    EXPECT_EQ(Call("DlgGetObjUserPropsValue('talk', 'ask_way', 'seen')"), "true");

    struct Case {
        const char* call;
        const char* result;
    };
    const Case failures[] = {
        {"DlgGetObjUserPropsValue('talk', 'watchman', {})", "nil"},
        {"DlgUserPropIsLocal('talk', 'watchman', {})", "false"},
        {"DlgUserPropIsLocal('talk', 'nobody', 'mood')", "false"},
        {"DlgUserPropIsLocal('missing', 'watchman', 'mood')", "false"},
        {"DlgSetObjUserPropsValue('talk', 'watchman', 'other', {})", "false"},
        {"DlgSetObjUserPropsValue('talk', 'watchman', 'other')", "false"},
        {"DlgSetObjUserPropsValue('talk', 'nobody', 'mood', 1)", "false"},
    };
    for (const Case& c : failures)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
    EXPECT_FALSE(mDlg->FindNodeByName(Symbol("end"))->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
}

// A node added to a folder heads a new chain of it; nodes inserted after it and at the head of a choice's
// chain are found by name and walked in order.
TEST_F(DlgAuthoring, AddedAndInsertedNodesWalkInOrder) {
    const int nodes = mDlg->mNodes.GetSize();
    Eval("a = DlgAddNode('talk', 'HARBOUR', 'text', 'note1') b = DlgInsertNode('talk', 'note1', 'marker')");
    EXPECT_EQ(Call("DlgSetNodeName('talk', b.NodeID, 'note2')"), "true");
    EXPECT_EQ(mDlg->mNodes.GetSize(), nodes + 2);
    struct Case {
        std::string call;
        std::string result;
    };
    const Case cases[] = {
        {"DlgFindNode('talk', 'note1').NodeID == a.NodeID", "true"},
        {"SymbolStringCompare(a.Type, 'Text')", "true"},
        {"DlgFindNode('talk', 'NOTE2').NodeID == b.NodeID", "true"},
        {"SymbolStringCompare(b.Type, 'Marker')", "true"},
        {"DlgNodeGetNextNode('talk', 'note1').NodeID == b.NodeID", "true"},
        {"DlgNodeGetPrevNode('talk', 'note2').NodeID == a.NodeID", "true"},
        {"DlgNodeGetNextNode('talk', 'note2')", "nil"},
        {"DlgNodeGetPrevNode('talk', 'note1')", "nil"},
        {"List(DlgGetChainHeadNodes('talk', 'Harbour')) == '" + Ref("start") + ",' .. a.NodeID", "true"},
        {"DlgEvaluateToNode('talk', DlgGetChainHeadNodes('talk', 'Harbour')[2], 'marker').NodeID == b.NodeID",
         "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
    // Inserted between two nodes, and at the head of a choice's chain.
    Eval("s = DlgInsertNode('talk', 'start', 'script') m = DlgInsertNode('talk', 'ask_way', 'marker')");
    const Case between[] = {
        {"DlgNodeGetNextNode('talk', 'start').NodeID == s.NodeID", "true"},
        {"DlgNodeGetNextNode('talk', s.NodeID).NodeID", Ref("watchman")},
        {"DlgNodeGetPrevNode('talk', 'watchman').NodeID == s.NodeID", "true"},
        {"DlgNodeGetNextNode('talk', 'ask_way').NodeID == m.NodeID", "true"},
        {"DlgNodeGetNextNode('talk', m.NodeID).NodeID", Ref("way_text")},
        {"DlgNodeGetPrevNode('talk', 'way_text').NodeID == m.NodeID", "true"},
        {"DlgNodeGetPrevNode('talk', m.NodeID)", "nil"},
        {"DlgEvaluateToNode('talk', 'greeting', 'script')", "nil"}, // folder entries are not named
        {"DlgEvaluateToNode('talk', 'start', 'script').NodeID == s.NodeID", "true"},
        {"DlgNodeGetJumpTarget('talk', 'back').NodeID", Ref("ask")},
    };
    for (const Case& c : between)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
}

// What is missing adds nothing: the Dlg, the folder, the kind, the node or entry named.
TEST_F(DlgAuthoring, NothingAddedForMissingParts) {
    const int nodes = mDlg->mNodes.GetSize();
    const char* const calls[] = {
        "DlgAddNode('talk', 'nowhere', 'text', 'x')",
        "DlgAddNode('talk', 'Harbour', 'no kind', 'x')",
        "DlgAddNode('talk', 'Harbour', 'all', 'x')",
        "DlgAddNode('missing', 'Harbour', 'text', 'x')",
        "DlgAddNode({}, {}, {}, {})",
        "DlgInsertNode('talk', 'nobody', 'text')",
        "DlgInsertNode('talk', 'start', 'bogus')",
        "DlgInsertNode('talk', 'start')",
    };
    for (const char* call : calls)
        EXPECT_EQ(Call(call), "nil") << call;
    EXPECT_EQ(mDlg->mNodes.GetSize(), nodes);
    EXPECT_EQ(mDlg->GetFolder(0)->GetNumChildren(), 1);
    EXPECT_EQ(Call("DlgNodeGetNextNode('talk', 'start')['Node ID']"), Ref("watchman"));
}

// Setters change the node they name and answer true; the wrong kind of node, or none, answers false.
TEST_F(DlgAuthoring, Setters) {
    Eval("s = DlgInsertNode('talk', 'start', 'script')");
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"DlgSetScriptText('talk', s.NodeID, 'Log(1)')", "true"},
        {"DlgSetScriptText('talk', 'watchman', 'Log(1)')", "false"},
        {"DlgSetChore('talk', 'watchman', 'wave')", "true"},
        {"DlgSetChore('talk', 'start', 'wave')", "false"},
        {"DlgSetChore('talk', 'watchman', {})", "false"},
        {"DlgSetJumpData('talk', 'to_end', 'start')", "true"},
        {"DlgNodeGetJumpTarget('talk', 'to_end')['Node ID'] == DlgFindNode('talk', 'start')['Node ID']",
         "true"},
        {"DlgSetJumpData('talk', 'to_end', '')", "false"},
        {"DlgSetJumpData('talk', 'start', 'end')", "false"},
        {"DlgSetNodeName('talk', 'leave', 'go')", "true"},
        {"DlgSetNodeName('talk', 'nobody', 'x')", "false"},
        {"DlgTextNodeSetText('talk', 'way_text', 'Hi')", "nil"},
        {"DlgSetBoolRuleCondition('talk', 'ask_way', 'a', 'b', true)", "false"},
        {"DlgNodeSetBoolRuleVisibility('talk', 'ask_way', 'a', 'b', true)", "false"},
        {"DlgNodeSetIntRuleVisibility('talk', 'ask_way', 'a', 'b', 1)", "false"},
        {"DlgNodeSetFloatRuleVisibility('talk', 'ask_way', 'a', 'b', 0.5)", "false"},
        {"DlgAddExchangeText('talk', 'watchman', 'a', 'b')", "false"},
        {"DlgSetTimeCondition('talk', 'watchman', 2)", "false"},
        {"DlgSetSequenceNodeData('talk', 'watchman', 'a', 'b')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
    auto* const script = dynamic_cast<DlgNodeScript*>(
        mDlg->FindNode(mDlg->FindNodeByName(Symbol("start"))->mNext.GetTarget()));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->mScriptText, "Log(1)");
    EXPECT_EQ(mpWatchman->mhChore.GetObjectName(), "wave.chore");
    EXPECT_EQ(mpToEnd->mJumpToName, Symbol("start"));
    EXPECT_EQ(mDlg->FindChildByName(Symbol("go"))->mDlgObjID, DlgObjID("leave"));
    EXPECT_EQ(mDlg->FindChildByName(Symbol("leave")), nullptr);
    // A renamed node is found by its new name only.
    EXPECT_EQ(Call("DlgSetNodeName('talk', 'watchman', 'porter')"), "true");
    EXPECT_EQ(Call("DlgFindNode('talk', 'porter')['Node ID']"), Ref("watchman"));
    EXPECT_EQ(Call("DlgFindNode('talk', 'watchman')"), "nil");
}

} // namespace
