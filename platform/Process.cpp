// The process and its children over POSIX: /proc/self/exe, getcwd, _exit, posix_spawn and wait4, and
// detached programs reaped by a background thread.
#include "platform/Process.h"

#include "platform/Clock.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// Finds programs, starts them and collects their ends through two separate paths. StartDetached
// gives the child its own session and hands its pid to a background thread, so the caller keeps no
// hold on it. ChildProcess keeps the pid in mPid, which is positive from a successful Start until
// Wait or Kill has reaped the child; its other methods test that value first. Both paths must reap
// each child exactly once, since the system may reuse a pid afterwards.
extern char** environ;

namespace platform {

namespace {
double ProcessorSeconds(const rusage& usage) {
    constexpr double kMicrosecondsPerSecond = 1e6;
    // User time of 1.6 s and system time of 0.7 s give 1 + 0 + 1300000 / 1e6 = 2.3.
    return double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / kMicrosecondsPerSecond;
}

// Frees the spawn attributes and file actions on every way out.
struct SpawnSetup {
    posix_spawnattr_t mAttributes;
    posix_spawn_file_actions_t mActions;
    SpawnSetup() {
        posix_spawnattr_init(&mAttributes);
        posix_spawn_file_actions_init(&mActions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&mActions);
        posix_spawnattr_destroy(&mAttributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The child usually outlives nothing of ours; nobody else waits for it, so a thread does.
void ReapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            // Only an interrupted wait is repeated; any other error ends the thread.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to reap it: the ended child stays a zombie until this process ends.
    }
}
} // namespace

std::string FindProgramOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos)
        return std::string();
    const char* const path = std::getenv("PATH");
    if (!path)
        return std::string();
    const std::string folders(path);
    // `<=` lets a trailing ':' count as an empty last entry: for "/bin:" the second round starts
    // at 5, the size, and searches ".".
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry is the current folder, as the shell takes it.
        const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        // Folders can pass the X_OK test too, so the regular-file test is what rules them out.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, std::string& error) {
    // argv points into these strings, so the list must be complete before the first pointer is
    // taken: growing it later could move them.
    std::vector<std::string> argText;
    argText.push_back(program);
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    // Its own session: closing the engine's terminal does not end it.
    posix_spawnattr_setflags(&setup.mAttributes, POSIX_SPAWN_SETSID);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.mActions, folder.c_str());
    pid_t pid = -1;
    // The spawn call returns its error number, which is why the text comes from `failure` and not
    // from errno.
    const int failure =
        posix_spawnp(&pid, program.c_str(), &setup.mActions, &setup.mAttributes, argv.data(), environ);
    if (failure != 0) {
        error = std::strerror(failure);
        return false;
    }
    ReapInBackground(pid);
    return true;
}

std::string GetExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and cuts silently, so a result that fills the whole buffer is
    // treated as cut and refused.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

std::string GetCurrentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    // Only joined, not normalised: "../data" taken from "/opt/game" gives "/opt/game/../data".
    return GetCurrentFolder() + '/' + path;
}

void EndProcess(int exitCode) {
    std::fflush(nullptr);
    _exit(exitCode);
}

ChildProcess::~ChildProcess() {
    Kill();
}

bool ChildProcess::Start(const std::string& path, const std::vector<std::string>& args,
                         const Environment& env) {
    // One child at a time: a second Start is refused until Wait or Kill has reaped the first,
    // after which the object can be used again.
    if (mPid > 0)
        return false;
    std::vector<std::string> argText;
    argText.push_back(path);
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const char* const eq = std::strchr(*e, '=');
        // Names are compared whole, so setting "PATH" leaves "PATH_X" alone. An entry without '='
        // counts as all name.
        const std::string name(*e, eq ? static_cast<size_t>(eq - *e) : std::strlen(*e));
        bool replaced = false;
        for (const auto& [key, value] : env)
            replaced = replaced || key == name;
        if (!replaced)
            envText.emplace_back(*e);
    }
    for (const auto& [key, value] : env)
        envText.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    // Unlike StartDetached, this does no PATH lookup, and the child stays in this process's
    // session.
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return false;
    mPid = pid;
    return true;
}

bool ChildProcess::Wait(uint32_t ms, int& exitCode) {
    if (mPid <= 0)
        return false;
    constexpr uint32_t kPollMilliseconds = 5;
    // Counts the requested sleeps, not measured time. The child is checked before the first sleep,
    // so 0 ms polls once; 12 ms polls at 0, 5, 10 and 15.
    for (uint32_t waited = 0;; waited += kPollMilliseconds) {
        int status = 0;
        rusage usage{};
        const pid_t r = wait4(mPid, &status, WNOHANG, &usage);
        if (r == mPid) {
            // Cleared as soon as the child is reaped, so that a later Kill or SendSignal can't hit
            // a stranger that was given the same pid.
            mPid = -1;
            mProcessorSeconds = ProcessorSeconds(usage);
            // An exit with status 3 gives 3; an end by SIGKILL (9) gives 137.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        // The child can't be waited for, so it is given up. After a false result IsRunning tells
        // the two cases apart: still true after a time-out, false here.
        if (r < 0 && errno != EINTR) {
            mPid = -1;
            return false;
        }
        if (waited >= ms)
            return false;
        SleepMilliseconds(kPollMilliseconds);
    }
}

void ChildProcess::Kill() {
    if (mPid <= 0)
        return;
    // SIGKILL can't be caught or ignored, so the wait below may block without a time limit. A
    // child that has already ended still holds its pid until that wait reaps it.
    kill(mPid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(mPid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    mPid = -1;
    mProcessorSeconds = ProcessorSeconds(usage);
}

bool ChildProcess::SendSignal(int signal) {
    // The mPid test matters: kill with -1 would signal every process this one may signal.
    return mPid > 0 && kill(mPid, signal) == 0;
}

} // namespace platform
