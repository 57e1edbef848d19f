// The single-instance lock: exclusive per name and folder, released with its holder, waited for on
// request, never taken through a symbolic link, and a clean failure where no lock file can be made.
#include "platform/InstanceLock.h"

#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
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

TEST(InstanceLock, RuntimeFolderIsAbsolute) {
    const std::string folder = platform::GetRuntimeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/');
}

} // namespace
