// Helpers shared by cvpack's commands.
#include "tools/PackToolFiles.h"

#include "platform/FileSystem.h"
#include "platform/WholeFile.h"
#include "tools/PackTool.h"

namespace {
// Far above any script, and within what the engine's loader can size.
constexpr size_t kMaxScriptBytes = size_t(1) << 28;
} // namespace

bool ReadScriptFile(const std::string& path, std::string& bytes, PackToolOutput& output) {
    switch (platform::ReadWholeFile(path, kMaxScriptBytes, bytes)) {
    case platform::ReadWholeFileResult::eRead:
        return true;
    case platform::ReadWholeFileResult::eMissing:
        output.mErr += "no such file: " + path + "\n";
        return false;
    case platform::ReadWholeFileResult::eTooLarge:
        output.mErr +=
            "the script " + path + " is larger than " + std::to_string(kMaxScriptBytes) + " bytes\n";
        return false;
    case platform::ReadWholeFileResult::eFailed:
        break;
    }
    output.mErr += "cannot read " + path + ": " + platform::LastErrorText() + "\n";
    return false;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, PackToolOutput& output) {
    platform::File file;
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (file.Open(path, platform::FileOpenMode::Write) && file.Write(bytes.data(), size) == size &&
        file.Close())
        return true;
    output.mErr += "cannot write " + path + ": " + platform::LastErrorText() + "\n";
    return false;
}

std::string CountText(size_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}
