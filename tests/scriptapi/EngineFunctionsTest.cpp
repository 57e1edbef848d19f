// The engine's own script functions: a script ends the run through the main loop's quit request.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "app/MessageQueue.h"

namespace {

class EngineFunctions : public cvtest::ScriptApiTest {
protected:
    EngineFunctions() { MessageQueue::Clear(); }
    ~EngineFunctions() override { MessageQueue::Clear(); }
};

} // namespace

// "EngineQuit" posts the quit request once per call, from the main state or a thread, and gives its
// arguments back.
TEST_F(EngineFunctions, QuitPostsTheQuitRequest) {
    EXPECT_EQ(Eval("local a, b = EngineQuit(1, 'x') return a .. b"), "1x");
    ASSERT_TRUE(RunInThread("Yield() EngineQuit()"));
    RunFrames(1);
    int quits = 0;
    WindowMessage message;
    while (MessageQueue::Peek(message)) {
        EXPECT_EQ(message.mMessage, uint32_t(WM_QUIT));
        EXPECT_EQ(message.mpWindow, nullptr);
        ++quits;
    }
    EXPECT_EQ(quits, 2);
}

// Without an engine there are no preferences: "GetPreferences" gives nothing and "SavePrefs" false,
// after its arguments.
TEST_F(EngineFunctions, NoEngineNoPreferences) {
    EXPECT_EQ(Eval("return select('#', GetPreferences())"), "0");
    EXPECT_EQ(Eval("return select('#', SavePrefs(1, 2))"), "3");
    EXPECT_EQ(Eval("local a, b, saved = SavePrefs(1, 2) return tostring(saved)"), "false");
}

// "Print" does nothing at all; the read-only guard still warns on "ScriptOutput", by itself.
TEST_F(EngineFunctions, PrintWritesNothingButTheGuardWarns) {
    TakeLines();
    EXPECT_EQ(Eval("return select('#', Print('x'))"), "0");
    EXPECT_TRUE(TakeReports("ScriptOutput").empty());
    EXPECT_EQ(Eval("local t = setmetatable({}, {__newindex = cvAgttemptToWriteReadOnlyTable}) "
                   "t.k = 1 return rawget(t, 'k')"),
              "nil");
    const std::vector<std::string> warnings = TakeReports("ScriptOutput");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Attemp to write read only value");
}
