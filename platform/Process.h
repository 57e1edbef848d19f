// The process itself (its executable, the folder it started in, its end) and child processes.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Absolute path of the running executable; empty when the system does not say.
std::string GetExecutablePath();
// The folder the process started in (the engine never changes it); empty on failure.
std::string GetCurrentFolder();
// An absolute path as it is; a relative one taken from the folder the process started in.
std::string AbsolutePath(const std::string& path);
// Flushes the C streams, then ends the process at once with the code: no exit-time destructors run.
[[noreturn]] void EndProcess(int exitCode);

// A program started as a child process. The destructor kills a child still running and reaps it.
class ChildProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs path with the arguments (the program name is added in front) in this process's
    // environment with the given variables set or replaced. False when it cannot start.
    bool Start(const std::string& path, const std::vector<std::string>& args, const Environment& env = {});
    // True once the child has ended within ms; exitCode is its exit status, or 128 plus the signal
    // that ended it.
    bool Wait(uint32_t ms, int& exitCode);
    // Ends the child at once (it gets no chance to clean up) and reaps it.
    void Kill();
    bool IsRunning() const { return mPid > 0; }
    // The processor time (user and system, all its threads) of the child that Wait saw end or Kill
    // ended; 0 before.
    double GetProcessorSeconds() const { return mProcessorSeconds; }

private:
    int mPid = -1;
    double mProcessorSeconds = 0.0;
};

} // namespace platform
