// The executable's base name and the "autorun" test.
#include "app/platform/ExecutableName.h"

#include "app/GameEngine.h"
#include "foundation/String.h"

namespace {
// The name an install started from its medium's autorun carries.
const char* const kAutorunBaseName = "autorun";
} // namespace

String GetExecutableBaseName(const String& executablePath) {
    return executablePath.GetFileNameWithoutExtension();
}

bool IsAutorunExecutable(const String& executablePath) {
    return GetExecutableBaseName(executablePath) == kAutorunBaseName;
}

bool IsAutorunExecutable() {
    return IsAutorunExecutable(String(GetExecutablePath()));
}
