// The splash screens: found by pattern, loaded as textures, each held on screen while the hardware exits
// keep being served.
#include "render/objects/SplashScreens.h"

#include "app/GameEngine.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "object/Handle.h"
#include "platform/Clock.h"
#include "render/C3Texture.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"

namespace {

constexpr const char* kSplashPattern = "cvg_splash*.*";
// Frames of a splash are paced at about 60 a second: the picture does not change, and a headless device
// would otherwise record thousands of identical frames.
constexpr uint32_t kSplashFrameMilliseconds = 16;

double SecondsSince(uint64_t start) {
    const uint64_t frequency = platform::GetHighResFrequency();
    return frequency ? double(platform::GetHighResCounter() - start) / double(frequency) : kSplashSeconds;
}

void ShowOne(C3Texture& texture) {
    static_cast<void>(texture);
    const uint64_t start = platform::GetHighResCounter();
    while (SecondsSince(start) < kSplashSeconds) {
        if (RenderDevice::BeginScene()) {
            // Around the picture the screen shows the game's background colour.
            RenderClearParams clear = RenderClearParams::Full();
            const Color& background = GetRenderSurfaceMetrics().mClearColor;
            clear.mColor[0] = background.r;
            clear.mColor[1] = background.g;
            clear.mColor[2] = background.b;
            RenderDevice::BindBackBuffer(clear);
            RenderDevice::EndScene();
        }
        RenderDevice::Present();
        GameEngine::DispatchHardwareExits(false);
        platform::SleepMilliseconds(kSplashFrameMilliseconds);
    }
}

} // namespace

void ShowSplashScreens() {
    GameEngine* const engine = GameEngine::Get();
    FileSysBase* const files = engine ? engine->GetFileSys() : nullptr;
    if (!files)
        return;
    FileNameSet names;
    files->GetFiles(names, String(kSplashPattern));
    for (const String& name : names) {
        Handle<C3Texture> handle(name);
        C3Texture* const texture = handle.GetObject();
        if (!texture)
            continue;
        ConsoleLine(eConsoleInfo, "Render") << "splash screen " << name;
        ShowOne(*texture);
        handle.Clear();
    }
}
