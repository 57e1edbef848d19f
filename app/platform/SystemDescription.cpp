// Building the operating-system, processor and video adapter texts.
#include "app/platform/SystemDescription.h"

#include "app/seams/SubsystemSeams.h"
#include "foundation/String.h"
#include "platform/MachineInfo.h"

#include <cstdio>

namespace {
constexpr uint32_t kBytesPerMB = 1048576;
const char* const kProcessorNameKey = "model name";
const char* const kDefaultOsName = "Linux";

// The result is a view into the caller's text, so it lives only as long as that text. '\r' is
// dropped only at the end, which lets lines ending in "\r\n" parse like plain ones.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// An os-release value: plain, or in double quotes with '\' escaping the next character, or in
// single quotes taken as written.
String UnquoteOsReleaseValue(std::string_view value) {
    String out;
    // The length check keeps a lone quote, which is both first and last character, from making
    // size() - 2 wrap around. Such a value is returned as written.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return String(value.substr(1, value.size() - 2));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
        for (size_t i = 0; i < value.size(); ++i) {
            // The backslash is skipped and the next character taken literally, so a\"b gives a"b.
            // A backslash that ends the value has nothing to escape and stays.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            out += value[i];
        }
        return out;
    }
    return String(value);
}

// The last assignment of the key in an os-release text.
bool FindOsReleaseValue(std::string_view text, std::string_view key, String& out) {
    // Each match overwrites out and the scan goes on, which makes the last assignment win. Without
    // a match out is untouched.
    bool found = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, end));
        // The line and its newline are consumed together. A last line without a newline empties
        // the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The '=' must follow the key directly, so "VERSION" does not match "VERSION_ID=...". The
        // size comparison comes first to keep line[key.size()] in range.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
            out = UnquoteOsReleaseValue(line.substr(key.size() + 1));
            found = true;
        }
    }
    return found;
}

// The bitness the system's description ends with: only the x86 family names one.
const char* BitnessSuffix(std::string_view machine) {
    if (machine == "x86_64")
        return ", 64-bit";
    // Accepts i386 to i686. The length is tested first because the indexing relies on it.
    if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86" && machine[1] >= '3' &&
        machine[1] <= '6')
        return ", 32-bit";
    return "";
}
} // namespace

String BuildOsDescription(std::string_view osRelease, std::string_view kernelRelease,
                          std::string_view machine) {
    String name;
    // An empty PRETTY_NAME counts as missing. A VERSION is added to whichever fallback name is
    // used, even "Linux".
    if (!FindOsReleaseValue(osRelease, "PRETTY_NAME", name) || name.empty()) {
        String version;
        if (!FindOsReleaseValue(osRelease, "NAME", name) || name.empty())
            name = kDefaultOsName;
        if (FindOsReleaseValue(osRelease, "VERSION", version) && !version.empty())
            name += ' ' + version;
    }
    String text = name;
    if (!kernelRelease.empty()) {
        text += " (kernel ";
        text += kernelRelease;
        text += ')';
    }
    text += BitnessSuffix(machine);
    // The cut comes after the suffix is added, so an overlong name loses the kernel and bitness
    // parts first.
    if (text.size() > kOsDescriptionChars)
        text.resize(kOsDescriptionChars);
    return text;
}

bool ParseProcessorName(std::string_view cpuInfo, String& name) {
    const std::string_view key(kProcessorNameKey);
    while (!cpuInfo.empty()) {
        const size_t end = cpuInfo.find('\n');
        const std::string_view line = cpuInfo.substr(0, end);
        cpuInfo.remove_prefix(end == std::string_view::npos ? cpuInfo.size() : end + 1);
        const size_t colon = line.find(':');
        // Trimming removes the tab before the colon. Only the first colon separates, so the value
        // may hold more of them.
        if (colon == std::string_view::npos || TrimBlanks(line.substr(0, colon)) != key)
            continue;
        // The kernel writes "key\t: value"; what follows ": " is the value as the processor gives it.
        std::string_view value = line.substr(colon + 1);
        // Only one blank goes; further blanks belong to the value. An empty value still counts as
        // found.
        if (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        name = String(value.substr(0, kProcessorNameChars));
        return true;
    }
    return false;
}

String FormatVideoAdapterText(const String& adapter, uint32_t videoMemoryBytes, uint32_t dedicatedBytes,
                              size_t size) {
    String text = adapter;
    char memory[64];
    // The division drops the remainder: 1610612735 bytes, one short of 1536 MB, shows as 1535MB. A
    // 32-bit byte count gives at most 4095, so the casts cannot overflow.
    std::snprintf(memory, sizeof(memory), " %dMB (%dMB dedidcated)",
                  static_cast<int>(videoMemoryBytes / kBytesPerMB),
                  static_cast<int>(dedicatedBytes / kBytesPerMB));
    text += memory;
    // One character is reserved for a terminating zero, so 1023 allows 1022. A size of 0 gives
    // empty text instead of wrapping around.
    const size_t limit = size > 0 ? size - 1 : 0;
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

String GetOsDescriptionText() {
    std::string release;
    std::string machine;
    // Both strings are cleared on failure so that nothing half filled gets into the text, which
    // then has neither kernel nor bitness part.
    if (!platform::GetKernelInfo(release, machine)) {
        release.clear();
        machine.clear();
    }
    return BuildOsDescription(platform::ReadOsReleaseText(), release, machine);
}

bool GetProcessorNameText(String& text) {
    return ParseProcessorName(platform::ReadCpuInfoText(), text);
}

bool GetVideoAdapterText(String& text, size_t size) {
    String adapter;
    uint32_t videoMemory = 0;
    uint32_t dedicated = 0;
    // The adapter name goes into a local first, which leaves text untouched on failure.
    if (!gRenderSeams.GetVideoAdapterInfo(adapter, videoMemory, dedicated))
        return false;
    text = FormatVideoAdapterText(adapter, videoMemory, dedicated, size);
    return true;
}
