// The start-up line: window, mode, size and graphics backend, or headless.
#include "app/window/StartupLine.h"

#include "app/TerminalEcho.h"
#include "app/window/GameWindow.h"
#include "app/window/GraphicsBackendChoice.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "app/window/WindowSystemChoice.h"
#include "foundation/Console.h"
#include "platform/WindowSystem.h"

void ReportStartupLine(const GameWindow* window) {
    ConsoleLine line(eConsoleNotice, kStartupChannel);
    if (!IsSdlWindowSystemChosen() || !window) {
        line << "Headless (no window), drawn by " << DescribeGraphicsBackend();
        return;
    }
    const Rect client = window->GetClientRect();
    line << (GetRenderSurfaceMetrics().mbWindowed ? "Window " : "Full screen ")
         << (client.right - client.left) << " x " << (client.bottom - client.top) << " on "
         << platform::GetWindowSystem().GetName() << ", drawn by " << DescribeGraphicsBackend();
}
