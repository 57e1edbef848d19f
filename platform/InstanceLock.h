// Exclusive locks on a file of a folder, which the kernel drops when the holder ends, however it ends:
// one running copy per executable name (in the user's runtime folder), or one writer at a time of
// files that other processes change too.
#pragma once
#include <string>

namespace platform {

// $XDG_RUNTIME_DIR; without it a private folder "runtime-<uid>" in the temporary folder, made on
// demand with owner-only access. Empty when that folder exists but is not this user's alone (a lock
// in it would prove nothing).
std::string GetRuntimeFolder();

enum class InstanceLockResult {
    eAcquired,      // this object holds the lock now
    eHeldElsewhere, // another open of the same file (another process) holds it
    eFailed,        // the folder or the file cannot be had: nothing is known about other copies
};

class InstanceLock {
public:
    InstanceLock() = default;
    // Releases the lock.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Locks "<folder>/<name>.lock", creating the file (owner-only) when missing. Never waits, unless
    // `wait`: then it blocks until the holder lets go (never eHeldElsewhere). The descriptor is not
    // inherited by child processes.
    InstanceLockResult Acquire(const std::string& folder, const std::string& name, bool wait = false);
    void Release();
    bool IsHeld() const { return mFd >= 0; }

private:
    int mFd = -1;
};

} // namespace platform
