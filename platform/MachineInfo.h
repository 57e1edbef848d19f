// What the machine and its system call themselves: the computer name, the kernel, the files that
// describe the system and the processor, the firmware's serial numbers, and whether a debugger traces
// this process.
#pragma once
#include <string>

namespace platform {

// The firmware's identity values, one file each ("board_serial", "product_serial").
inline constexpr const char* kDmiFolder = "/sys/class/dmi/id";

// The host name; empty when the system does not say.
std::string GetComputerName();
// The kernel's release ("6.1.0-18-amd64") and machine ("x86_64"); false when the system does not say.
bool GetKernelInfo(std::string& release, std::string& machine);
// The text of /etc/os-release, else of /usr/lib/os-release; empty when neither reads.
std::string ReadOsReleaseText();
// The text of /proc/cpuinfo; empty when it does not read.
std::string ReadCpuInfoText();
// One value file of a DMI folder without its line end. False when the file cannot be read: the
// serial numbers are usually readable by the administrator only.
bool ReadDmiValue(const std::string& folder, const char* name, std::string& out);
// A debugger (any tracer) is attached to this process.
bool IsDebuggerAttached();

} // namespace platform
