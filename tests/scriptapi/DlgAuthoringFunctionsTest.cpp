// The Dlg user property and authoring functions of the scripts: values read through the parents, local
// keys (an empty user set made for the question), values stored; nodes added to a folder and inserted into
// chains (found by name, walked in order, reached by evaluations), names, scripts, chores and jump
// targets; the functions left without effect answer their fixed results.
#include <string>

#include "dialog/DlgCondition.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgObjectProps.h"
#include "game/logic/LogicGroup.h"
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
    // Written through the object, the key becomes its own; the shared parent keeps its value.
    EXPECT_EQ(Call("DlgSetObjUserPropsValue('talk', 'start', 'weather', 'fog')"), "true");
    EXPECT_EQ(Call("DlgGetObjUserPropsValue('talk', 'start', 'weather')"), "fog");
    EXPECT_EQ(Call("DlgUserPropIsLocal('talk', 'start', 'weather')"), "true");
    String parentWeather;
    EXPECT_TRUE(parent.GetObject()->GetKeyValue(Symbol("weather"), parentWeather));
    EXPECT_EQ(parentWeather, "rain");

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
        {"DlgSetObjUserPropsValue('talk', 'watchman', 'mood', print)", "false"},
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

// Conditions, visibility rules and sequence modes: made on demand, changed in place; the wrong kind of
// object, a missing name or a value out of range changes nothing.
TEST_F(DlgAuthoring, ConditionsVisibilityAndSequenceData) {
    auto* const sequence = Add<DlgNodeSequence>("seq");
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"DlgSetBoolRuleCondition('talk', 'ask_way', 'Game Logic', 'met', true)", "true"},
        {"DlgSetBoolRuleCondition('talk', 'ask_way', 'Game Logic', 'paid', false)", "true"},
        {"DlgSetBoolRuleCondition('talk', 'watchman', 'Game Logic', 'met', true)", "false"},
        {"DlgSetBoolRuleCondition('talk', 'ask_way', '', 'met', true)", "false"},
        {"DlgSetTimeCondition('talk', 'ask_way', 2.5)", "true"},
        {"DlgSetTimeCondition('talk', 'ask_way', 4)", "true"},
        {"DlgSetTimeCondition('talk', 'ask_way', -1)", "false"},
        {"DlgSetTimeCondition('talk', 'ask_way', 1e38)", "false"},
        {"DlgSetTimeCondition('talk', 'ask_way', 'soon')", "false"},
        {"DlgSetTimeCondition('talk', 'watchman', 2)", "false"},
        {"DlgIsObjVisible('talk', 'leave')", "true"},
        {"DlgNodeSetBoolRuleVisibility('talk', 'leave', 'Game Logic', 'open', true)", "true"},
        {"DlgIsObjVisible('talk', 'leave')", "false"},
        {"DlgNodeSetIntRuleVisibility('talk', 'watchman', 'Game Logic', 'visits', 2)", "true"},
        {"DlgNodeSetFloatRuleVisibility('talk', 'watchman', 'hero', 'speed', 0.5)", "true"},
        {"DlgNodeSetIntRuleVisibility('talk', 'nobody', 'Game Logic', 'visits', 2)", "false"},
        {"DlgNodeSetFloatRuleVisibility('talk', 'watchman', 'hero', '', 0.5)", "false"},
        {"DlgSetSequenceNodeData('talk', 'seq', 'SHUFFLE', '')", "true"},
        {"DlgSetSequenceNodeData('talk', 'seq', '', 'looping')", "true"},
        {"DlgSetSequenceNodeData('talk', 'seq', 'random', 'SingleSequence')", "false"},
        {"DlgSetSequenceNodeData('talk', 'seq', '', '')", "false"},
        {"DlgSetSequenceNodeData('talk', 'watchman', 'Shuffle', 'Looping')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;

    auto* const askWay = dynamic_cast<DlgChoice*>(mDlg->FindChildByName(Symbol("ask_way")));
    ASSERT_NE(askWay, nullptr);
    ASSERT_EQ(askWay->mConditions.GetSize(), 2); // one rule, one time
    auto* const rule = dynamic_cast<DlgConditionRule*>(askWay->mConditions[0].get());
    auto* const time = dynamic_cast<DlgConditionTime*>(askWay->mConditions[1].get());
    ASSERT_NE(rule, nullptr);
    ASSERT_NE(time, nullptr);
    LogicGroup::LogicItem& item = rule->mRule.mConditions.mItems[String("Game Logic")];
    bool met = false, paid = true;
    EXPECT_TRUE(item.GetKeyValue(Symbol("met"), met));
    EXPECT_TRUE(item.GetKeyValue(Symbol("PAID"), paid));
    EXPECT_TRUE(met);
    EXPECT_FALSE(paid);
    EXPECT_EQ(time->mSeconds, 4.0f);
    const Rule* const visibility = mpWatchman->mVisCond.FindRule();
    ASSERT_NE(visibility, nullptr);
    int32_t visits = 0;
    float speed = 0.0f;
    EXPECT_TRUE(const_cast<Rule*>(visibility)
                    ->mConditions.mItems[String("Game Logic")]
                    .GetKeyValue(Symbol("visits"), visits));
    EXPECT_TRUE(const_cast<Rule*>(visibility)
                    ->mConditions.mItems[String("hero")]
                    .GetKeyValue(Symbol("speed"), speed));
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(speed, 0.5f);
    EXPECT_EQ(sequence->mPlaybackMode, DlgNodeSequence::eShuffle);
    EXPECT_EQ(sequence->mLifetimeMode, DlgNodeSequence::eLooping);
}

// Texts: a text node's line of the Dlg's database takes the new text, a text node without one gets a new
// line; an exchange gets a new last line with its speaker, under a line id it did not use.
TEST_F(DlgAuthoring, Texts) {
    EXPECT_EQ(Call("DlgTextNodeSetText('talk', 'way_text', 'Turn left.')"), "nil");
    EXPECT_EQ(Call("DlgGetTextNodeText('talk', 'way_text')"), "Turn left.");
    const auto* const wayText = dynamic_cast<DlgNodeText*>(mDlg->FindNodeByName(Symbol("way_text")));
    ASSERT_NE(wayText, nullptr);
    EXPECT_EQ(wayText->mLangResProxy.mID, 9010u); // its own line, changed in place
    Eval("t = DlgInsertNode('talk', 'start', 'text')");
    EXPECT_EQ(Call("DlgGetTextNodeText('talk', t.NodeID)"), "");
    EXPECT_EQ(Call("DlgTextNodeSetText('talk', t.NodeID, 'Fresh')"), "nil");
    EXPECT_EQ(Call("DlgGetTextNodeText('talk', t.NodeID)"), "Fresh");
    EXPECT_EQ(Call("DlgGetTextNodeText('talk', 'way_text')"), "Turn left.");

    mpWatchman->GetOrCreateLines()->mLines[1].mLangResProxy.mID = 9003; // a line id the generator would give
    EXPECT_EQ(Call("DlgAddExchangeText('talk', 'watchman', 'Good night.', 'Porter')"), "true");
    EXPECT_EQ(Call("List(DlgGetExchangeNodeSpeakerNames('talk', 'watchman'))"), "Gull,Porter,Watchman");
    ASSERT_EQ(mpWatchman->mEntries.GetSize(), 4);
    const DlgNodeExchange::Entry& added = mpWatchman->mEntries[3];
    EXPECT_EQ(added.mType, DlgNodeExchange::Entry::eLine);
    EXPECT_NE(added.mID, 1);
    ASSERT_NE(mpWatchman->GetLine(added.mID), nullptr);
    EXPECT_EQ(mpWatchman->GetLine(added.mID)->mLangResProxy.GetCurrentText(), "Good night.");
    // Not voiced: the voiced listing is unchanged.
    EXPECT_EQ(Call("List(DlgGetExchangeNodeText('talk', 'watchman'))"), "Evening.");
    EXPECT_EQ(Call("DlgAddExchangeText('talk', 'ask', 'x', 'y')"), "false");
    EXPECT_EQ(Call("DlgAddExchangeText('talk', 'nobody', 'x', 'y')"), "false");
    EXPECT_EQ(Call("DlgTextNodeSetText('talk', 'watchman', 'x')"), "nil");
    EXPECT_EQ(mpWatchman->mEntries.GetSize(), 4);
}

} // namespace
