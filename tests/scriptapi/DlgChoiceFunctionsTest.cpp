// The Dlg choice script functions: the display properties of the live, visible choices of a choices node
// over the presentation set's defaults.
#include <string>

#include "dialog/DlgChoicePresentation.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgObjectProps.h"
#include "tests/scriptapi/DlgScriptFixture.h"

namespace {

class DlgChoiceFunctions : public dlgscript::DlgScriptTest {
protected:
    DlgChoiceFunctions() {
        // The presentation set's defaults: no text, the icon "plain".
        AddPropertySet(kChoicePresentationPropsName)->SetKeyValue(Symbol(kChoiceIconKey), String("plain"));
        // "ask" offers "c1" (to the exchange "x1", shown as "Ask the way"), "c2" (no chain), "c3" (never
        // visible), "c4" (to the notes node "n4": nothing happens there) and "c5" (to the exchange "x5",
        // with the icon "star"); its pre-choice "pre" leads to "x1" too.
        mpAsk = Add<DlgNodeChoices>("ask");
        Add<DlgNodeExchange>("x1");
        Add<DlgNodeNotes>("n4");
        Add<DlgNodeExchange>("x5");
        UserProps(*AddChild<DlgChoice>(mpAsk->mChoices, *mpAsk, "c1", "x1"))
            .SetKeyValue(Symbol(kChoiceDisplayTextKey), String("Ask the way"));
        AddChild<DlgChoice>(mpAsk->mChoices, *mpAsk, "c2", "x1")->mLink.SetTarget(DlgObjID::Null());
        AddChild<DlgChoice>(mpAsk->mChoices, *mpAsk, "c3", "x1")->mVisCond.mScriptVisCond = "false";
        AddChild<DlgChoice>(mpAsk->mChoices, *mpAsk, "c4", "n4");
        UserProps(*AddChild<DlgChoice>(mpAsk->mChoices, *mpAsk, "c5", "x5"))
            .SetKeyValue(Symbol(kChoiceIconKey), String("star"));
        UserProps(*AddChild<DlgChoicesChildPre>(mpAsk->mPreChoice, *mpAsk, "pre", "x1"))
            .SetKeyValue(Symbol(kChoiceIconKey), String("pre"));
    }
    static PropertySet& UserProps(DlgChild& child) { return *child.mDlgObjectProps.GetOrCreateProps(1); }
    // The display props as "index: text|icon" per entry, "nil" for no result.
    static std::string DisplayProps(const std::string& node) {
        return Eval("local props = DlgChoicesGetDisplayProps('talk', " + node +
                    ") if props == nil then return 'nil' end local out = '' "
                    "for i, p in ipairs(props) do out = out .. i .. ': ' .. tostring(p['Choice Display Text']) .. "
                    "'|' .. tostring(p['Choice Icon']) .. ';' end return out");
    }

    DlgNodeChoices* mpAsk = nullptr;
};

// Only the live, visible choices count, numbered without gaps; each shows its own keys over the
// presentation set's defaults; the pre-choice is not a choice.
TEST_F(DlgChoiceFunctions, DisplayPropsOfTheLiveVisibleChoices) {
    EXPECT_EQ(DisplayProps("'ask'"), "1: Ask the way|plain;2: nil|star;");
    EXPECT_EQ(DisplayProps("'" + Ref("ask") + "'"), "1: Ask the way|plain;2: nil|star;");
}

// A node none of whose choices shows gives nil, not an empty table; so do a child entry, a node without
// choices, an unknown name and a Dlg that cannot be had.
TEST_F(DlgChoiceFunctions, DisplayPropsNilWhenNothingShows) {
    mDlg->FindChild(DlgObjID("c1"))->mVisCond.mScriptVisCond = "false";
    mDlg->FindChild(DlgObjID("c5"))->mVisCond.mScriptVisCond = "false";
    EXPECT_EQ(DisplayProps("'ask'"), "nil");
    for (const char* node : {"'c4'", "'x1'", "'nobody'", "nil", "{}"})
        EXPECT_EQ(DisplayProps(node), "nil") << node;
    EXPECT_EQ(Eval("return DlgChoicesGetDisplayProps('missing', 'ask')"), "nil");
}

} // namespace
