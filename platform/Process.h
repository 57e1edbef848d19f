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

// The full path of the program a bare name (no '/') starts: the first executable file of that name in
// the folders of the PATH, in order. Empty when none has it, or for a name with '/' or none.
std::string FindProgramOnPath(const std::string& name);

// Starts a program that runs on its own: in its own session, in `folder` (empty: the folder this process
// started in), with the arguments (the program name is added in front) and this process's environment.
// A program name without '/' is looked up on the PATH; a relative one with '/' is taken from `folder`.
// Nobody waits for it: a background thread reaps it when it ends. False, with `error` set, when it
// cannot start (no such program or folder, not executable); no shell ever sees the arguments.
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, std::string& error);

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
    // Sends the running child a signal (SIGTERM, SIGINT...) and returns at once; Wait sees its end.
    bool SendSignal(int signal);
    bool IsRunning() const { return mPid > 0; }
    // The processor time (user and system, all its threads) of the child that Wait saw end or Kill
    // ended; 0 before.
    double GetProcessorSeconds() const { return mProcessorSeconds; }

private:
    int mPid = -1;
    double mProcessorSeconds = 0.0;
};

} // namespace platform
