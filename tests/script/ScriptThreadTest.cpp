// Script threads: each sleep and wait kind resumes on the right frame of an injected clock, waits end
// cleanly when a thread is killed, dead threads are reaped or reported, and a thread is made whole or
// not at all.
#include "tests/script/ScriptHostFixture.h"

#include "foundation/CallbackList.h"
#include "foundation/DCArray.h"
#include "foundation/FrameTiming.h"
#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"
#include "foundation/String.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptObjectRegistry.h"
#include "script/ScriptObjectSeams.h"
#include "script/ScriptSleepHandler.h"
#include "script/ScriptThreads.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <gmock/gmock.h>

#include <map>

// The stand-in of the animation library's controller: a count and an end-callback list.
class PlaybackController {
public:
    int mRefCount = 0;
    CallbackList mEndCallbacks;

    void End() {
        PlaybackController* self = this;
        mEndCallbacks.Call(&self, nullptr);
    }
};

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

constexpr uint32_t kFrameMilliseconds = 100;

uint32_t gClockMs = 0;
int gFrame = 0;
std::vector<std::string> gLog;
PlaybackController gControllers[2];
// Running dialogs of both systems by id: their end-callback lists.
std::map<int32_t, CallbackList> gDialogs;
std::map<int32_t, CallbackList> gDlgs;

// A sleep handler the test finishes by hand; it wakes its thread with "r" and 2.
struct HandlerRecord {
    bool mDone = false;
    bool mAbandoned = false;
    bool mDeleted = false;
};
HandlerRecord gHandlers[2];

class TestHandler final : public ScriptSleepHandler {
public:
    explicit TestHandler(HandlerRecord& record) : mRecord(record) { gLive = this; }
    ~TestHandler() override {
        mRecord.mDeleted = true;
        if (gLive == this)
            gLive = nullptr;
    }
    // Its work finishes on its own, before any poll.
    static void FinishLive() {
        if (gLive)
            gLive->mbDone.store(true);
    }
    void Poll() override { mbDone.store(mRecord.mDone); }
    void Abandon() override { mRecord.mAbandoned = true; }
    void PushResults(lua_State* L) override {
        lua_pushstring(L, "r");
        lua_pushinteger(L, 2);
    }

private:
    static inline TestHandler* gLive = nullptr;
    HandlerRecord& mRecord;
};

ScriptObject* Current() {
    return ScriptManager::GetCurrentThread();
}

// The waiting script functions, built as the engine's are: a wait for the current thread, then a yield.
int luaLog(lua_State* L) {
    gLog.push_back(std::string(lua_tostring(L, 1)) + "@" + std::to_string(gFrame));
    return 0;
}
int luaSleep(lua_State* L) {
    ScriptManager::SleepCurrentThreadFor(Current(), static_cast<float>(lua_tonumber(L, 1)));
    return ScriptYield(L);
}
int luaYield(lua_State* L) {
    return ScriptYield(L);
}
int luaSleepUntilWoken(lua_State* L) {
    ScriptManager::SleepThread(Current());
    return ScriptYield(L);
}
int luaWaitController(lua_State* L) {
    ScriptWaitOnController(Current(), &gControllers[lua_tointeger(L, 1)]);
    return ScriptYield(L);
}
int luaWaitDialog(lua_State* L) {
    ScriptWaitOnDialog(Current(), static_cast<int32_t>(lua_tointeger(L, 1)),
                       static_cast<int32_t>(lua_tointeger(L, 2)));
    return ScriptYield(L);
}
int luaWaitHandler(lua_State* L) {
    ScriptManager::SleepOnHandler(Current(), new TestHandler(gHandlers[lua_tointeger(L, 1)]));
    return ScriptYield(L);
}
int luaAllowSleep(lua_State* L) {
    Current()->SetSleepAllowed(lua_toboolean(L, 1));
    return 0;
}
int luaStart(lua_State* L) {
    ScriptManager::StartThread(L, 1);
    return 0;
}
// Kills the thread given, then reaps: "ThreadKill" with its reaping flag.
int luaKillAndReap(lua_State* L) {
    if (Ptr<ScriptObject> thread = ScriptArgToObject(L, 1)) {
        ScriptManager::KillThread(thread.get());
        thread = nullptr;
    }
    ScriptManager::ReapDeadThreads();
    return 0;
}
// A script function that fails.
int luaFail(lua_State*) {
    ScriptReportError("it failed");
    return 0;
}

CallbackList* Listed(std::map<int32_t, CallbackList>& lists, int32_t id) {
    const auto found = lists.find(id);
    return found == lists.end() ? nullptr : &found->second;
}

// Wake callbacks and controller counts the stand-ins hold.
int HeldByWaits() {
    int held = 0;
    for (PlaybackController& c : gControllers)
        held += c.mRefCount + c.mEndCallbacks.GetCount();
    for (auto& d : gDialogs)
        held += d.second.GetCount();
    for (auto& d : gDlgs)
        held += d.second.GetCount();
    return held;
}

class ScriptThreads : public cvtest::ScriptHostTest {
protected:
    ScriptThreads() {
        gScriptObjectSeams.PlaybackControllerModifyRefCount = [](PlaybackController* c, int delta) {
            c->mRefCount += delta;
        };
        gScriptObjectSeams.PlaybackControllerGetEndCallbacks = [](PlaybackController* c) {
            return &c->mEndCallbacks;
        };
        gScriptObjectSeams.DialogInstanceGetEndCallbacks = [](int32_t id) { return Listed(gDialogs, id); };
        gScriptObjectSeams.DlgInstanceGetEndCallbacks = [](int32_t id) { return Listed(gDlgs, id); };
        gDialogs[5];
        gDlgs[9];
        gClockMs = 0;
        FrameClock::Get().SetClock([] { return gClockMs; });
        FrameClock::Get().RecordStartTime();
        NewState();
    }
    ~ScriptThreads() override {
        ScriptManager::Shutdown();
        gScriptObjectSeams = ScriptObjectSeams{};
        FrameClock::Get().SetClock(nullptr);
        FrameClock::Get().RecordStartTime();
        gDialogs.clear();
        gDlgs.clear();
        for (HandlerRecord& h : gHandlers)
            h = HandlerRecord{};
    }

    void NewState() {
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
        const struct {
            const char* name;
            lua_CFunction function;
        } functions[] = {
            {"Log", &luaLog},
            {"Sleep", &luaSleep},
            {"Yield", &luaYield},
            {"SleepUntilWoken", &luaSleepUntilWoken},
            {"WaitController", &luaWaitController},
            {"WaitDialog", &luaWaitDialog},
            {"WaitHandler", &luaWaitHandler},
            {"AllowSleep", &luaAllowSleep},
            {"Start", &luaStart},
            {"Fail", &luaFail},
            {"KillAndReap", &luaKillAndReap},
        };
        for (const auto& f : functions)
            lua_register(L, f.name, f.function);
        gLog.clear();
        gFrame = 0;
    }

    // Frames of the engine: the clock moves on, the frame time is measured, the script host steps.
    static void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            ++gFrame;
            gClockMs += kFrameMilliseconds;
            UpdateFrameTime();
            ScriptManager::Update();
        }
    }

    static Ptr<ScriptObject> Start(const char* code) {
        return ScriptManager::RunStringAsThread(String(code));
    }

    lua_State* L = nullptr;
};

} // namespace

// Each kind of sleep resumes its thread on its frame (frames of 0.1 s; the thread starts in frame 0).
TEST_F(ScriptThreads, SleepsResumeOnTheirFrame) {
    struct Case {
        const char* code;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"Log('a') Sleep(0.25) Log('b')", {"a@0", "b@3"}},
        {"Sleep(0.25) Log('b') Sleep(0.15) Log('c')", {"b@3", "c@5"}},
        // A sleep of 0 in a thread the pass resumed: the next frame, not this one.
        {"Log('a') Sleep(0) Log('b') Sleep(0) Log('c')", {"a@0", "b@1", "c@2"}},
        {"Yield() Log('b') Yield() Log('c')", {"b@1", "c@2"}},
        {"Log('a') SleepUntilWoken() Log('b')", {"a@0"}},
        // No dialog named: no sleep, so the yield resumes at the next pass.
        {"WaitDialog(-1, -1) Log('b')", {"b@1"}},
        // A dialog that does not run: asleep until woken another way.
        {"WaitDialog(7, -1) Log('b')", {}},
        {"WaitDialog(-1, 8) Log('b')", {}},
        // A thread made during the pass is visited by the same pass: its sleep of 0 ends in that frame.
        {"Yield() Start(function() Sleep(0) Log('child') end) Log('parent')", {"parent@1", "child@1"}},
    };
    for (const Case& c : cases) {
        NewState();
        ASSERT_TRUE(Start(c.code)) << c.code;
        RunFrames(6);
        EXPECT_EQ(gLog, c.log) << c.code;
        EXPECT_EQ(lua_gettop(L), 0) << c.code;
    }
}

// Timed sleepers among many others wake on the frame their time runs out, frame times uneven (13, 47 and
// 100 ms in turn): the wake frame follows the time counted down in single precision frame by frame,
// rounding included (0.06 s and 0.32 s end a few billionths below zero on the frame whose times add up to
// them, not one frame later). Sleepers that stay asleep and threads that yield every frame are passed
// over or resumed as before.
TEST_F(ScriptThreads, TimedSleepersAmongOthersWakeOnTheirFrame) {
    const uint32_t frameMs[] = {13, 47, 100};
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(Start("Sleep(1e9) Log('never')"));
    ASSERT_TRUE(Start("for i = 1, 12 do Yield() end Log('yielder')"));
    const char* const sleeps[] = {"0.013", "0.06", "0.16", "0.3", "0.32", "0.5", "1"};
    for (const char* seconds : sleeps) {
        ASSERT_TRUE(Start(("Sleep(" + std::string(seconds) + ") Log('" + seconds + "')").c_str()));
        ASSERT_TRUE(Start("Sleep(1e9) Log('never')"));
    }
    for (int f = 0; f < 20; ++f) {
        ++gFrame;
        gClockMs += frameMs[f % 3];
        UpdateFrameTime();
        ScriptManager::Update();
    }
    const std::vector<std::string> expected = {"0.013@1", "0.06@2", "0.16@3",     "0.3@6",
                                               "0.32@6",  "0.5@11", "yielder@12", "1@20"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Threads), 47);
}

// A thread made Dead between passes, after reapings that found none, is still reaped at the next one.
TEST_F(ScriptThreads, ThreadsKilledAfterQuietReapingsAreReaped) {
    const WeakPtr<ScriptObject> first = Start("Sleep(1e9)").get();
    const WeakPtr<ScriptObject> second = Start("while true do Yield() end").get();
    RunFrames(3);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    ScriptManager::KillThread(first.get());
    RunFrames(1);
    EXPECT_FALSE(first);
    RunFrames(2);
    ScriptManager::KillThread(second.get());
    RunFrames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Threads), 0);
}

// A thread that may not sleep is reported when it sleeps, and sleeps anyway.
TEST_F(ScriptThreads, SleepWhereNotAllowedIsReported) {
    TakeLines();
    Start("AllowSleep(false) Sleep(0.15) Log('b')");
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    RunFrames(3);
    EXPECT_THAT(gLog, ElementsAre("b@2"));
}

// A failing script function is reported while a script thread runs it, and not from the main state.
TEST_F(ScriptThreads, FailuresAreReportedOnlyInThreads) {
    TakeLines();
    Start("Fail() Yield() Fail()");
    EXPECT_THAT(TakeReports("ScriptError"), ElementsAre(HasSubstr("it failed")));
    RunFrames(1);
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    Eval("Fail()");
    EXPECT_THAT(TakeReports("ScriptError"), IsEmpty());
}

// The frame's resumes reach a coroutine.resume a script put in place of the library's; with the library's
// own, a thread's values, its end and its error come out as they would through it.
TEST_F(ScriptThreads, ResumesGoThroughTheScriptsCoroutineResume) {
    struct Case {
        const char* setup;
        const char* code;
        std::vector<std::string> log;
        size_t errors;
        bool ends;
    };
    const Case cases[] = {
        {"local own = coroutine.resume "
         "coroutine.resume = function(co, ...) Log('resume') return own(co, ...) end",
         "Yield() Log('b') Yield() Log('c')",
         {"resume@1", "b@1", "resume@2", "c@2"},
         0,
         true},
        // Never resumed by the replacement, the thread stays where it yielded.
        {"coroutine.resume = function() Log('replaced') return true end",
         "Yield() Log('b')",
         {"replaced@1", "replaced@2", "replaced@3"},
         0,
         false},
        {"", "Yield() Log('b') Yield() Log('c')", {"b@1", "c@2"}, 0, true},
        {"", "Yield() local boom = nil boom.x = 1 Log('b')", {}, 1, true},
        // The library's own function under another table: still the library's resume.
        {"coroutine = {create = coroutine.create, resume = coroutine.resume}",
         "Yield() Log('b')",
         {"b@1"},
         0,
         true},
        // Reached only through a metatable, the library's function is the helper's to call: the engine's
        // check reads the table raw, and the thread runs just the same.
        {"coroutine = setmetatable({}, {__index = {create = coroutine.create, resume = coroutine.resume}})",
         "Yield() Log('b')",
         {"b@1"},
         0,
         true},
        // A replacement that also took the globals slot where the engine keeps the library's function is
        // still the script's: it starts the thread and is called for each resume.
        {"local own = coroutine.resume "
         "local mine = function(co, ...) Log('mine') return own(co, ...) end "
         "for k, v in pairs(_G) do if v == own then _G[k] = mine end end "
         "coroutine.resume = mine",
         "Yield() Log('b')",
         {"mine@0", "mine@1", "b@1"},
         0,
         true},
        // A script's resume that drops the coroutine, and the slot that held it, and collects before it
        // returns: the coroutine is still held for the engine's look at it afterwards (and the thread,
        // its slot gone, ends on the next frame).
        {"local own = coroutine.resume "
         "local seen = setmetatable({}, {__mode = 'k'}) "
         "local function forget(co) for k, v in pairs(_G) do if v == co then _G[k] = 0 end end end "
         "coroutine.resume = function(co, ...) "
         "  local results = {own(co, ...)} seen[co] = true forget(co) co = nil "
         "  collectgarbage('collect') Log(next(seen) and 'held' or 'gone') return unpack(results) end",
         "Yield() Yield() Log('b')",
         {"held@1"},
         0,
         true},
        // Replaced during a frame's pass by the first thread, the function is called for the second.
        {"Start(function() Yield() local own = coroutine.resume "
         "coroutine.resume = function(co, ...) Log('late') return own(co, ...) end end)",
         "Yield() Log('b')",
         {"late@1", "b@1"},
         0,
         true},
    };
    for (const Case& c : cases) {
        NewState();
        TakeLines();
        Eval(c.setup);
        const Ptr<ScriptObject> thread = Start(c.code);
        ASSERT_TRUE(thread) << c.code;
        RunFrames(3);
        EXPECT_EQ(gLog, c.log) << c.setup;
        const std::vector<std::string> errors = TakeReports("ScriptError");
        EXPECT_EQ(errors.size(), c.errors) << c.setup;
        if (c.errors) {
            EXPECT_THAT(errors[0], HasSubstr("'boom'"));
        }
        EXPECT_EQ(thread->GetTypeName() == "Dead Thread", c.ends) << c.setup;
        EXPECT_EQ(lua_gettop(L), 0) << c.setup;
    }
}

// A script that writes over every numbered global (the globals table used as an array) also takes the
// slots of the references to the coroutine helpers the engine makes and resumes threads with: threads are
// still made and resumed, through the script's own coroutine.resume when it has one. Before, no thread
// could be made again ("attempt to call a number value"), so no call into scripts ran any more.
TEST_F(ScriptThreads, HelperSlotsOverwrittenByAScript) {
    const char* const values[] = {"nil", "5", "'text'", "{}", "true"};
    const char* const ownResume =
        "local own = coroutine.resume "
        "coroutine.resume = function(co, ...) Log('resume') return own(co, ...) end";
    for (const char* value : values) {
        for (const bool replaced : {false, true}) {
            NewState();
            if (replaced)
                Eval(ownResume);
            Eval(std::string(
                     "local numbered = {} "
                     "for k in pairs(_G) do if type(k) == 'number' then numbered[#numbered + 1] = k end end "
                     "for _, k in ipairs(numbered) do _G[k] = ") +
                 value + " end");
            TakeLines();
            const Ptr<ScriptObject> thread = Start("Log('a') Yield() Log('b')");
            ASSERT_TRUE(thread) << value;
            RunFrames(2);
            const std::vector<std::string> expected = replaced
                                                          ? std::vector<std::string>{"a@0", "resume@1", "b@1"}
                                                          : std::vector<std::string>{"a@0", "b@1"};
            EXPECT_EQ(gLog, expected) << value << " " << replaced;
            EXPECT_EQ(thread->GetTypeName(), "Dead Thread") << value;
            EXPECT_THAT(TakeReports("ScriptError"), IsEmpty()) << value;
            EXPECT_EQ(lua_gettop(L), 0) << value;
        }
    }
}

// Controller and dialog waits end when what they wait for ends: the thread resumes at once, and the
// wake callback and the controller's count are gone.
TEST_F(ScriptThreads, WaitsEndWithWhatTheyWaitFor) {
    struct Case {
        const char* code;
        int held; // callbacks and counts while it waits
        void (*end)();
    };
    const Case cases[] = {
        {"WaitController(1) Log('b')", 2, [] { gControllers[1].End(); }},
        {"WaitDialog(5, -1) Log('b')", 1, [] { gDialogs[5].Call(&gFrame); }},
        {"WaitDialog(-1, 9) Log('b')", 1, [] { gDlgs[9].Call(&gFrame); }},
    };
    for (const Case& c : cases) {
        NewState();
        const Ptr<ScriptObject> thread = Start(c.code);
        ASSERT_TRUE(thread) << c.code;
        RunFrames(2);
        EXPECT_EQ(thread->GetTypeName(), "Sleeping Thread") << c.code;
        EXPECT_EQ(HeldByWaits(), c.held) << c.code;
        // A bound wake callback holds the thread.
        EXPECT_EQ(thread->GetRefCount(), 2) << c.code;
        c.end();
        EXPECT_THAT(gLog, ElementsAre("b@2")) << c.code;
        EXPECT_EQ(HeldByWaits(), 0) << c.code;
        EXPECT_EQ(thread->GetTypeName(), "Dead Thread") << c.code;
        EXPECT_EQ(thread->GetRefCount(), 1) << c.code;
    }
}

// A handler that reports done wakes its thread in the first pass that polls it, and the values it
// pushes are the results of the thread's yield; the handler is deleted then.
TEST_F(ScriptThreads, HandlerResultsReachTheThread) {
    Start("local a, b = WaitHandler(0) Log(a .. b)");
    RunFrames(2);
    EXPECT_THAT(gLog, IsEmpty());
    gHandlers[0].mDone = true;
    RunFrames(1);
    EXPECT_THAT(gLog, ElementsAre("r2@3"));
    EXPECT_TRUE(gHandlers[0].mDeleted);
    EXPECT_FALSE(gHandlers[0].mAbandoned);
    EXPECT_EQ(lua_gettop(L), 0);
}

// A thread killed (or shut down) while it waits: its waits end with it. Callbacks leave the lists, the
// controller's count goes back, a handler not done is abandoned and deleted once done, a done one at
// once; the thread is released at the next reaping.
TEST_F(ScriptThreads, KilledWhileWaiting) {
    struct Case {
        const char* code;
        bool handler;  // waits on handler 0
        bool shutdown; // killed by the script host's shutdown rather than by a kill
    };
    const Case cases[] = {
        {"WaitController(0)", false, false}, {"WaitDialog(5, -1)", false, false},
        {"WaitDialog(-1, 9)", false, false}, {"Sleep(10)", false, false},
        {"WaitHandler(0)", true, false},     {"WaitController(0)", false, true},
        {"WaitHandler(0)", true, true},
    };
    for (const Case& c : cases) {
        NewState();
        gHandlers[0] = HandlerRecord{};
        WeakPtr<ScriptObject> thread = Start(c.code).get();
        ASSERT_TRUE(thread) << c.code;
        RunFrames(1);
        if (c.shutdown) {
            ScriptManager::Shutdown();
        } else {
            ScriptManager::KillThread(thread.get());
            EXPECT_EQ(thread->GetTypeName(), "Dead Thread") << c.code;
            EXPECT_EQ(thread->GetThreadFlags() & ScriptObject::kWaitMask, 0u) << c.code;
            RunFrames(1);
            EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Threads), 0) << c.code;
        }
        EXPECT_EQ(HeldByWaits(), 0) << c.code;
        EXPECT_EQ(gHandlers[0].mAbandoned, c.handler) << c.code;
        EXPECT_FALSE(gHandlers[0].mDeleted) << c.code;
        // An abandoned handler is polled by every update until it is done, then deleted.
        NewState();
        RunFrames(1);
        EXPECT_FALSE(gHandlers[0].mDeleted) << c.code;
        gHandlers[0].mDone = true;
        RunFrames(1);
        EXPECT_EQ(gHandlers[0].mDeleted, c.handler) << c.code;
    }

    // A handler already done when its thread is killed is deleted at once.
    NewState();
    gHandlers[1] = HandlerRecord{};
    const Ptr<ScriptObject> thread = Start("WaitHandler(1)");
    gHandlers[1].mDone = true;
    TestHandler::FinishLive();
    ScriptManager::KillThread(thread.get());
    EXPECT_TRUE(gHandlers[1].mDeleted);
    EXPECT_FALSE(gHandlers[1].mAbandoned);
}

// A dialog that goes without its end callbacks: the threads waiting for it leave its list at once and go
// on at the next pass; a wait on another run, or on the other system's run of the same id, goes on.
TEST_F(ScriptThreads, DialogWaitersGoOnWhenTheirRunIsDropped) {
    gDlgs[5];
    Start("WaitDialog(5, -1) Log('legacy 5')");
    Start("WaitDialog(-1, 5) Log('dlg 5')");
    Start("WaitDialog(-1, 9) Log('dlg 9')");
    RunFrames(1);
    ASSERT_EQ(HeldByWaits(), 3);
    ScriptWakeDialogWaiters(5, -1);
    ScriptWakeDialogWaiters(-1, 9);
    EXPECT_EQ(gDialogs[5].GetCount() + gDlgs[9].GetCount(), 0);
    EXPECT_THAT(gLog, IsEmpty());
    RunFrames(2);
    EXPECT_THAT(gLog, ElementsAre("legacy 5@2", "dlg 9@2"));
    EXPECT_EQ(gDlgs[5].GetCount(), 1);
}

// A wait set up on a thread that already sleeps replaces the wait it had: the old callback and count go,
// the wake count stays.
TEST_F(ScriptThreads, ANewWaitReplacesTheOldOne) {
    const Ptr<ScriptObject> thread = Start("WaitController(0) Log('b')");
    ASSERT_EQ(gControllers[0].mRefCount, 1);
    ScriptWaitOnDialog(thread.get(), 5, -1);
    EXPECT_EQ(thread->GetThreadData()->mWakeCount, 1);
    EXPECT_EQ(thread->GetThreadFlags() & ScriptObject::kWaitMask, uint32_t(ScriptObject::eWait_Dialog));
    EXPECT_EQ(gControllers[0].mRefCount + gControllers[0].mEndCallbacks.GetCount(), 0);
    EXPECT_EQ(gDialogs[5].GetCount(), 1);
    gControllers[0].End();
    EXPECT_THAT(gLog, IsEmpty());
    gDialogs[5].Call(&gFrame);
    EXPECT_THAT(gLog, ElementsAre("b@0"));

    // A thread that is not asleep gets no wait (and so no callback that would keep it).
    ScriptManager::KillThread(thread.get());
    ScriptWaitOnController(thread.get(), &gControllers[0]);
    EXPECT_EQ(HeldByWaits(), 0);
}

// Dead threads go at the next reaping unless the engine still refers to them: then every reaping
// reports them, until the last reference goes.
TEST_F(ScriptThreads, DeadThreadsAreReapedOrReported) {
    ScriptManager::RunString(String("local x = 1"));
    EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Threads), 1);
    EXPECT_EQ(ScriptObject::GetFirst(ScriptObject::eList_Threads)->GetTypeName(), "Dead Thread");

    Ptr<ScriptObject> held = Start("Log('a')");
    TakeLines();
    RunFrames(1);
    EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Threads), 1);
    RunFrames(1);
    std::vector<ConsoleLineRecord> reports;
    for (const ConsoleLineRecord& line : TakeLines())
        if (line.mLevel == eConsoleNotice)
            reports.push_back(line);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_THAT(reports[0].mText, HasSubstr("dead script thread"));

    const WeakPtr<ScriptObject> gone = held.get();
    held = nullptr;
    RunFrames(1);
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Threads), 0);
    // Never pushed to a script: deleted, not left to the collector.
    EXPECT_FALSE(gone);

    // One whose table a script holds is left to the collector.
    const WeakPtr<ScriptObject> pushed = Start("Log('b')").get();
    ScriptPushObjectTable(L, pushed.get(), true);
    lua_setglobal(L, "thread");
    RunFrames(1);
    ASSERT_TRUE(pushed);
    EXPECT_TRUE(pushed->IsReleased());
    EXPECT_EQ(Eval("thread = nil collectgarbage() collectgarbage()"), "nil");
    EXPECT_FALSE(pushed);
}

// A thread's coroutine that can never run again (a script resumed it to its end itself, or overwrote the
// globals slot that held it) makes the thread Dead and it is reaped: kept Executing, it would be
// resumed in vain every frame and never let go.
TEST_F(ScriptThreads, ThreadsWhoseCoroutineIsGoneAreReaped) {
    struct Case {
        const char* what;
        const char* after; // run on the main state after the thread's first yield
    };
    const Case cases[] = {
        {"finished by a script", "coroutine.resume(co)"},
        {"slot overwritten", "for k, v in pairs(_G) do if v == co then _G[k] = 5 end end"},
    };
    for (const Case& c : cases) {
        NewState();
        const WeakPtr<ScriptObject> thread = Start("co = coroutine.running() Yield() Log('b')").get();
        ASSERT_TRUE(thread) << c.what;
        EXPECT_EQ(Eval(c.after), "nil") << c.what;
        RunFrames(1);
        EXPECT_FALSE(thread) << c.what;
        EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Threads), 0) << c.what;
        EXPECT_EQ(lua_gettop(L), 0) << c.what;
    }
}

// StartThread runs the function with its arguments until it yields and leaves what it yielded; a value
// that is no function makes no thread and leaves the stack alone.
TEST_F(ScriptThreads, StartThreadArgumentsAndResults) {
    Eval("function twice(a, b) coroutine.yield(a * 2, b * 2) Log('resumed') end");
    lua_pushstring(L, "below");
    lua_getglobal(L, "twice");
    lua_pushinteger(L, 3);
    lua_pushinteger(L, 4);
    const Ptr<ScriptObject> thread = ScriptManager::StartThread(L, 2);
    ASSERT_TRUE(thread);
    ASSERT_EQ(lua_gettop(L), 3);
    EXPECT_EQ(lua_tointeger(L, 2), 6);
    EXPECT_EQ(lua_tointeger(L, 3), 8);
    EXPECT_EQ(thread->GetTypeName(), "Executing Thread");
    EXPECT_EQ(ScriptManager::GetCurrentThread(), nullptr);
    lua_settop(L, 0);
    RunFrames(1);
    EXPECT_THAT(gLog, ElementsAre("resumed@1"));

    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    EXPECT_EQ(ScriptManager::StartThread(L, 1), nullptr);
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 0);
}

// With the thread records used up, making a thread fails cleanly: a console line, no object, no
// coroutine, the function and its arguments gone from the stack.
TEST_F(ScriptThreads, NoThreadRecordLeftMakesNoThread) {
    SizeClassPool& pool = GetThreadDataPool();
    std::vector<Ptr<ScriptObject>> threads;
    for (int free = (pool.TotalBytes() - pool.UsedBytes()) / pool.GetElementSize(); free > 0; --free)
        threads.push_back(Start("Yield()"));
    const int32_t objects = ScriptObject::GetCount(ScriptObject::eList_Objects);
    const int32_t running = ScriptObject::GetCount(ScriptObject::eList_Threads);
    lua_pushstring(L, "below");
    lua_getglobal(L, "Yield");
    lua_pushinteger(L, 1);
    TakeLines();
    // A growth of the pool is refused, as an exhausted heap would refuse it.
    GlobalHeap::SetRefusalThresholdForTest(uint64_t(pool.GetGrowthChunk()) * pool.GetElementSize());
    const Ptr<ScriptObject> refused = ScriptManager::StartThread(L, 2);
    GlobalHeap::SetRefusalThresholdForTest(0);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_THAT(TakeReports("ScriptError"), ElementsAre(HasSubstr("No script thread could be made")));
    EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Objects), objects);
    EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Threads), running);
    EXPECT_EQ(ScriptManager::GetCurrentThread(), nullptr);
    lua_settop(L, 0);
    // Once records come back, threads are made again.
    threads.clear();
    RunFrames(1);
    EXPECT_TRUE(Start("Log('made')"));
    EXPECT_THAT(gLog, ElementsAre("made@1"));
}

// A thread the engine still holds when a new state is built (a Dlg node waits for the thread that asked
// for another script to start): the thread ends with its state, pushed to a script or not, but its object
// stays, Dead, until its holder lets go of it, and the next reaping after that takes it.
TEST_F(ScriptThreads, HeldThreadsOutliveTheirState) {
    Ptr<ScriptObject> held[] = {Start("Yield() Log('a')"), Start("Yield() Log('b')")};
    ASSERT_TRUE(held[0] && held[1]);
    ScriptPushObjectTable(L, held[1].get(), true);
    lua_setglobal(L, "pushed");
    const WeakPtr<ScriptObject> watched[] = {held[0].get(), held[1].get()};
    NewState();
    RunFrames(2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(watched[i]) << i;
        EXPECT_TRUE(held[i]->IsThreadState(ScriptObject::eThread_Dead)) << i;
        EXPECT_EQ(held[i]->GetTableRef(), -1) << i;
    }
    EXPECT_THAT(gLog, IsEmpty());
    EXPECT_EQ(Eval("return pushed"), "nil");
    for (Ptr<ScriptObject>& thread : held)
        thread = nullptr;
    RunFrames(1);
    EXPECT_FALSE(watched[0]);
    EXPECT_FALSE(watched[1]);
    EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Threads), 0);
}

// Letting go of a dead thread whose table must be made anew (a script overwrote the globals slot that
// held it) runs the collector, and a script's finaliser may kill and reap threads in its turn: the thread
// being let go of, and the next one of the walk, are not deleted under the reaping that handles them
// (before, the finaliser's reaping deleted both, and the first reaping went on with freed objects).
TEST_F(ScriptThreads, ReapingFromAFinaliserWhileAThreadIsLetGo) {
    WeakPtr<ScriptObject> dead[2];
    for (WeakPtr<ScriptObject>& thread : dead) {
        const Ptr<ScriptObject> started = Start("Log('ran')");
        ASSERT_TRUE(started && started->IsThreadState(ScriptObject::eThread_Dead));
        ScriptPushObjectTable(L, started.get(), true);
        lua_pop(L, 1);
        lua_pushinteger(L, 0);
        lua_rawseti(L, LUA_GLOBALSINDEX, started->GetTableRef());
        thread = started.get();
    }
    const WeakPtr<ScriptObject> victim = Start("Sleep(1e9)").get();
    ScriptPushObjectTable(L, victim.get(), true);
    lua_setglobal(L, "victim");
    // Both dead threads' tables go; the finaliser waits for the next cycle, which the next allocation runs.
    ASSERT_EQ(luaL_dostring(L, "collectgarbage('setpause', 0) collectgarbage('setstepmul', 100000) "
                               "collectgarbage('collect') reaper = newproxy(true) "
                               "getmetatable(reaper).__gc = function() KillAndReap(victim) end"),
              0);
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, "reaper");
    TakeLines();
    ScriptManager::ReapDeadThreads();
    // The finaliser's reaping passed over the two threads the first one held, and reported them.
    std::vector<std::string> kept;
    for (const ConsoleLineRecord& line : TakeLines())
        if (line.mLevel == eConsoleNotice)
            kept.push_back(line.mText);
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Threads), 0);
    Eval("collectgarbage('setpause', 200) collectgarbage('setstepmul', 200) victim = nil "
         "collectgarbage('collect')");
    EXPECT_FALSE(dead[0]);
    EXPECT_FALSE(dead[1]);
    EXPECT_FALSE(victim);
    EXPECT_EQ(lua_gettop(L), 0);
}

// A thread the frame's pass resumes is kept alive while it runs, whatever a script does to the globals
// slot that references its coroutine (here the thread overwrites it itself, then starts a thread that
// collects): before, the coroutine was referenced by nothing else while another one ran, and the
// collector freed it under its own run.
TEST_F(ScriptThreads, RunningThreadOutlivesItsOverwrittenSlot) {
    const WeakPtr<ScriptObject> thread =
        Start("Yield() local me = coroutine.running() "
              "for k, v in pairs(_G) do if v == me then _G[k] = 0 end end me = nil "
              "Start(function() collectgarbage('collect') collectgarbage('collect') end) "
              "local t = {} for i = 1, 2000 do t[i] = {i} end Log('survived ' .. #t)")
            .get();
    ASSERT_TRUE(thread);
    RunFrames(1);
    EXPECT_THAT(gLog, ElementsAre("survived 2000@1"));
    RunFrames(1);
    EXPECT_FALSE(thread);
    EXPECT_EQ(ScriptObject::GetCount(ScriptObject::eList_Threads), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}
