// The cvengine executable: reads its options and starts the engine.
#include "app/LaunchOptions.h"
#include "app/ProcessEntry.h"
#include "platform/InstanceLock.h"
#include "anim/InstallAnimSeams.h"
#include "anim/behave/InstallBehaveSeams.h"
#include "audio/InstallAudioSeams.h"
#include "chore/InstallChoreSeams.h"
#include "dialog/InstallDialogSeams.h"
#include "game/InstallGameSeams.h"
#include "game/logic/InstallLogicSeams.h"
#include "lang/InstallLangSeams.h"
#include "net/InstallNetSeams.h"
#include "render/InstallRenderSeams.h"
#include "render/objects/InstallRenderObjectSeams.h"
#include "scene/InstallSceneSeams.h"
#include "scene/nav/InstallNavSeams.h"
#include "scriptapi/InstallScriptApiSeams.h"
#include "typereg/InstallTypeRegSeams.h"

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
    // Lowest library first (cmake/Layers.txt): a library may refine what one below it installed.
    InstallRenderSeams();
    InstallSceneSeams();
    InstallLogicSeams();
    InstallAnimSeams();
    InstallRenderObjectSeams();
    InstallAudioSeams();
    InstallChoreSeams();
    InstallLangSeams();
    InstallBehaveSeams();
    InstallDialogSeams();
    InstallNavSeams();
    InstallGameSeams();
    InstallNetSeams();
    InstallScriptApiSeams();
    InstallTypeRegSeams();
    return RunProcess(options, platform::GetRuntimeFolder());
}
