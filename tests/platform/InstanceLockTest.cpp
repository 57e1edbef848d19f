// The single-instance lock: exclusive per name and folder, released with its holder, waited for on
// request, never taken through a symbolic link, and a clean failure where no lock file can be made.
#include "platform/InstanceLock.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using platform::InstanceLock;
using platform::InstanceLockResult;

TEST(InstanceLock, ExclusivePerName) {
    cvtest::TempDir tmp;
    InstanceLock a;
    InstanceLock b;
    InstanceLock other;
    EXPECT_EQ(a.Acquire(tmp.Path(), "game"), InstanceLockResult::eAcquired);
    EXPECT_EQ(b.Acquire(tmp.Path(), "game"), InstanceLockResult::eHeldElsewhere);
    EXPECT_FALSE(b.IsHeld());
    EXPECT_EQ(other.Acquire(tmp.Path(), "game-copy"), InstanceLockResult::eAcquired);
    a.Release();
    EXPECT_EQ(b.Acquire(tmp.Path(), "game"), InstanceLockResult::eAcquired);
    {
        InstanceLock scoped;
        EXPECT_EQ(scoped.Acquire(tmp.Path(), "scoped"), InstanceLockResult::eAcquired);
    }
    EXPECT_EQ(a.Acquire(tmp.Path(), "scoped"), InstanceLockResult::eAcquired);
}

// A waiting acquire blocks while another holds the lock and takes it once the holder lets go.
TEST(InstanceLock, WaitingAcquire) {
    cvtest::TempDir tmp;
    InstanceLock holder;
    ASSERT_EQ(holder.Acquire(tmp.Path(), "shared"), InstanceLockResult::eAcquired);
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire(tmp.Path(), "shared", true), InstanceLockResult::eAcquired);
        acquired = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired);
    holder.Release();
    waiter.join();
    EXPECT_TRUE(acquired);
}

TEST(InstanceLock, Refusals) {
    cvtest::TempDir tmp;
    // A planted link must not redirect the lock file.
    std::filesystem::create_symlink(tmp.Path() + "/target", tmp.Path() + "/linked.lock");
    struct Case {
        std::string mFolder;
        std::string mName;
    };
    const Case cases[] = {
        {tmp.Path() + "/missing", "game"},
        {"", "game"},
        {tmp.Path(), ""},
        {tmp.Path(), "a/b"},
        {tmp.Path(), "linked"},
    };
    for (const Case& c : cases) {
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire(c.mFolder, c.mName), InstanceLockResult::eFailed)
            << c.mFolder << " " << c.mName;
        EXPECT_FALSE(lock.IsHeld());
    }
}

using cvtest::ScopedEnvironment;

// Without XDG_RUNTIME_DIR the lock folder lies in the shared temporary folder, where someone else
// could make it first, hold the lock in it and so keep the game from ever starting: only a real
// folder that no one else may enter is used, otherwise none (the entry then starts without a lock).
TEST(InstanceLock, SharedRuntimeFolderMustBePrivate) {
    namespace fs = std::filesystem;
    cvtest::TempDir tmp;
    const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnvironment tmpDir("TMPDIR", tmp.Path().c_str());
    const std::string made = platform::GetRuntimeFolder();
    ASSERT_EQ(made.rfind(tmp.Path() + "/runtime-", 0), 0u) << made;
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(platform::GetRuntimeFolder(), made);
    fs::remove(made);

    struct Case {
        const char* mWhat;
        void (*mMake)(const std::string& path, const std::string& tmp);
    };
    const Case cases[] = {
        {"open to everyone",
         [](const std::string& path, const std::string&) {
             fs::create_directory(path);
             fs::permissions(path, fs::perms::all);
         }},
        {"readable by the group",
         [](const std::string& path, const std::string&) {
             fs::create_directory(path);
             fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
         }},
        {"a link to a private folder",
         [](const std::string& path, const std::string& tmp) {
             fs::create_directory(tmp + "/elsewhere");
             fs::permissions(tmp + "/elsewhere", fs::perms::owner_all);
             fs::create_directory_symlink(tmp + "/elsewhere", path);
         }},
        {"a file", [](const std::string& path, const std::string&) { std::ofstream(path) << "taken"; }},
    };
    for (const Case& c : cases) {
        c.mMake(made, tmp.Path());
        EXPECT_EQ(platform::GetRuntimeFolder(), "") << c.mWhat;
        fs::remove(made);
        fs::remove(tmp.Path() + "/elsewhere");
    }
}

// The session's runtime folder when it is named absolutely; otherwise the private one in the
// temporary folder.
TEST(InstanceLock, RuntimeFolderIsAbsolute) {
    cvtest::TempDir tmp;
    const ScopedEnvironment tmpDir("TMPDIR", tmp.Path().c_str());
    const std::string fallback = tmp.Path() + "/runtime-";
    struct Case {
        const char* mRuntime;
        std::string mExpectedStart;
    };
    const Case cases[] = {
        {"/run/user/somebody", "/run/user/somebody"},
        {"run/user/relative", fallback},
        {"", fallback},
        {nullptr, fallback},
    };
    for (const Case& c : cases) {
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.mRuntime);
        const std::string folder = platform::GetRuntimeFolder();
        EXPECT_EQ(folder.rfind(c.mExpectedStart, 0), 0u)
            << (c.mRuntime ? c.mRuntime : "(unset)") << ": " << folder;
    }
}

} // namespace
