// The script-thread functions driven by scripts: sleeps and yields continue on their frame, threads
// start at once with their arguments, sleep counts, wakes, kills with and without reaping, queries over
// several threads, the sleep-forbidden flag, and arguments of the wrong kind.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "script/ScriptObject.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using ScriptThreadFunctions = cvtest::ScriptApiTest;

} // namespace

// Each way of pausing continues on its frame (frames of 0.1 s; the thread starts in frame 0); a
// pause outside any thread does not stop the code.
TEST_F(ScriptThreadFunctions, PausesContinueOnTheirFrame) {
    struct Case {
        const char* code;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"ThreadStart(function() Log('a') Sleep(0) Log('b') Sleep(0) Log('c') end)", {"a@0", "b@1", "c@2"}},
        {"ThreadStart(function() Sleep(0.25) Log('b') end)", {"b@3"}},
        {"ThreadStart(function() Sleep(-1) Log('b') end)", {"b@1"}},
        // A number argument that is no number reads as 0.
        {"ThreadStart(function() Sleep('soon') Log('b') end)", {"b@1"}},
        // A time that is no number at all (0/0) must not keep the thread asleep for ever.
        {"ThreadStart(function() Sleep(0/0) Log('b') end)", {"b@1"}},
        {"ThreadStart(function() Yield() Log('b') Yield() Log('c') end)", {"b@1", "c@2"}},
        {"Sleep(5) Yield() Log('outside')", {"outside@0"}},
    };
    for (const Case& c : cases) {
        Log().clear();
        sFrame = 0;
        EXPECT_EQ(Eval(c.code), "nil") << c.code;
        RunFrames(5);
        EXPECT_EQ(Log(), c.log) << c.code;
    }
}

// A thread runs at once, with the arguments after its function, until its first pause; one that never
// pauses is returned already dead; the current thread is the one running.
TEST_F(ScriptThreadFunctions, StartRunsAtOnce) {
    Eval("t = ThreadStart(function(a, b) Log(a + b) Log(tostring(GetCurrentThread() == t)) Yield()"
         " Log(tostring(GetCurrentThread() == t)) end, 1, 2)");
    EXPECT_THAT(Log(), ElementsAre("3@0", "false@0"));
    EXPECT_EQ(Eval("return ThreadIsRunning(t)"), "true");
    EXPECT_EQ(Eval("return GetCurrentThread()"), "nil");
    RunFrames(1);
    EXPECT_THAT(Log(), ElementsAre("3@0", "false@0", "true@1"));
    EXPECT_EQ(Eval("return ThreadIsRunning(t)"), "false");

    EXPECT_EQ(Eval("u = ThreadStart(function() Log('done') end) return ThreadIsRunning(u)"), "false");
    EXPECT_EQ(Eval("return type(u)"), "table");
}

// A sleeping thread is not put to sleep twice: one wake brings it back, and it runs inside the wake.
// A wake of a thread that is not asleep changes nothing.
TEST_F(ScriptThreadFunctions, SleepAndWake) {
    Eval("t = ThreadStart(function() Yield() Log('woke') Yield() Log('again') end)");
    Eval("ThreadWake(t)");
    EXPECT_THAT(Log(), IsEmpty());
    Eval("ThreadSleep(t) ThreadSleep(t)");
    EXPECT_EQ(Eval("return ThreadIsSleeping(t)"), "true");
    RunFrames(2);
    EXPECT_THAT(Log(), IsEmpty());
    Eval("ThreadWake(t)");
    EXPECT_THAT(Log(), ElementsAre("woke@2"));
    EXPECT_EQ(Eval("return ThreadIsSleeping(t)"), "false");
    RunFrames(1);
    EXPECT_THAT(Log(), ElementsAre("woke@2", "again@3"));
}

// A kill with reaping releases the thread at once; without, at the end of the frame's script update.
// A kill of nil does nothing; a thread killed while asleep never runs again.
TEST_F(ScriptThreadFunctions, KillAndReap) {
    Eval("a = ThreadStart(function() Sleep(0.15) Log('a') end)"
         "b = ThreadStart(function() Yield() Log('b') end)");
    EXPECT_EQ(Eval("return GetNumExecutingThreads()"), "2");
    Eval("ThreadKill(a) ThreadKill(nil)");
    EXPECT_EQ(Eval("return GetNumExecutingThreads()"), "2");
    EXPECT_EQ(Eval("return ThreadIsRunning(a)"), "false");
    Eval("ThreadKill(b, true)");
    EXPECT_EQ(Eval("return GetNumExecutingThreads()"), "0");
    RunFrames(3);
    EXPECT_THAT(Log(), IsEmpty());
    EXPECT_EQ(Eval("return ThreadIsRunning(a, b)"), "false");
}

// A thread that kills itself runs on to its next pause and is never resumed.
TEST_F(ScriptThreadFunctions, SelfKill) {
    Eval("ThreadStart(function() ThreadKill(GetCurrentThread(), true) Log('on') Yield() Log('never') end)");
    RunFrames(2);
    EXPECT_THAT(Log(), ElementsAre("on@0"));
    EXPECT_EQ(Eval("return GetNumExecutingThreads()"), "0");
}

// Any running argument makes the answer true; a first argument of nil makes it false; arguments that
// are no threads count as none.
TEST_F(ScriptThreadFunctions, IsRunningOverSeveralThreads) {
    Eval("dead = ThreadStart(function() end) asleep = ThreadStart(function() Sleep(10) end)");
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"ThreadIsRunning(dead, asleep)", "true"}, {"ThreadIsRunning(dead)", "false"},
        {"ThreadIsRunning(nil, asleep)", "false"}, {"ThreadIsRunning()", "false"},
        {"ThreadIsRunning(5, 'x', {})", "false"},  {"ThreadIsRunning(5, asleep)", "true"},
        {"ThreadIsSleeping(asleep)", "true"},      {"ThreadIsSleeping(dead)", "false"},
        {"ThreadIsSleeping('asleep')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.result) << c.call;
}

// The sleep-forbidden flag reports every later sleep or yield of the thread, which still happens.
TEST_F(ScriptThreadFunctions, SleepForbiddenIsReported) {
    Eval("t = ThreadStart(function() Yield() Sleep(0.15) Log('slept') Yield() Log('yielded') end)");
    Eval("ThreadAllowSleep(t, false)");
    TakeLines();
    RunFrames(1);
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    RunFrames(2);
    EXPECT_THAT(Log(), ElementsAre("slept@3"));
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    Eval("ThreadAllowSleep(t, true)");
    RunFrames(1);
    EXPECT_THAT(Log(), ElementsAre("slept@3", "yielded@4"));
    EXPECT_THAT(TakeReports("ScriptError"), IsEmpty());
}

// Functions that keep their arguments give them back; a yield outside any thread does too.
TEST_F(ScriptThreadFunctions, ArgumentsComeBack) {
    EXPECT_EQ(Eval("return select('#', ThreadSleepAll(1, 2)) .. ThreadSleepAll(1, 2)"), "21");
    EXPECT_EQ(Eval("local a, b = ThreadWakeAll('x', 'y') return a .. b"), "xy");
    EXPECT_EQ(Eval("local a, b = Yield(4, 5) return a + b"), "9");
}

// Wrong arguments: reported where the functions say so, never a crash, and the answers of "no thread".
TEST_F(ScriptThreadFunctions, WrongArguments) {
    Expose(AddPropertySet("props.prop")->GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(),
           "props");
    TakeLines();
    ASSERT_TRUE(RunInThread(
        "Log(select('#', ThreadStart(5))) Log(select('#', ThreadStart()))"
        "ThreadKill(props) ThreadSleep(props) ThreadWake(7) Log(tostring(ThreadIsSleeping(nil)))"));
    EXPECT_THAT(Log(), ElementsAre("0@0", "0@0", "false@0"));
    // Two starts without a function, a kill of a set, and a number where a thread belongs.
    EXPECT_EQ(TakeReports("ScriptError").size(), 4u);
    EXPECT_EQ(Eval("return GetNumExecutingThreads()"), "1");
    RunFrames(1);
    EXPECT_EQ(Eval("return GetNumExecutingThreads()"), "0");
}

// Where the thread cannot pause (inside a protected call, a comparator of table.sort, a coroutine of
// its own), Sleep and Yield report a script error and change nothing: the thread stays awake, runs on,
// and pauses at its next own pause.
TEST_F(ScriptThreadFunctions, NoPauseWhereTheThreadCannotSuspend) {
    struct Case {
        const char* code;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"pcall(Sleep, 1)", {"awake@0", "next@1"}},
        {"pcall(function() Sleep(1) end)", {"awake@0", "next@1"}},
        {"table.sort({3, 1, 2}, function(a, b) Sleep(1) return a < b end)", {"awake@0", "next@1"}},
        {"coroutine.wrap(function() Sleep(1) end)()", {"awake@0", "next@1"}},
        {"pcall(Yield)", {"awake@0", "next@1"}},
        {"table.sort({2, 1}, function(a, b) Yield() return a < b end)", {"awake@0", "next@1"}},
    };
    for (const Case& c : cases) {
        Log().clear();
        sFrame = 0;
        TakeLines();
        const std::string code = std::string("ThreadStart(function() ") + c.code +
                                 " Log(ThreadIsSleeping(GetCurrentThread()) and 'asleep' or 'awake')"
                                 " Sleep(0) Log('next') end)";
        EXPECT_EQ(Eval(code), "nil") << c.code;
        EXPECT_FALSE(TakeReports("ScriptError").empty()) << c.code;
        RunFrames(3);
        EXPECT_EQ(Log(), c.log) << c.code;
    }
}
