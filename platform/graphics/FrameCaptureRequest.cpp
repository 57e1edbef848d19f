// Frame captures asked for by name: the folder, the name check and the one pending request.
#include "platform/graphics/FrameCaptureRequest.h"

#include <cstdlib>

namespace platform {
namespace {

// Holds the capture folder and at most one pending name, an empty string meaning off or nothing
// asked. A request needs a folder and a valid name; peeking leaves it pending, taking clears it.
constexpr size_t kMaxCaptureNameLength = 64;

std::string& Folder() {
    // The initialiser runs on the first call only, so later changes to the environment go
    // unnoticed.
    static std::string folder = [] {
        const char* const value = std::getenv("CV_CAPTURE_FOLDER");
        return std::string(value ? value : "");
    }();
    return folder;
}

std::string& Pending() {
    static std::string pending;
    return pending;
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace

const std::string& GetFrameCaptureFolder() {
    return Folder();
}

void SetFrameCaptureFolder(const std::string& folder) {
    Folder() = folder;
    // A name asked for under the old folder must not end up in the new one.
    Pending().clear();
}

bool IsFrameCaptureName(const std::string& name) {
    if (name.empty() || name.size() > kMaxCaptureNameLength)
        return false;
    for (const char c : name)
        if (!IsNameCharacter(c))
            return false;
    return true;
}

bool RequestFrameCapture(const std::string& name) {
    if (Folder().empty() || !IsFrameCaptureName(name))
        return false;
    Pending() = name;
    return true;
}

bool HasFrameCaptureRequest() {
    return !Pending().empty();
}

std::string PeekFrameCaptureRequest() {
    return Pending();
}

std::string TakeFrameCaptureRequest() {
    std::string name;
    // Swapping with an empty string returns the name and clears the request in one step.
    name.swap(Pending());
    return name;
}

} // namespace platform
