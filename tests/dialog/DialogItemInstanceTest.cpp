// Item instances: which exchange each execution plays in every playback mode (the shuffles from the
// engine generator, seeded), the memory an item keeps between instances and runs, the repeat report,
// exchanges played as timed text or as their chore at the exchange priority with the run's id on its
// lines, the advance-line request, and the end-of-item work.
#include <algorithm>
#include <set>
#include <string>

#include "anim/PlaybackController.h"
#include "chore/Chore.h"
#include "dialog/DialogDefaults.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItemInstance.h"
#include "foundation/Callbacks.h"
#include "foundation/EngineRandom.h"
#include "lang/DialogUI.h"
#include "lang/Subtitle.h"
#include "lang/TimedText.h"
#include "object/MetaContainers.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"
#include "tests/dialog/DialogRunFixture.h"
#include "tests/lang/LangTestSupport.h"

namespace dialogtest {
namespace {

using Mode = DialogItem::EnumPlaybackMode;

// The frames of a timed text's shortest line: a second.
constexpr int kFramesOfALine = 10;

class DialogItemPlay : public DialogRunTest {
protected:
    // The solo item "talk" with exchanges A, B, C, D (lines 1, 2, 1, 2).
    Ptr<DialogItem> MakeItem(int32_t mode, int exchanges = 4) {
        mpItem = AddSoloItem("talk");
        mpItem->mPlaybackMode.mVal = mode;
        for (int i = 0; i < exchanges; ++i)
            AddExchange(*mpItem, {1 + i % 2});
        return mpItem;
    }
    // One execution as an owner gives it, on an instance of its own: executed, its exchange ended,
    // updated. The letter of the exchange played, or '-' when the item was not available.
    char PlayOnce() {
        TakeHeard();
        DialogItemInstance instance(mpItem, String(), -1, 0);
        instance.Execute();
        const std::vector<std::string> heard = TakeHeard();
        const bool played = std::find(heard.begin(), heard.end(), "exchange begin -1") != heard.end();
        const char letter = played ? char('A' + instance.GetCurrentExchangeIndex()) : '-';
        instance.SetExchangeDone(true);
        instance.Update();
        EXPECT_TRUE(instance.IsFinished());
        return letter;
    }
    std::string Play(int times) {
        std::string played;
        for (int i = 0; i < times; ++i)
            played += PlayOnce();
        return played;
    }
    // Frames until the run of the id is gone (a cap of a few lines' time).
    int FramesUntilGone(int32_t id) {
        int frames = 0;
        while (Instance(id) && frames < 4 * kFramesOfALine) {
            Frame();
            ++frames;
        }
        return frames;
    }
    // The solo item "talk" with one exchange whose chore "say.chore" speaks a line for that long, run and
    // two frames into its line, with what was heard so far taken.
    int32_t RunSpokenItem(float seconds) {
        AddSpokenChore("say.chore", seconds);
        MakeItem(Mode::eSequentialLooping, 0);
        AddExchange(*mpItem, {1}, "say.chore");
        const int32_t id = Run("talk");
        Frame(2);
        TakeHeard();
        return id;
    }
    // What the dialog user interface hears of the run: each list's name with the run's id.
    static std::vector<std::string> Tagged(int32_t id, std::initializer_list<const char*> lists) {
        std::vector<std::string> heard;
        for (const char* list : lists)
            heard.push_back(std::string(list) + " " + std::to_string(id));
        return heard;
    }
    static bool IsPermutation(const std::string& played, const std::string& of) {
        std::string sorted = played;
        std::sort(sorted.begin(), sorted.end());
        return sorted == of;
    }

    Ptr<DialogItem> mpItem;
};

// The sequential modes step in order; a gated exchange is passed over, a die-off item disappears after its
// last exchange (one exchange: after one play), and the mode without a stepping of its own keeps its
// first exchange. Each play has an instance of its own: the memory is the item's.
TEST_F(DialogItemPlay, SequentialModes) {
    struct Case {
        int32_t mode;
        int exchanges;
        int gated; // index of an exchange whose conditions fail, -1: none
        int plays;
        const char* played;
    };
    const Case cases[] = {
        {Mode::eSequentialLooping, 4, -1, 6, "ABCDAB"},
        {Mode::eSequentialRepeatFinal, 4, -1, 6, "ABCDDD"},
        {Mode::eSequentialDieOff, 4, -1, 6, "ABCD--"},
        {Mode::eSequentialDieOff, 1, -1, 3, "A--"},
        {Mode::eSequentialLooping, 4, 1, 6, "ACDACD"},
        {Mode::eSequentialRepeatFinal, 4, 1, 5, "ACDDD"},
        // The last exchange, gated, stays current after the step to it: the item is stuck there.
        {Mode::eSequentialRepeatFinal, 4, 3, 5, "ABC--"},
        {Mode::eFirstThenShuffleRepeatRemaining, 4, -1, 3, "AAA"},
    };
    for (const Case& c : cases) {
        mManager.ClearRuntimeState();
        MakeItem(c.mode, c.exchanges);
        if (c.gated >= 0)
            GiveGate(*mpItem->GetExchange(c.gated));
        EXPECT_EQ(Play(c.plays), c.played) << "mode " << c.mode << " gated " << c.gated;
    }
}

// A die-off item that has played out is not visible any more, in the state it keeps.
TEST_F(DialogItemPlay, DieOffEndsVisibility) {
    MakeItem(Mode::eSequentialDieOff, 2);
    EXPECT_EQ(Play(2), "AB");
    DialogItemInstance instance(mpItem, String(), -1, 0);
    EXPECT_FALSE(instance.IsVisible());
    EXPECT_FALSE(instance.IsAvailable());
    EXPECT_FALSE(mpItem->IsAvailable());
    instance.ResetState();
    EXPECT_TRUE(mpItem->IsAvailable());
    EXPECT_EQ(Play(1), "A");
}

// Shuffle-repeat-all over two rounds: each round plays every exchange once, and a new round never starts
// with the exchange that ended the one before; the same seed gives the same order.
TEST_F(DialogItemPlay, ShuffleRepeatAllAcrossRounds) {
    for (const uint32_t seed : {1u, 2u, 3u, 7u, 1234u}) {
        mManager.ClearRuntimeState();
        EngineSeedRandom(seed);
        MakeItem(Mode::eShuffleRepeatAll);
        const std::string played = Play(8);
        EXPECT_TRUE(IsPermutation(played.substr(0, 4), "ABCD")) << seed << ": " << played;
        EXPECT_TRUE(IsPermutation(played.substr(4, 4), "ABCD")) << seed << ": " << played;
        EXPECT_NE(played[4], played[3]) << seed << ": " << played;

        mManager.ClearRuntimeState();
        EngineSeedRandom(seed);
        MakeItem(Mode::eShuffleRepeatAll);
        EXPECT_EQ(Play(8), played) << seed;
    }
}

// Shuffle-repeat-final plays the others in some order, then the last one for ever; shuffle-die-off plays
// each once in some order, then the item is gone.
TEST_F(DialogItemPlay, ShuffleFinalAndDieOff) {
    for (const uint32_t seed : {1u, 5u, 99u}) {
        mManager.ClearRuntimeState();
        EngineSeedRandom(seed);
        MakeItem(Mode::eShuffleRepeatFinal);
        const std::string final = Play(6);
        EXPECT_TRUE(IsPermutation(final.substr(0, 3), "ABC")) << seed << ": " << final;
        EXPECT_EQ(final.substr(3), "DDD") << seed;

        mManager.ClearRuntimeState();
        EngineSeedRandom(seed);
        MakeItem(Mode::eShuffleDieOff);
        const std::string dieOff = Play(6);
        EXPECT_TRUE(IsPermutation(dieOff.substr(0, 4), "ABCD")) << seed << ": " << dieOff;
        EXPECT_EQ(dieOff.substr(4), "--") << seed;
    }
}

// A fresh shuffled item draws its first exchange the moment an instance of it is made (its choice text is
// read through one): across seeds that is not always the first, and it is marked as used in the round.
TEST_F(DialogItemPlay, AFreshShuffledItemHasDrawnItsFirstExchange) {
    std::set<int32_t> firsts;
    // Seeds far apart: the generator's first values of nearby seeds lie close together.
    for (const uint32_t seed : {1u, 5000u, 10000u, 15000u, 20000u}) {
        mManager.ClearRuntimeState();
        EngineSeedRandom(seed);
        MakeItem(Mode::eShuffleRepeatAll);
        DialogItemInstance instance(mpItem, String(), -1, 0);
        const int32_t first = instance.GetCurrentExchangeIndex();
        firsts.insert(first);
        EXPECT_TRUE(instance.IsExchangeUsed(first)) << seed;
        EXPECT_EQ(instance.GetFirstLine(), first % 2 == 0 ? "Hello [smiles] there" : "Goodbye") << seed;
    }
    EXPECT_GT(firsts.size(), 1u);
}

// The state outlives the instances and the runs: a solo item run twice plays its next exchange the second
// time, and what equals the defaults is not kept (an item without a state set starts its round afresh).
TEST_F(DialogItemPlay, StateSurvivesASecondRun) {
    MakeItem(Mode::eSequentialLooping, 2);
    for (const char expected : {'A', 'B', 'A'}) {
        const int32_t id = Run("talk");
        Frame();
        DialogItemInstance* const playing = Instance(id)->GetSoloItemInstance();
        ASSERT_NE(playing, nullptr);
        EXPECT_EQ(char('A' + playing->GetCurrentExchangeIndex()), expected);
        EXPECT_LT(FramesUntilGone(id), kFramesOfALine + 3);
    }
    // The state set holds the current index (1, not the default) and the played exchanges.
    PropertySet* const runtime = mManager.GetRuntimeDialogLogic().GetObject();
    PropertySet* const state = runtime->GetKeyValuePtr<PropertySet>(Symbol(String(mpItem->mUID)), false);
    ASSERT_NE(state, nullptr);
    int32_t index = -1;
    EXPECT_TRUE(state->GetKeyValue(Symbol(kItemKeyCurrentExchange), index, false));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(state->ExistKey(Symbol(kItemKeyVisible), false));
    DCArray<ULong32> used;
    EXPECT_TRUE(state->GetKeyValue(Symbol(kItemKeyUsedExchangeIDs), used, false));
    ASSERT_EQ(used.GetSize(), 2);
    EXPECT_EQ(uint32_t(used[0]), mpItem->GetExchange(0)->mUID);
    EXPECT_EQ(uint32_t(used[1]), mpItem->GetExchange(1)->mUID);
}

// An exchange played a second time is reported to the script named for it, once per repeat, with its
// uid exactly (below 2^24 a script number holds it).
TEST_F(DialogItemPlay, ARepeatedExchangeIsReported) {
    Eval("repeats = '' function Repeated(id) repeats = repeats .. string.format('%d;', id) end");
    mManager.SetExchangeRepeatedCallback(String("Repeated"));
    MakeItem(Mode::eSequentialLooping, 1);
    mpItem->GetExchange(0)->mUID = 16777215;
    EXPECT_EQ(Play(1), "A");
    EXPECT_EQ(Eval("return repeats"), "");
    EXPECT_EQ(Play(1), "A");
    EXPECT_EQ(Eval("return repeats"), "16777215;");
}

// Without a chore the exchange's lines play as timed text of the run; the text's end ends the exchange,
// and the next update ends the item and then the run, each with its callbacks in order.
TEST_F(DialogItemPlay, AnExchangeWithoutAChorePlaysAsTimedText) {
    MakeItem(Mode::eSequentialLooping, 1);
    const int32_t id = Run("talk");
    Frame();
    const TimedText* const text = DialogUI::FindTimedText(id);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Instance(id)->GetSoloItemInstance()->GetPlaybackController(), nullptr);
    const Subtitle* const subtitle = Subtitle::FindActiveByID(id);
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->GetText(), "Hello [smiles] there");
    const std::string i = std::to_string(id);
    EXPECT_EQ(TakeHeard(),
              (std::vector<std::string>{"begin " + i, "item begin " + i, "exchange begin " + i}));
    // A second for the line (the shortest time a timed text shows one), then the exchange ends; the item
    // and with it the run at the next update.
    int frames = 0;
    while (DialogUI::FindTimedText(id) && frames < 2 * kFramesOfALine) {
        Frame();
        ++frames;
        if (DialogUI::FindTimedText(id)) {
            EXPECT_TRUE(TakeHeard().empty()) << frames;
        }
    }
    EXPECT_GE(frames, kFramesOfALine - 1);
    EXPECT_LE(frames, kFramesOfALine + 1);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"exchange end " + i}));
    Frame();
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"item end " + i, "end " + i}));
    EXPECT_EQ(Instance(id), nullptr);
}

// With a chore the exchange plays it on a controller of its own at the exchange priority, its agent
// rows remapped by the manager's remap; the lines it speaks carry the run's id; the chore's end ends the
// exchange. Outside the creation the creating-instance id is back at -1.
TEST_F(DialogItemPlay, AnExchangeWithAChorePlaysItAtTheExchangePriority) {
    AddSpokenChore("say.chore", 0.5f);
    MakeItem(Mode::eSequentialLooping, 0);
    AddExchange(*mpItem, {1, 2}, "say.chore");
    const int32_t id = Run("talk");
    Frame();
    DialogItemInstance* const playing = Instance(id)->GetSoloItemInstance();
    ASSERT_NE(playing, nullptr);
    const Ptr<PlaybackController> controller = playing->GetPlaybackController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetName(), Symbol("say.chore"));
    EXPECT_EQ(controller->GetPriority(), 9900);
    EXPECT_FALSE(controller->HasFlags(PlaybackController::eCtrl_Looping));
    EXPECT_EQ(DialogUI::FindTimedText(id), nullptr);
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_EQ(Subtitle::GetAt(0)->GetDialogInstanceID(), id);
    EXPECT_EQ(Subtitle::GetAt(0)->GetText(), "Evening [nods] all");
    EXPECT_EQ(mManager.GetCreatingInstanceID(), -1);
    TakeHeard();
    int frames = 0;
    while (playing->GetPlaybackController() && frames < 20) {
        Frame();
        ++frames;
    }
    // The frame it starts in does not advance it, five frames make its half second, and the next ends it.
    EXPECT_EQ(frames, 7);
    const std::string i = std::to_string(id);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"exchange end " + i}));
    Frame();
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"item end " + i, "end " + i}));
}

// A script that kills the exchange chore mid-line (ControllerKill) ends the exchange at once; the item and
// its run end at the next update.
TEST_F(DialogItemPlay, AKilledExchangeChoreEndsTheExchangeAtOnce) {
    const int32_t id = RunSpokenItem(2.0f);
    DialogItemInstance* const playing = Instance(id)->GetSoloItemInstance();
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(playing->GetPlaybackController(), nullptr);
    playing->GetPlaybackController()->Kill();
    EXPECT_EQ(TakeHeard(), Tagged(id, {"exchange end"}));
    EXPECT_EQ(playing->GetPlaybackController(), nullptr);
    EXPECT_EQ(FramesUntilGone(id), 1);
    EXPECT_EQ(TakeHeard(), Tagged(id, {"item end", "end"}));
}

// An exchange chore that a script kills while it starts (on hearing of its first line) stays ended: the
// exchange ends at once, and the item and its run end at the next update, not two seconds later.
TEST_F(DialogItemPlay, AnExchangeChoreKilledWhileItStartsEndsTheExchangeAtOnce) {
    AddSpokenChore("say.chore", 2.0f);
    MakeItem(Mode::eSequentialLooping, 0);
    AddExchange(*mpItem, {1}, "say.chore");
    cvtest::KillChoresAsTheirLinesStart();
    const int32_t id = Run("talk");
    Frame();
    Subtitle::ClearScriptCallbacks();
    const std::vector<std::string> heard = TakeHeard();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "exchange end " + std::to_string(id)), heard.end());
    EXPECT_LE(FramesUntilGone(id), 2);
    EXPECT_EQ(mManager.GetCreatingInstanceID(), -1);
}

// The speaking agent destroyed mid-line does not cut the exchange short or leave it hanging: the chore
// plays out its two seconds and then ends the exchange, the item and the run once each.
TEST_F(DialogItemPlay, TheSpeakerGoneMidLineLetsTheExchangeEndOnTime) {
    const int32_t id = RunSpokenItem(2.0f);
    mpHero.reset();
    Frame(10);
    EXPECT_TRUE(TakeHeard().empty());
    ASSERT_NE(Instance(id), nullptr);
    // The remaining 0.8 s and the frames that end the item and the run.
    EXPECT_LE(FramesUntilGone(id), kFramesOfALine + 2);
    EXPECT_EQ(TakeHeard(), Tagged(id, {"exchange end", "item end", "end"}));
}

// A run stopped by the item's own begin callbacks (a game's item-begin or exchange-begin handler that
// calls DialogStop) plays nothing more of the item: the exchange's enter script does not run, its chore
// does not start and no line is shown; the item ends at the next update without the work of a played item,
// and the run with it.
TEST_F(DialogItemPlay, ARunStoppedByItsItemsBeginCallbacksPlaysNoLine) {
    // Which of the two handlers stops the run: 1, the item-begin one; 2, the exchange-begin one.
    static int sStopper = 0;
    DialogUI::Get().GetItemBeginCallbacks().Add(NewCallback(+[](int id) {
        if (sStopper == 1)
            DialogManager::Get().StopDialog(id);
    }));
    DialogUI::Get().GetExchangeBeginCallbacks().Add(NewCallback(+[](int id) {
        if (sStopper == 2)
            DialogManager::Get().StopDialog(id);
    }));
    struct Case {
        const char* what;
        int stopper;
        std::vector<std::string> heardAtStart;
    };
    const Case cases[] = {
        {"the item begins", 1, {"item begin"}},
        // The exchange begun is owed its end.
        {"the exchange begins", 2, {"item begin", "exchange begin", "exchange end"}},
    };
    AddSpokenChore("say.chore", 2.0f);
    MakeItem(Mode::eSequentialLooping, 0);
    const Ptr<DialogExchange> exchange = AddExchange(*mpItem, {1}, "say.chore");
    exchange->mEnterScript = "said = said + 1";
    exchange->mExitScript = "left = left + 1";
    mpItem->mExitScript = "left = left + 1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eval("said = 0; left = 0");
        sStopper = c.stopper;
        const int32_t id = Run("talk");
        TakeHeard();
        Frame();
        std::vector<std::string> expected = {"begin " + std::to_string(id)};
        for (const std::string& what : c.heardAtStart)
            expected.push_back(what + " " + std::to_string(id));
        EXPECT_EQ(TakeHeard(), expected);
        EXPECT_EQ(Eval("return said"), "0");
        EXPECT_EQ(Subtitle::GetCount(), 0);
        ASSERT_NE(Instance(id), nullptr);
        ASSERT_NE(Instance(id)->GetSoloItemInstance(), nullptr);
        EXPECT_EQ(Instance(id)->GetSoloItemInstance()->GetPlaybackController(), nullptr);
        // Nor does it end as a played item: no rule, exit script, item end or step to the next exchange.
        Frame();
        EXPECT_EQ(Instance(id), nullptr);
        EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"end " + std::to_string(id)}));
        EXPECT_EQ(Eval("return left"), "0");
    }
    sStopper = 0;
}

// An advance request ends the subtitle of the line the item's chore is speaking at the item's next
// update; the exchange itself goes on until its chore ends.
TEST_F(DialogItemPlay, AdvancingTheLineEndsItsSubtitleOnly) {
    AddSpokenChore("say.chore", 2.0f);
    MakeItem(Mode::eSequentialLooping, 0);
    AddExchange(*mpItem, {1}, "say.chore");
    const int32_t id = Run("talk");
    Frame(2);
    Subtitle* const subtitle = Subtitle::FindActiveByID(id);
    ASSERT_NE(subtitle, nullptr);
    EXPECT_FALSE(subtitle->IsAdvanceRequested());
    mManager.AdvanceLine(id);
    Frame();
    EXPECT_TRUE(subtitle->IsAdvanceRequested());
    EXPECT_FALSE(Instance(id)->GetSoloItemInstance()->IsExchangeDone());
}

// The end-of-item work: the exchange's rule actions and exit script, then the item's, with the exchange's
// link winning over the item's (a console line) and its exit trigger kept; enter scripts run before.
TEST_F(DialogItemPlay, EndOfItemWork) {
    Eval("order = ''");
    MakeItem(Mode::eSequentialLooping, 1);
    mpItem->mEnterScript = "order = order .. 'item in;'";
    mpItem->mExitScript = "order = order .. 'item out;'";
    mpItem->mBranchLink = "elsewhere";
    const Ptr<DialogExchange> exchange = mpItem->GetExchange(0);
    exchange->mEnterScript = "order = order .. 'exchange in;'";
    exchange->mExitScript = "order = order .. 'exchange out;'";
    exchange->mBranchLink = "there";
    exchange->mExitTrigger = 2;
    DialogItemInstance instance(mpItem, String(), -1, 0);
    instance.Execute();
    EXPECT_EQ(Eval("return order"), "item in;exchange in;");
    instance.SetExchangeDone(true);
    TakeLines();
    instance.Update();
    EXPECT_EQ(Eval("return order"), "item in;exchange in;exchange out;item out;");
    String next;
    EXPECT_TRUE(instance.IsFinished(&next));
    EXPECT_EQ(next, "there");
    EXPECT_EQ(instance.GetExitTrigger(), 2);
    bool warned = false;
    for (const ConsoleLineRecord& line : TakeLines())
        warned = warned || line.mText.find("both link a branch") != std::string::npos;
    EXPECT_TRUE(warned);
}

// An item that is not available plays nothing and ends without its scripts or callbacks; with the
// item-execute switch it still runs its end-of-item work.
TEST_F(DialogItemPlay, AnUnavailableItemEndsQuietly) {
    Eval("order = ''");
    MakeItem(Mode::eSequentialLooping, 1);
    mpItem->mExitScript = "order = order .. 'out;'";
    GiveGate(*mpItem);
    EXPECT_EQ(PlayOnce(), '-');
    EXPECT_EQ(Eval("return order"), "");
    EXPECT_TRUE(Heard().empty());
    mManager.SetBehavior(DialogManager::eDialogBehavior_BCItemExecute);
    EXPECT_EQ(PlayOnce(), '-');
    EXPECT_EQ(Eval("return order"), "out;");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"item end -1"}));
    Open(true);
    EXPECT_EQ(PlayOnce(), 'A');
}

// A state set carrying the largest current index (as a damaged or crafted save loads it) makes the item
// unavailable; with the item-execute switch its end-of-item work still steps on from there: the looping mode
// wraps to its first exchange, the repeat-final mode has nothing after it and stays, the die-off mode dies
// off.
TEST_F(DialogItemPlay, TheLargestStoredIndexStepsWithoutOverflow) {
    struct Case {
        int32_t mode;
        int32_t indexAfter;
        bool visibleAfter;
    };
    const Case cases[] = {
        {Mode::eSequentialLooping, 0, true},
        {Mode::eSequentialRepeatFinal, 2147483647, true},
        {Mode::eSequentialDieOff, 2147483647, false},
    };
    mManager.SetBehavior(DialogManager::eDialogBehavior_BCItemExecute);
    for (const Case& c : cases) {
        mManager.ClearRuntimeState();
        MakeItem(c.mode, 4);
        DialogItemInstance(mpItem, String(), -1, 0).SetCurrentExchangeIndex(2147483647);
        EXPECT_EQ(PlayOnce(), '-') << "mode " << c.mode;
        DialogItemInstance after(mpItem, String(), -1, 0);
        EXPECT_EQ(after.GetCurrentExchangeIndex(), c.indexAfter) << "mode " << c.mode;
        EXPECT_EQ(after.IsVisible(), c.visibleAfter) << "mode " << c.mode;
    }
}

// An item lets go of its timed text once the text is dropped: a second letting-go (its branch retired
// after another item took its place) must not end the next exchange's text, which may sit at the freed
// text's address.
TEST_F(DialogItemPlay, ADroppedTimedTextIsNotTakenForTheNextOne) {
    MakeItem(Mode::eSequentialLooping, 1);
    DialogItemInstance instance(mpItem, String(), 7, 0);
    instance.Execute();
    const TimedText* const own = DialogUI::FindTimedText(7);
    ASSERT_NE(own, nullptr);
    instance.TakeOutOfPlay();
    EXPECT_EQ(DialogUI::FindTimedText(7), nullptr);
    const TimedText* const next = DialogUI::AddTimedText(8, DCArray<int32_t>{});
    ASSERT_NE(next, nullptr);
    instance.TakeOutOfPlay();
    EXPECT_TRUE(DialogUI::IsTimedTextPlaying(next));
    EXPECT_FALSE(instance.AwaitsEndedTimedText());
}

} // namespace
} // namespace dialogtest
