// The splash screens: found by pattern, loaded as textures, each drawn over the screen as a 16:9 picture
// and held there while the hardware exits keep being served.
#include "render/objects/SplashScreens.h"

#include "app/GameEngine.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "foundation/Set.h"
#include "object/Handle.h"
#include "platform/Clock.h"
#include "render/C3Texture.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectTypeTable.h"
#include "render/objects/FullScreenTexture.h"

#include <cmath>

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
    // Fetched once for the whole splash: a missing effect is reported once, and the screen then shows
    // only the background colour.
    const Handle<C3EffectBinary> binary = GetEffectForType(eEffect_SceneSimple_Texture, 0);
    C3EffectBinary* const loaded = binary.GetObject();
    C3HlslEffect_D3D* const effect = loaded ? static_cast<C3HlslEffect_D3D*>(loaded->GetEffect(0)) : nullptr;
    // With a fixed frame time (headless runs) the game's time is counted in frames: the splash holds for
    // the frames of its time, one after the other, instead of for its time on the wall clock.
    const float fixedFrame = FrameClock::Get().GetFixedFrameTime();
    const int fixedFrames = fixedFrame > 0.0f ? int(std::ceil(kSplashSeconds / double(fixedFrame))) : 0;
    const uint64_t start = platform::GetHighResCounter();
    for (int frame = 0; fixedFrame > 0.0f ? frame < fixedFrames : SecondsSince(start) < kSplashSeconds;
         ++frame) {
        if (RenderDevice::BeginScene()) {
            // Around the picture the screen shows the game's background colour.
            RenderClearParams clear = RenderClearParams::Full();
            const Color& background = GetRenderSurfaceMetrics().mClearColor;
            clear.mColor[0] = background.r;
            clear.mColor[1] = background.g;
            clear.mColor[2] = background.b;
            RenderDevice::BindBackBuffer(clear);
            DrawFullScreenTextureWith(effect, &texture, Color(1.0f, 1.0f, 1.0f, 1.0f), true, false);
            RenderDevice::EndScene();
        }
        RenderDevice::Present();
        GameEngine::DispatchHardwareExits(false);
        if (fixedFrame <= 0.0f)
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
