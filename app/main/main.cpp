// The cvengine executable: reads its options and starts the engine.
#include "app/LaunchOptions.h"
#include "app/ProcessEntry.h"
#include "platform/InstanceLock.h"
#include "render/InstallRenderSeams.h"
#include "scriptapi/InstallScriptApiSeams.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Exit code of a command line the program cannot use.
    constexpr int kUsageError = 2;
    LaunchOptions options;
    String error;
    if (!ParseLaunchOptions(argc, argv, HasDisplay(), options, error)) {
        std::fprintf(stderr, "cvengine: %s\n%s", error.c_str(), GetLaunchOptionsUsage());
        return kUsageError;
    }
    if (options.mbHelp) {
        std::fputs(GetLaunchOptionsUsage(), stdout);
        return 0;
    }
    InstallRenderSeams();
    InstallScriptApiSeams();
    return RunProcess(options, platform::GetRuntimeFolder());
}
