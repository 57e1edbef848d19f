// The start-up line: window, mode, size and graphics backend, or headless.
#include "app/window/StartupLine.h"

#include "app/TerminalEcho.h"
#include "app/window/GameWindow.h"
#include "app/window/GraphicsBackendChoice.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "app/window/WindowSystemChoice.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "platform/WindowSystem.h"

#include <cmath>

void ReportStartupLine(const GameWindow* window) {
    ConsoleLine line(eConsoleNotice, kStartupChannel);
    if (!IsSdlWindowSystemChosen() || !window) {
        line << "Headless (no window), drawn by " << DescribeGraphicsBackend();
        // Whether the run's frames are of a fixed time (what a frame cap counts) or of measured time.
        const float fixedFrame = FrameClock::Get().GetFixedFrameTime();
        if (fixedFrame > 0.0f)
            line << ", frames of 1/" << static_cast<int>(std::lround(1.0f / fixedFrame)) << " s of the game";
        else
            line << ", frames of the time they take";
        return;
    }
    const Rect client = window->GetClientRect();
    line << (GetRenderSurfaceMetrics().mbWindowed ? "Window " : "Full screen ")
         << (client.right - client.left) << " x " << (client.bottom - client.top) << " on "
         << platform::GetWindowSystem().GetName() << ", drawn by " << DescribeGraphicsBackend();
}
