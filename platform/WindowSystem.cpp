// The native window layer's shared parts and the choice of backend.
#include "platform/WindowSystem.h"

#include "platform/HeadlessWindowSystem.h"

#include <atomic>

namespace platform {

namespace {
// Every lookup goes through this unowned pointer, where null stands for the headless backend, so
// callers get a system before one is set.
std::atomic<WindowSystem*> gpSystem{nullptr};
} // namespace

NativeWindow::~NativeWindow() = default;

// Subtracts the client origin's screen position: with the origin at (100, 50), screen (130, 70)
// becomes (30, 20).
void NativeWindow::ScreenToClient(int32_t& x, int32_t& y) const {
    int32_t originX = 0;
    int32_t originY = 0;
    ClientToScreen(originX, originY);
    x -= originX;
    y -= originY;
}

WindowSystem::~WindowSystem() = default;

bool WindowSystem::IsKeyDown(uint32_t) const {
    return false;
}

WindowSystem& GetWindowSystem() {
    WindowSystem* const system = gpSystem.load();
    return system ? *system : GetHeadlessWindowSystem();
}

void SetWindowSystem(WindowSystem* system) {
    gpSystem.store(system);
}

} // namespace platform
