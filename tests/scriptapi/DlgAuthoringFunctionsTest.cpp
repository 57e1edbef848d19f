// The Dlg user property and authoring functions of the scripts: values read through the parents, local
// keys (an empty user set made for the question); the authoring functions and the user property setter
// resolve their arguments (loading the Dlg where a node is named), change nothing and answer nil or false.
#include <filesystem>
#include <string>
#include <vector>

#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgObjectProps.h"
#include "object/HandleObjectInfo.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/scriptapi/DlgHarbourFixture.h"
#include "tests/support/TestPaths.h"

namespace {

using DlgAuthoring = dlgscript::DlgHarbourTest;

struct Case {
    std::string call;
    std::string result;
};

// User properties: nil without a user set (and none made), false for a local key (an empty set made),
// parents' keys read but not local, keys matched without regard to case, child entries have their own.
TEST_F(DlgAuthoring, UserProperties) {
    DlgObjectProps& watchman = mpWatchman->mDlgObjectProps;
    EXPECT_EQ(Call("DlgGetObjUserPropsValue('talk', 'watchman', 'mood')"), "nil");
    EXPECT_FALSE(watchman.HasProps(DlgObjectProps::eUserProps));
    EXPECT_EQ(Call("DlgUserPropIsLocal('talk', 'watchman', 'mood')"), "false");
    ASSERT_TRUE(watchman.HasProps(DlgObjectProps::eUserProps));
    EXPECT_EQ(watchman.GetProps(DlgObjectProps::eUserProps)->GetNumKeys(false), 0);

    // The node's own keys, matched in any case; a child entry's own set, which its node does not share.
    watchman.GetProps(DlgObjectProps::eUserProps)->SetKeyValue(Symbol("Mood"), String("calm"));
    mDlg->FindChildByName(Symbol("ask_way"))
        ->mDlgObjectProps.GetOrCreateProps(DlgObjectProps::eUserProps)
        ->SetKeyValue(Symbol("count"), 3.0f);
    const Case reads[] = {
        {"DlgGetObjUserPropsValue('talk', 'watchman', 'MOOD')", "calm"},
        {"DlgUserPropIsLocal('talk', 'watchman', 'mood')", "true"},
        {"DlgGetObjUserPropsValue('talk', 'ask_way', 'count')", "3"},
        {"DlgUserPropIsLocal('talk', 'ask_way', 'Count')", "true"},
        {"DlgGetObjUserPropsValue('talk', 'ask', 'count')", "nil"},
    };
    for (const Case& c : reads)
        EXPECT_EQ(Call(c.call), c.result) << c.call;

    // A key only the parent holds is read but is not local.
    const Handle<PropertySet> parent = Handle<PropertySet>(
        mCache.AddObject(String("weather.prop"), new PropertySet, GetMetaClassDescription<PropertySet>()));
    parent.GetObject()->SetKeyValue(Symbol("weather"), String("rain"));
    PropertySet* const startProps =
        mDlg->FindNodeByName(Symbol("start"))->mDlgObjectProps.GetOrCreateProps(DlgObjectProps::eUserProps);
    ASSERT_TRUE(startProps->AddParent(parent));
    EXPECT_EQ(Call("DlgGetObjUserPropsValue('talk', 'start', 'weather')"), "rain");
    EXPECT_EQ(Call("DlgUserPropIsLocal('talk', 'start', 'weather')"), "false");

    const Case failures[] = {
        {"DlgGetObjUserPropsValue('talk', 'watchman', {})", "nil"},
        {"DlgGetObjUserPropsValue('talk', 'nobody', 'mood')", "nil"},
        {"DlgGetObjUserPropsValue('missing', 'watchman', 'mood')", "nil"},
        {"DlgUserPropIsLocal('talk', 'watchman', {})", "false"},
        {"DlgUserPropIsLocal('talk', 'nobody', 'mood')", "false"},
        {"DlgUserPropIsLocal('missing', 'watchman', 'mood')", "false"},
    };
    for (const Case& c : failures)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
    EXPECT_FALSE(mDlg->FindNodeByName(Symbol("end"))->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
}

// The user property setter answers false and stores nothing: an own key keeps its value, an inherited
// key stays the parent's, and an object without user properties is given none.
TEST_F(DlgAuthoring, UserPropertySetterStoresNothing) {
    mpWatchman->mDlgObjectProps.GetOrCreateProps(DlgObjectProps::eUserProps)
        ->SetKeyValue(Symbol("mood"), String("calm"));
    const Handle<PropertySet> parent = Handle<PropertySet>(
        mCache.AddObject(String("weather.prop"), new PropertySet, GetMetaClassDescription<PropertySet>()));
    parent.GetObject()->SetKeyValue(Symbol("weather"), String("rain"));
    ASSERT_TRUE(mDlg->FindNodeByName(Symbol("start"))
                    ->mDlgObjectProps.GetOrCreateProps(DlgObjectProps::eUserProps)
                    ->AddParent(parent));
    const Case cases[] = {
        {"DlgSetObjUserPropsValue('talk', 'watchman', 'mood', 'grumpy')", "false"},
        {"DlgGetObjUserPropsValue('talk', 'watchman', 'mood')", "calm"},
        {"DlgSetObjUserPropsValue('talk', 'start', 'weather', 'fog')", "false"},
        {"DlgGetObjUserPropsValue('talk', 'start', 'weather')", "rain"},
        {"DlgUserPropIsLocal('talk', 'start', 'weather')", "false"},
        {"DlgSetObjUserPropsValue('talk', 'ask_way', 'count', 3)", "false"},
        {"DlgGetObjUserPropsValue('talk', 'ask_way', 'count')", "nil"},
        {"DlgSetObjUserPropsValue('talk', 'watchman', 'mood')", "false"},
        {"DlgSetObjUserPropsValue('talk', 'watchman', {}, 1)", "false"},
        {"DlgSetObjUserPropsValue('talk', 'nobody', 'mood', 1)", "false"},
        {"DlgSetObjUserPropsValue('missing', 'watchman', 'mood', 1)", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
    EXPECT_FALSE(
        mDlg->FindChildByName(Symbol("ask_way"))->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
    String weather;
    EXPECT_TRUE(parent.GetObject()->GetKeyValue(Symbol("weather"), weather));
    EXPECT_EQ(weather, "rain");
}

// Each authoring function, called as an author would to change the graph, answers its fixed result (one
// value) and leaves the Dlg as it was: the same bytes when written, the same nodes, names and texts.
TEST_F(DlgAuthoring, AuthoringChangesNothing) {
    Add<DlgNodeSequence>("seq", mDlg->FindNodeByName(Symbol("before")));
    Add<DlgNodeScript>("script", mDlg->FindNodeByName(Symbol("left")));
    mDlg->RebuildOwnerIndex();
    const int nodes = mDlg->mNodes.GetSize();
    const std::vector<uint8_t> before = cvtest::WriteDescribedChecked(*mDlg);
    const Case cases[] = {
        {"DlgAddNode('talk', 'Harbour', 'text', 'note')", "nil"},
        {"DlgInsertNode('talk', 'start', 'marker')", "nil"},
        {"DlgTextNodeSetText('talk', 'way_text', 'Turn left.')", "nil"},
        {"DlgSetJumpData('talk', 'to_end', 'start')", "false"},
        {"DlgSetChore('talk', 'watchman', 'say')", "false"},
        {"DlgSetBoolRuleCondition('talk', 'ask_way', 'Game Logic', 'met', true)", "false"},
        {"DlgNodeSetBoolRuleVisibility('talk', 'leave', 'Game Logic', 'open', true)", "false"},
        {"DlgNodeSetIntRuleVisibility('talk', 'watchman', 'Game Logic', 'visits', 2)", "false"},
        {"DlgNodeSetFloatRuleVisibility('talk', 'watchman', 'hero', 'speed', 0.5)", "false"},
        {"DlgSetNodeName('talk', 'watchman', 'porter')", "false"},
        {"DlgSetScriptText('talk', 'script', 'Log(1)')", "false"},
        {"DlgAddExchangeText('talk', 'watchman', 'Good night.', 'Porter')", "false"},
        {"DlgSetTimeCondition('talk', 'ask_way', 2.5)", "false"},
        {"DlgSetSequenceNodeData('talk', 'seq', 'Shuffle', 'Looping')", "false"},
        {"DlgSetObjUserPropsValue('talk', 'watchman', 'mood', 'grumpy')", "false"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.call), c.result) << c.call;
        EXPECT_EQ(Call("select('#', " + c.call + ")"), "1") << c.call;
    }
    EXPECT_EQ(mDlg->mNodes.GetSize(), nodes);
    EXPECT_EQ(cvtest::WriteDescribedChecked(*mDlg), before);
    const Case unchanged[] = {
        {"DlgFindNode('talk', 'watchman')['Node ID']", Ref("watchman")},
        {"DlgFindNode('talk', 'porter')", "nil"},
        {"DlgFindNode('talk', 'note')", "nil"},
        {"DlgNodeGetNextNode('talk', 'start')['Node ID']", Ref("watchman")},
        {"List(DlgGetChainHeadNodes('talk', 'Harbour'))", Ref("start")},
        {"DlgGetTextNodeText('talk', 'way_text')", "This way."},
        {"List(DlgGetExchangeNodeSpeakerNames('talk', 'watchman'))", "Gull,Watchman"},
        {"DlgNodeGetJumpTarget('talk', 'to_end')['Node ID']", Ref("end")},
        {"DlgIsObjVisible('talk', 'leave')", "true"},
        {"DlgGetObjUserPropsValue('talk', 'watchman', 'mood')", "nil"},
    };
    for (const Case& c : unchanged)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
    EXPECT_EQ(mpWatchman->mhChore.GetObjectName(), "say.chore");
    EXPECT_EQ(mpWatchman->mEntries.GetSize(), 3);
    EXPECT_FALSE(mpWatchman->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
}

// Arguments of every wrong kind, or none, give the same fixed results.
TEST_F(DlgAuthoring, WrongArgumentsGiveTheFixedResults) {
    const Case cases[] = {
        {"DlgAddNode()", "nil"},
        {"DlgAddNode({}, {}, {}, {})", "nil"},
        {"DlgAddNode('missing', 'Harbour', 'text', 'x')", "nil"},
        {"DlgInsertNode('talk', 'nobody', 'text')", "nil"},
        {"DlgTextNodeSetText(nil, nil, nil)", "nil"},
        {"DlgSetJumpData('talk', 'dlg_id: 99999999999999999999999', 'end')", "false"},
        {"DlgSetChore('talk', 'watchman', {})", "false"},
        {"DlgSetBoolRuleCondition('talk')", "false"},
        {"DlgNodeSetIntRuleVisibility('talk', 'watchman', {}, {}, {})", "false"},
        {"DlgNodeSetFloatRuleVisibility('talk', 'watchman', 'hero', 'speed', 0/0)", "false"},
        {"DlgSetNodeName('missing', 'watchman', 'x')", "false"},
        {"DlgSetTimeCondition('talk', 'ask_way', 1e308)", "false"},
        {"DlgSetSequenceNodeData(1, 2, 3, 4)", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
}

// Naming a node resolves it in the Dlg, which loads the Dlg (also when the node is not found); the node
// adder takes only the Dlg's handle and loads nothing. The loaded Dlg is unchanged.
TEST_F(DlgAuthoring, NodeReferencesLoadTheDlg) {
    const auto copyQuay = [this](const std::string& name) {
        CopyFileIn(cvtest::GameFolder::ePack,
                   (std::filesystem::path(cvtest::TestPath(CV_DLG_DEMO_MADE)) / "intro.dlog").string(),
                   name + ".dlog");
    };
    const auto loaded = [this](const std::string& name) {
        HandleObjectInfo* const entry = mCache.FindObject(String(name + ".dlog"));
        return entry && entry->mpObject;
    };
    copyQuay("quay");
    EXPECT_EQ(Call("DlgAddNode('quay', 'Quay', 'text', 'note')"), "nil");
    ASSERT_NE(mCache.FindObject(String("quay.dlog")), nullptr);
    EXPECT_FALSE(loaded("quay"));
    EXPECT_EQ(Call("DlgSetNodeName('quay', 'watchman', 'porter')"), "false");
    EXPECT_TRUE(loaded("quay"));
    EXPECT_EQ(Call("DlgFindNode('quay', 'porter')"), "nil");
    EXPECT_EQ(Call("DlgFindNode('quay', 'watchman')['Node ID']"), Ref("watchman"));

    const Case loading[] = {
        {"DlgInsertNode('quay1', 'nobody', 'text')", "nil"},
        {"DlgSetTimeCondition('quay2', 'ask_way', 2)", "false"},
        {"DlgSetObjUserPropsValue('quay3', 'ask_way', 'seen', true)", "false"},
    };
    int copy = 0;
    for (const Case& c : loading) {
        const std::string name = "quay" + std::to_string(++copy);
        copyQuay(name);
        EXPECT_EQ(Call(c.call), c.result) << c.call;
        EXPECT_TRUE(loaded(name)) << c.call;
    }
}

} // namespace
