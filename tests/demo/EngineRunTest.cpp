// The demo tests' wait for their runs: a console's stillness counts from its last growth, and a run the
// wait gives up is ended and says why.
#include "tests/demo/EngineRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace demotest;

// Stillness is measured from the console's last change of length: none yet (no console) counts from the
// start; each growth starts the count again.
TEST(EngineRunWait, ConsoleStillnessCountsFromItsLastGrowth) {
    cvtest::TempDir user;
    const auto start = ConsoleProgress::Clock::now();
    ConsoleProgress progress(user, start);
    using std::chrono::milliseconds;
    EXPECT_EQ(progress.StillMilliseconds(start + milliseconds(5000)), 5000u);
    user.WriteFile("console.txt", "[0 ScriptOutput] Demo: boot script started\n");
    EXPECT_EQ(progress.StillMilliseconds(start + milliseconds(7000)), 0u);
    EXPECT_EQ(progress.StillMilliseconds(start + milliseconds(9500)), 2500u);
    EXPECT_EQ(progress.RanMilliseconds(start + milliseconds(9500)), 9500u);
    user.WriteFile("console.txt",
                   "[0 ScriptOutput] Demo: boot script started\n[0 ScriptOutput] Demo: lamp 1 lit\n");
    EXPECT_EQ(progress.StillMilliseconds(start + milliseconds(10000)), 0u);
    EXPECT_EQ(progress.StillMilliseconds(start + milliseconds(70000)), 60000u);
}

// A run with no time to run is given up at the wait's first look: it no longer runs, its exit code is -2
// and the note says how long it ran and what it used; a run that ends has no note.
TEST(EngineRunWait, RunGivenUpIsEndedAndSaysWhy) {
    cvtest::TempDir user;
    cvtest::TempDir endingUser;
    const std::vector<EngineRun> runs =
        RunEnginesAtOnce({{cvtest::TestPath(CV_DEMO_FOLDER), kNoFrameCap, user, 0},
                          {cvtest::TestPath(CV_DEMO_FOLDER), 1, endingUser}});
    EXPECT_EQ(runs[0].mExitCode, -2) << runs[0].mConsole;
    EXPECT_EQ(runs[0].mGivenUp.rfind("given up still running after ", 0), 0u) << runs[0].mGivenUp;
    EXPECT_TRUE(Contains(runs[0].mGivenUp, "processor-seconds")) << runs[0].mGivenUp;
    EXPECT_EQ(Described(runs[0]).rfind(runs[0].mGivenUp + "\n", 0), 0u);
    EXPECT_EQ(runs[1].mExitCode, 0) << Described(runs[1]);
    EXPECT_TRUE(runs[1].mGivenUp.empty()) << runs[1].mGivenUp;
    EXPECT_EQ(Described(runs[1]), runs[1].mConsole);
}

} // namespace
