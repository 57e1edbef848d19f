// Machine and system descriptions from uname, /proc, /etc and /sys.
#include "platform/MachineInfo.h"

#include "platform/WholeFile.h"

#include <climits>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

namespace {
// Each of these files holds a few kilobytes; the limits only keep a strange system from flooding us.
constexpr size_t kOsReleaseMaxBytes = 64 * 1024;
constexpr size_t kCpuInfoMaxBytes = 16 * 1024 * 1024;
constexpr size_t kDmiValueMaxBytes = 4096;
constexpr size_t kStatusMaxBytes = 64 * 1024;
constexpr std::string_view kTracerField = "TracerPid:";

// The read's result is dropped, so a caller can't tell a file that failed to read from an empty
// one.
std::string ReadText(const char* path, size_t maxBytes) {
    std::string text;
    ReadWholeFile(path, maxBytes, text);
    return text;
}
} // namespace

std::string GetComputerName() {
    char name[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the zeroed array holds keeps the last byte 0, so the name is
    // terminated even when the call cuts it short.
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return std::string();
    return std::string(name);
}

bool GetKernelInfo(std::string& release, std::string& machine) {
    struct utsname names;
    if (::uname(&names) != 0)
        return false;
    release = names.release;
    machine = names.machine;
    return true;
}

std::string ReadOsReleaseText() {
    std::string text;
    // The first file that reads wins, even if it is empty; the second is tried only when the first
    // fails.
    for (const char* const path : {"/etc/os-release", "/usr/lib/os-release"})
        if (ReadWholeFile(path, kOsReleaseMaxBytes, text) == ReadWholeFileResult::eRead)
            return text;
    return std::string();
}

std::string ReadCpuInfoText() {
    return ReadText("/proc/cpuinfo", kCpuInfoMaxBytes);
}

bool ReadDmiValue(const std::string& folder, const char* name, std::string& out) {
    std::string text;
    if (ReadWholeFile(folder + "/" + name, kDmiValueMaxBytes, text) != ReadWholeFileResult::eRead)
        return false;
    // Removes one line end at most: "AB12\n" gives "AB12", while blanks or a second line end stay.
    // On a failed read `out` keeps its old value.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    out = text;
    return true;
}

bool IsDebuggerAttached() {
    const std::string status = ReadText("/proc/self/status", kStatusMaxBytes);
    const size_t field = status.find(kTracerField);
    // A status file that did not read, or lacks the field, counts as no debugger.
    if (field == std::string::npos)
        return false;
    // For "TracerPid:\t1234" this starts 10 characters in, at the tab; the loop steps to '1', and
    // that first digit decides.
    size_t pos = field + kTracerField.size();
    while (pos < status.size() && (status[pos] == ' ' || status[pos] == '\t'))
        ++pos;
    // "0" means no tracer; any other process id is one.
    return pos < status.size() && status[pos] >= '1' && status[pos] <= '9';
}

} // namespace platform
