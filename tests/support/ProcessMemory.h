// The test process's own resident memory, as the kernel counts it: the peak since the last reset, for
// tests that show a reader allocates only what its bytes back.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace cvtest {

// Bytes of the "VmHWM" (peak) or "VmRSS" (now) line of /proc/self/status; 0 when it cannot be read.
inline uint64_t ResidentBytes(const char* field = "VmHWM:") {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) {
            std::istringstream value(line.substr(std::string(field).size()));
            uint64_t kilobytes = 0;
            value >> kilobytes;
            return kilobytes * 1024;
        }
    return 0;
}

// Starts the peak again from what is resident now; false when the kernel does not offer it (the peak
// then counts from the start of the process).
inline bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

} // namespace cvtest
