// The Dlg choice script functions: the choices a running instance offers (untimed and timed listings),
// taking one by its id, whether one leads to an unplayed node of a kind, and the display properties of
// the live, visible choices of a choices node over the presentation set's defaults.
#include <string>

#include "dialog/DlgChoicePresentation.h"
#include "dialog/DlgChoicesInstance.h"
#include "dialog/DlgCondition.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgObjectProps.h"
#include "script/ScriptHostSeams.h"
#include "scriptapi/ScriptDlgArgs.h"
#include "tests/scriptapi/DlgScriptFixture.h"

namespace {

class DlgChoiceFunctions : public dlgscript::DlgScriptTest {
protected:
    DlgChoiceFunctions() {
        // The presentation set's defaults: the empty text, the icon "plain".
        PropertySet* const presentation = AddPropertySet(kChoicePresentationPropsName);
        presentation->SetKeyValue(Symbol(kChoiceDisplayTextKey), String());
        presentation->SetKeyValue(Symbol(kChoiceIconKey), String("plain"));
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
        return Eval(
            "local props = DlgChoicesGetDisplayProps('talk', " + node +
            ") if props == nil then return 'nil' end local out = '' "
            "for i, p in ipairs(props) do out = out .. i .. ': ' .. tostring(p['Choice Display Text']) .. "
            "'|' .. tostring(p['Choice Icon']) .. ';' end return out");
    }

    DlgNodeChoices* mpAsk = nullptr;
};

// Only the live, visible choices count, numbered without gaps; each shows its own keys over the
// presentation set's defaults; the pre-choice is not a choice.
TEST_F(DlgChoiceFunctions, DisplayPropsOfTheLiveVisibleChoices) {
    EXPECT_EQ(DisplayProps("'ask'"), "1: Ask the way|plain;2: |star;");
    EXPECT_EQ(DisplayProps("'" + Ref("ask") + "'"), "1: Ask the way|plain;2: |star;");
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

// A choice's script condition that reverts the Dlg in the middle of the walk: the walk goes on over the
// node and entries it started with, which the call holds, instead of memory the revert gave back. The
// Dlg has no file, so after the revert no entry leads anywhere: nothing shows.
TEST_F(DlgChoiceFunctions, DisplayPropsWhileAConditionRevertsTheDlg) {
    mDlg->FindChild(DlgObjID("c1"))->mVisCond.mScriptVisCond = "Revert('talk.dlog') return true";
    EXPECT_EQ(DisplayProps("'ask'"), "nil");
    EXPECT_EQ(Eval("return DlgFindNode('talk', 'ask')"), "nil");
}

// ---- offered choices ----

// The line text the tests' language gives: line 7 holds a bracketed direction.
bool FindTestLine(uint32_t id, String& text, String& prefix, uint32_t& flags) {
    if (id != 7)
        return false;
    text = "Go [points] north";
    prefix = String();
    flags = 0;
    return true;
}

class DlgOfferedChoices : public DlgChoiceFunctions {
protected:
    // "offer" offers "o1" (waits for input, shown as "North"; its chain: marker "m1", then the exchange
    // "x1" of line 7),
    // "o2" (a 100 s time condition only; marker "m2") and "o3" (waits for input; marker "m3"); the wait
    // node "hold" after it keeps the run going until a choice is taken.
    DlgOfferedChoices() {
        mSavedFindLine = gScriptHostSeams.FindLanguageLine;
        gScriptHostSeams.FindLanguageLine = &FindTestLine;
        DlgNodeChoices* const offer = Add<DlgNodeChoices>("offer");
        Add<DlgNodeWait>("hold", offer)->AddCondition(new DlgConditionInput);
        DlgNodeExchange* const x1 = Add<DlgNodeExchange>("x1", Add<DlgNodeMarker>("m1"));
        DlgLineCollection& lines = *x1->GetOrCreateLines();
        const int32_t lineID = lines.GetNextUniqueID(true);
        lines.mLines[lineID].miUniqueID = lineID;
        lines.mLines[lineID].mLangResProxy.mID = 7;
        x1->mEntries.PushBack({lineID, DlgNodeExchange::Entry::eLine});
        Add<DlgNodeMarker>("m2");
        Add<DlgNodeMarker>("m3");
        DlgChoice* const o1 = AddChild<DlgChoice>(offer->mChoices, *offer, "o1", "m1");
        o1->AddCondition(new DlgConditionInput);
        UserProps(*o1).SetKeyValue(Symbol(kChoiceDisplayTextKey), String("North"));
        UserProps(*o1).SetKeyValue(Symbol("Mood"), String("calm"));
        auto* const time = new DlgConditionTime;
        time->mSeconds = 100.0f;
        AddChild<DlgChoice>(offer->mChoices, *offer, "o2", "m2")->AddCondition(time);
        AddChild<DlgChoice>(offer->mChoices, *offer, "o3", "m3")->AddCondition(new DlgConditionInput);
        Eval("run = DlgRun('talk', 'offer')");
    }
    ~DlgOfferedChoices() override { gScriptHostSeams.FindLanguageLine = mSavedFindLine; }
    // The input condition id of the offered choice, as the runtime gives it.
    int32_t InputIDOf(const char* choice) {
        DCArray<Ptr<DlgChoiceInstance>> choices;
        mpManager->FindInstance(std::stoi(Eval("return run")))->GetActiveChoices(choices);
        for (const Ptr<DlgChoiceInstance>& offered : choices) {
            int32_t id = -1;
            if (offered->GetChoiceID() == DlgObjID(choice) && offered->GetInputID(id))
                return id;
        }
        ADD_FAILURE() << choice << " is not offered";
        return -1;
    }
    int32_t Count(const char* node) {
        return ScriptNewDlgContext(mhDlg, eDlgMode_Run)->GetExecutionCount(DlgObjID(node));
    }
    // Level-0 lines without a channel or text since the last call.
    size_t TakeMarks() {
        size_t marks = 0;
        for (const ConsoleLineRecord& line : TakeLines())
            marks += line.mLevel == 0 && line.mChannel.empty() && line.mText.empty() ? 1 : 0;
        return marks;
    }

    bool (*mSavedFindLine)(uint32_t, String&, String&, uint32_t&) = nullptr;
};

// Untimed, the choices that wait for input, in the instance's order and numbered without gaps, each with
// its input id, reference, first line without its direction, Dlg and the presentation set's keys.
TEST_F(DlgOfferedChoices, UntimedListing) {
    const std::string o1 = std::to_string(InputIDOf("o1"));
    const std::string o3 = std::to_string(InputIDOf("o3"));
    Eval("choices = DlgGetChoices(run)");
    EXPECT_EQ(Eval("return #choices"), "2");
    EXPECT_EQ(Eval("return choices[1]['Choice ID']"), o1);
    EXPECT_EQ(Eval("return choices[2]['Choice ID']"), o3);
    EXPECT_EQ(Eval("return choices[1]['Choice Object ID']"), Ref("o1"));
    EXPECT_EQ(Eval("return choices[2]['Choice Object ID']"), Ref("o3"));
    EXPECT_EQ(Eval("return choices[1]['First Line']"), "Go north");
    EXPECT_EQ(Eval("return choices[2]['First Line']"), "");
    EXPECT_EQ(Eval("return choices[1].Dlog == DlgGetCurrentDialog(run)"), "true");
    EXPECT_EQ(Eval("return tostring(choices[1].Total) .. tostring(choices[1].Remaining)"), "nilnil");
    // Its display keys, and no other key of its display set.
    EXPECT_EQ(Eval("return choices[1]['Choice Display Text']"), "North");
    EXPECT_EQ(Eval("return tostring(choices[1].Mood) .. tostring(choices[2]['Choice Display Text'])"),
              "nilnil");
    // Only the flag of exactly two arguments counts: nil, or a third argument, lists untimed.
    EXPECT_EQ(Eval("return #DlgGetChoices(run, nil)"), "2");
    EXPECT_EQ(Eval("return #DlgGetChoices(run, true, 1)"), "2");
    EXPECT_EQ(Eval("return #DlgGetChoices(777)"), "0");
    EXPECT_EQ(Eval("return type(DlgGetChoices('x'))"), "table");
}

// Timed, only the choice with a time condition, with its total and remaining seconds.
TEST_F(DlgOfferedChoices, TimedListing) {
    Eval("timed = DlgGetChoices(run, true)");
    EXPECT_EQ(Eval("return #timed"), "1");
    EXPECT_EQ(Eval("return timed[1]['Choice Object ID']"), Ref("o2"));
    EXPECT_EQ(Eval("return timed[1].Total"), "100");
    EXPECT_EQ(Eval("return timed[1].Remaining > 90 and timed[1].Remaining <= 100"), "true");
    EXPECT_EQ(Eval("return type(timed[1]['Choice ID'])"), "number");
}

// A choice id read from the listing takes that choice at the next frame; the same id again does nothing
// more. An id no offered choice has, or an instance that is not running, is marked and takes nothing.
TEST_F(DlgOfferedChoices, SelectTakesTheChoiceAtTheNextFrame) {
    TakeLines();
    Eval("DlgSelectChoice(run, 123456) DlgSelectChoice(777, DlgGetChoices(run)[2]['Choice ID'])");
    EXPECT_EQ(TakeMarks(), 2u);
    Frames(1);
    EXPECT_EQ(Count("m3"), 0);
    Eval("picked = DlgGetChoices(run)[2]['Choice ID'] DlgSelectChoice(run, picked)");
    EXPECT_EQ(TakeMarks(), 0u);
    EXPECT_EQ(Count("m3"), 0) << "taken at the next update, never inside the call";
    Frames(1);
    EXPECT_EQ(Count("m3"), 1);
    EXPECT_EQ(Count("m1"), 0);
    Eval("DlgSelectChoice(run, picked)");
    Frames(1);
    EXPECT_EQ(Count("m3"), 1);
}

// Whether the choice leads to an unplayed node of the kind: a marker and an exchange lie ahead of "o1",
// no wait node; "all", an unknown kind and a negative depth give false; once "m1" played, no unplayed
// marker is left that way.
TEST_F(DlgOfferedChoices, LeadsToUnplayedNode) {
    const std::string o1 = std::to_string(InputIDOf("o1"));
    const auto leads = [&](const std::string& kind, const std::string& depth) {
        return Eval("return DlgChoiceLeadsToUnplayedNode('" + kind + "', run, " + o1 + ", " + depth + ")");
    };
    EXPECT_EQ(leads("marker", "0"), "true");
    EXPECT_EQ(leads("Exchange", "1"), "true");
    EXPECT_EQ(leads("wait", "0"), "false");
    EXPECT_EQ(leads("all", "0"), "false");
    EXPECT_EQ(leads("wobble", "0"), "false");
    EXPECT_EQ(leads("marker", "-1"), "false");
    EXPECT_EQ(leads("marker", "-0.4"), "true") << "the depth is rounded";
    TakeLines();
    EXPECT_EQ(Eval("return DlgChoiceLeadsToUnplayedNode('marker', run, 123456, 0)"), "false");
    EXPECT_EQ(Eval("return DlgChoiceLeadsToUnplayedNode('marker', 777, " + o1 + ", 0)"), "false");
    EXPECT_EQ(TakeMarks(), 2u);
    Eval("DlgStop(DlgRun('talk', 'm1'))");
    EXPECT_EQ(Count("m1"), 1);
    EXPECT_EQ(leads("marker", "0"), "false");
}

} // namespace
