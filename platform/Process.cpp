// The process and its children over POSIX: /proc/self/exe, getcwd, _exit, posix_spawn and wait4.
#include "platform/Process.h"

#include "platform/Clock.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {
double ProcessorSeconds(const rusage& usage) {
    constexpr double kMicrosecondsPerSecond = 1e6;
    return double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / kMicrosecondsPerSecond;
}
} // namespace

std::string GetExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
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
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return false;
    mPid = pid;
    return true;
}

bool ChildProcess::Wait(uint32_t ms, int& exitCode) {
    if (mPid <= 0)
        return false;
    constexpr uint32_t kPollMilliseconds = 5;
    for (uint32_t waited = 0;; waited += kPollMilliseconds) {
        int status = 0;
        rusage usage{};
        const pid_t r = wait4(mPid, &status, WNOHANG, &usage);
        if (r == mPid) {
            mPid = -1;
            mProcessorSeconds = ProcessorSeconds(usage);
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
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
    kill(mPid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(mPid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    mPid = -1;
    mProcessorSeconds = ProcessorSeconds(usage);
}

} // namespace platform
