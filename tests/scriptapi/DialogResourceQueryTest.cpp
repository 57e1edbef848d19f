// The legacy dialog resource queries of the scripts: names by kind, display texts, solo items, exchanges by
// id, notes, the report of missing chores, the background-chore setters, and arguments of every wrong
// kind answered with the failure results.
#include <string>

#include "dialog/DialogLine.h"
#include "game/logic/Note.h"
#include "tests/dialog/DialogRunFixture.h"

namespace {

class DialogResourceQuery : public dialogtest::DialogRunTest {
protected:
    // talk.dlg: "intro" whose branch "start" enters with "hello" (say.chore), offers "ask" (an exchange
    // without chore, one with "lost.chore", which no file holds) and exits with "bye" (no chore); branch
    // "later" offers "last". Solo items "bark" (say.chore, user data "barked"), "shout" (gated shut, an
    // exchange without chore) and "notes" (three exchanges: two of say.chore with notes, the third of
    // lost.chore). Texts "plaque" (line 1) and "sign" (line 2).
    DialogResourceQuery() {
        AddChore("say.chore", 1.0f);
        Ptr<DialogDialog> intro = AddDialog("intro");
        DialogBranch& start = *intro->GetBranch(0);
        AddExchange(*AddItem(start, DialogBranch::eEnterItems, "hello"), {1}, "say.chore");
        const Ptr<DialogItem> ask = AddItem(start, DialogBranch::eChoiceItems, "ask");
        AddExchange(*ask, {1});
        AddExchange(*ask, {2}, "lost.chore");
        AddExchange(*AddItem(start, DialogBranch::eExitItems, "bye"), {2});
        mpLater = AddBranch(*intro, "later");
        AddItem(*mpLater, DialogBranch::eChoiceItems, "last");
        const Ptr<DialogItem> bark = AddSoloItem("bark");
        bark->mUserData = Symbol("barked");
        AddExchange(*bark, {2}, "say.chore");
        const Ptr<DialogItem> shout = AddSoloItem("shout");
        GiveGate(*shout);
        AddExchange(*shout, {1});
        const Ptr<DialogItem> notes = AddSoloItem("notes");
        mpNoted = AddExchange(*notes, {1}, "say.chore");
        AddNote(*mpNoted, {{"todo", "record again"}, {"art", "needs a pose"}});
        const Ptr<DialogExchange> second = AddExchange(*notes, {1, 2}, "say.chore");
        AddNote(*second, {{"todo", "second"}});
        mpLost = AddExchange(*notes, {}, "lost.chore");
        mpResource->NewText()->mName = "plaque";
        mpResource->GetTextAt(0)->mLangResProxy.mLangID = 1;
        mpResource->NewText()->mName = "sign";
        mpResource->GetTextAt(1)->mLangResProxy.mLangID = 2;
    }
    static void AddNote(DialogExchange& exchange,
                        std::initializer_list<std::pair<const char*, const char*>> entries) {
        Note* note = nullptr;
        exchange.mNotes.AddNote(&note);
        for (const auto& [category, text] : entries) {
            Note::Entry& entry = note->AddEntry();
            entry.mCategory = category;
            entry.mText = text;
        }
    }
    static std::string Joined(const std::string& call) {
        return Eval("local t = " + call + " if t == nil then return 'nil' end return table.concat(t, '|')");
    }

    Ptr<DialogBranch> mpLater;
    Ptr<DialogExchange> mpNoted;
    Ptr<DialogExchange> mpLost;
};

// Names by kind, in list order: a kind in any letter case keeps one list, an unknown kind none, a kind
// given as one of three arguments is not read.
TEST_F(DialogResourceQuery, AllNamesByKind) {
    struct Case {
        const char* call;
        const char* names;
    };
    const Case cases[] = {
        {"DialogGetAllNames('talk')", "intro|bark|shout|notes|plaque|sign"},
        {"DialogGetAllNames('talk', 'SOLO')", "bark|shout|notes"},
        {"DialogGetAllNames('talk', 'Interactive')", "intro"},
        {"DialogGetAllNames('talk', 'text')", "plaque|sign"},
        {"DialogGetAllNames('talk', 'branch')", ""},
        {"DialogGetAllNames('talk', 'solo', 1)", "intro|bark|shout|notes|plaque|sign"},
        {"DialogGetAllNames('missing')", "nil"},
        {"DialogGetAllNames({})", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Joined(c.call), c.names) << c.call;
}

// Dialogs and solo items are found in any letter case; with availableOnly a gated solo item is not;
// texts, branches and branch items are no dialogs.
TEST_F(DialogResourceQuery, Exists) {
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"DialogExists('talk', 'INTRO')", "true"},      {"DialogExists('talk.dlg', 'Bark')", "true"},
        {"DialogExists('talk', 'shout')", "true"},      {"DialogExists('talk', 'shout', true)", "false"},
        {"DialogExists('talk', 'bark', true)", "true"}, {"DialogExists('talk', 'plaque')", "false"},
        {"DialogExists('talk', 'later')", "false"},     {"DialogExists('talk', 'ask')", "false"},
        {"DialogExists('missing', 'intro')", "false"},  {"DialogExists(nil, 'intro')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval("return " + std::string(c.call)), c.result) << c.call;
    Open(true);
    EXPECT_EQ(Eval("return DialogExists('talk', 'shout', true)"), "true");
}

// Texts as the player sees them; solo item facts with and without the availability test.
TEST_F(DialogResourceQuery, TextsAndSoloItems) {
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"DialogGetText('talk', 'PLAQUE')", "Hello there"},
        {"DialogGetText('talk', 'sign')", "Goodbye"},
        {"DialogGetText('talk', 'intro')", ""},
        {"DialogGetText('missing', 'plaque')", ""},
        {"SymbolStringCompare(DialogGetSoloItemUserdata('talk', 'bark'), 'barked')", "true"},
        {"DialogGetSoloItemUserdata('talk', 'shout')", "nil"},
        {"DialogGetSoloItemUserdata('talk', 'ask')", "nil"},
        {"DialogGetSoloItemNumExchanges('talk', 'notes')", "3"},
        {"DialogGetSoloItemNumExchanges('talk', 'shout')", "1"},
        {"DialogGetSoloItemNumExchanges('talk', 'ask')", "nil"},
        {"DialogGetSoloItemNumExchanges('missing', 'bark')", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval("return " + std::string(c.call)), c.result) << c.call;
}

// Exchanges by id: the id maps are tried dialogs first, so an id that a branch holds too answers for the
// branch (nil); a chore that does not load gives nil.
TEST_F(DialogResourceQuery, ExchangesById) {
    // The ids the layout gives: exchanges 1 to 9, branches 1 and 2, items 1 to 7.
    ASSERT_EQ(mpNoted->GetResourceID(), 7);
    ASSERT_EQ(mpLost->GetResourceID(), 9);
    ASSERT_EQ(mpLater->GetResourceID(), 2);
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"DialogExchangeGetNumLines('talk', 8)", "2"},
        {"DialogExchangeGetNumLines('talk', 9)", "0"},
        {"DialogExchangeGetNumLines('talk', 8.7)", "2"},
        {"DialogExchangeGetNumLines('talk', 2)", "nil"},
        {"DialogExchangeGetNumLines('talk', 99)", "nil"},
        {"DialogExchangeGetNumLines('talk', -8)", "nil"},
        {"DialogExchangeGetNumLines('missing', 8)", "nil"},
        {"DialogExchangeGetChore('talk', 8) ~= nil", "true"},
        {"DialogExchangeGetChore('talk', 9)", "nil"},
        {"DialogExchangeGetChore('talk', 1)", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval("return " + std::string(c.call)), c.result) << c.call;
}

// The notes the solo item holds through its exchanges, entry by entry; an item without notes gives an
// empty table, an unknown item no result.
TEST_F(DialogResourceQuery, SoloItemNotes) {
    EXPECT_EQ(
        Eval("local t = DialogGetSoloItemNotes('talk', 'NOTES') local s = '' "
             "for i, e in ipairs(t) do s = s .. i .. ':' .. e.category .. '=' .. e.text .. ';' end return s"),
        "1:todo=record again;2:art=needs a pose;3:todo=second;");
    EXPECT_EQ(Eval("return #DialogGetSoloItemNotes('talk', 'bark')"), "0");
    EXPECT_EQ(Eval("return select('#', DialogGetSoloItemNotes('talk', 'nobody'))"), "0");
    EXPECT_EQ(Eval("return select('#', DialogGetSoloItemNotes('missing', 'notes'))"), "0");
}

// A damaged item that lists its noted exchange again (here three times more) holds no more notes: each
// entry comes once, so the table never grows as the product of the lists.
TEST_F(DialogResourceQuery, SoloItemNotesOfARepeatedExchange) {
    DialogItem& notes = *mpResource->FindSoloItem(String("notes"), false);
    for (int i = 0; i < 3; ++i)
        notes.mExchanges.PushBack(mpNoted->GetResourceID());
    EXPECT_EQ(
        Eval("local t = DialogGetSoloItemNotes('talk', 'notes') local s = '' "
             "for i, e in ipairs(t) do s = s .. i .. ':' .. e.category .. '=' .. e.text .. ';' end return s"),
        "1:todo=record again;2:art=needs a pose;3:todo=second;");
}

// One report line per exchange whose chore is missing, dialogs (enter items, items, exit items) before
// solo items, numbered within the item; a resource that cannot be had gives no result.
TEST_F(DialogResourceQuery, MissingChoresPerLine) {
    EXPECT_EQ(Joined("DialogGetMissingChores('talk')"),
              "FILE: talk.dlg\t DIALOG: intro\t BRANCH: start\t ITEM: ask\t EXCHANGE NUMBER: 1|"
              "FILE: talk.dlg\t DIALOG: intro\t BRANCH: start\t ITEM: ask\t EXCHANGE NUMBER: 2|"
              "FILE: talk.dlg\t DIALOG: intro\t BRANCH: start\t EXIT ITEM: bye\t EXCHANGE NUMBER: 1|"
              "FILE: talk.dlg\t SOLO ITEM: shout\t EXCHANGE NUMBER: 1|"
              "FILE: talk.dlg\t SOLO ITEM: notes\t EXCHANGE NUMBER: 3");
    EXPECT_EQ(Eval("return select('#', DialogGetMissingChores('missing'))"), "0");
}

// The setters point the dialog's or branch's background chore at a chore that loads; a missing
// resource, dialog, branch or chore changes nothing.
TEST_F(DialogResourceQuery, BackgroundChoreSetters) {
    DialogDialog& intro = *mpResource->FindDialog(String("intro"));
    Eval("DialogSetDialogBackgroundChore('talk', 'intro', 'lost')");
    Eval("DialogSetDialogBackgroundChore('talk', 'nobody', 'say')");
    Eval("DialogSetDialogBackgroundChore('missing', 'intro', 'say')");
    Eval("DialogSetBranchBackgroundChore('talk', 'intro', 'later', 'lost')");
    Eval("DialogSetBranchBackgroundChore('talk', 'intro', 'nowhere', 'say')");
    Eval("DialogSetBranchBackgroundChore('talk', 'nobody', 'later', 'say')");
    EXPECT_TRUE(intro.mhBackgroundChore.IsEmpty());
    EXPECT_TRUE(mpLater->mhBackgroundChore.IsEmpty());
    EXPECT_TRUE(intro.GetBranch(0)->mhBackgroundChore.IsEmpty());
    EXPECT_EQ(Eval("return select('#', DialogSetDialogBackgroundChore('talk', 'INTRO', 'say'))"), "0");
    EXPECT_EQ(intro.mhBackgroundChore.GetObjectName(), "say.chore");
    EXPECT_TRUE(mpLater->mhBackgroundChore.IsEmpty());
    Eval("DialogSetBranchBackgroundChore('talk', 'intro', 'LATER', 'say.chore')");
    EXPECT_EQ(mpLater->mhBackgroundChore.GetObjectName(), "say.chore");
    EXPECT_TRUE(intro.GetBranch(0)->mhBackgroundChore.IsEmpty());
}

// Arguments of every wrong kind: failure results, no script error.
TEST_F(DialogResourceQuery, WrongArguments) {
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"DialogExists()", "false"},
        {"DialogExists('talk', {})", "false"},
        {"DialogGetText('talk')", ""},
        {"DialogGetSoloItemUserdata({}, 'bark')", "nil"},
        {"DialogGetSoloItemNumExchanges('talk', nil)", "nil"},
        {"DialogExchangeGetNumLines('talk', 0/0)", "nil"},
        {"DialogExchangeGetNumLines('talk', 1e38)", "nil"},
        {"DialogExchangeGetNumLines('talk', 'eight')", "nil"},
        {"DialogExchangeGetChore(1, 8)", "nil"},
        {"select('#', DialogGetMissingChores())", "0"},
        {"select('#', DialogSetBranchBackgroundChore('talk', 'intro', 'later', {}))", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval("return " + std::string(c.call)), c.result) << c.call;
    EXPECT_TRUE(mpLater->mhBackgroundChore.IsEmpty());
}

} // namespace
