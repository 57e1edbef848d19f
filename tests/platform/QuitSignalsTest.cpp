// The quit signals, each in a child of its own (the handlers stay for the life of the process): the first
// signal only raises the flag, which is taken once, and wakes a main loop blocked in the window system's
// wait; the second ends the process as the signal would have; the end after the shutdown is by the first;
// an ignored hang-up stays ignored.
#include "platform/QuitSignals.h"
#include "platform/WindowSystem.h"

#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Exit codes of the children: each names the step that went wrong.
enum ChildEnd : int { kReached = 0, kNoFlag = 3, kFlagTwice, kSurvivedSecond, kNeverWoken, kSurvivedTheEnd };

// Ends a child whose wait the signal never woke, instead of leaving the test hanging.
void EndIfStillWaitingAfterSeconds(int seconds) {
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::_Exit(kNeverWoken);
    }).detach();
}

TEST(QuitSignalsDeathTest, FirstRaisesTheFlagSecondEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        EXPECT_EXIT(
            {
                platform::InstallQuitSignals();
                std::raise(signal);
                if (!platform::TakeQuitSignal())
                    std::_Exit(kNoFlag);
                if (platform::TakeQuitSignal())
                    std::_Exit(kFlagTwice);
                std::raise(signal);
                std::_Exit(kSurvivedSecond);
            },
            ::testing::KilledBySignal(signal), "")
            << signal;
    }
}

// Without a quit signal the end does nothing; after one it ends the process by that signal, with the
// buffered output written first.
TEST(QuitSignalsDeathTest, EndsByTheFirstSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        EXPECT_EXIT(
            {
                platform::InstallQuitSignals();
                platform::EndByQuitSignal();
                std::raise(signal);
                if (!platform::TakeQuitSignal())
                    std::_Exit(kNoFlag);
                // Held in the buffer until something flushes it.
                std::setvbuf(stderr, nullptr, _IOFBF, BUFSIZ);
                std::fputs("preferences written", stderr);
                platform::EndByQuitSignal();
                std::_Exit(kSurvivedTheEnd);
            },
            ::testing::KilledBySignal(signal), "preferences written")
            << signal;
    }
}

TEST(QuitSignalsDeathTest, WakesTheBlockedLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::SetWindowSystem(nullptr);
            platform::InstallQuitSignals();
            EndIfStillWaitingAfterSeconds(20);
            // Sent from another thread once this one may be waiting; a wake before the wait counts too.
            std::thread([] { std::raise(SIGTERM); }).detach();
            platform::GetWindowSystem().WaitMessage();
            std::_Exit(platform::TakeQuitSignal() ? kReached : kNoFlag);
        },
        ::testing::ExitedWithCode(kReached), "");
}

TEST(QuitSignalsDeathTest, IgnoredHangUpStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            platform::InstallQuitSignals();
            std::raise(SIGHUP);
            std::raise(SIGHUP);
            std::_Exit(platform::TakeQuitSignal() ? kFlagTwice : kReached);
        },
        ::testing::ExitedWithCode(kReached), "");
}

} // namespace
