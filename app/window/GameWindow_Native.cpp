// The frame window: creation, the native operations, and the frame-level message map.
#include "app/window/GameWindow_Native.h"

#include "app/Application.h"
#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/MessageQueue.h"
#include "app/seams/SubsystemSeams.h"
#include "app/window/GameWinMessageMap.h"
#include "app/window/IconFile.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "app/window/WindowedSwitch.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/ScalarMath.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/MetaFoundationTypes.h"
#include "object/PropertySet.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSystem.h"

#include <vector>

namespace {
// An argument of SetClientSize that keeps that side.
constexpr int32_t kKeepSide = -1;
// The exit code Alt+F4's quit message carries.
constexpr int kAltF4ExitCode = 1;
// Results of the frame's handlers.
constexpr intptr_t kHandledResult = 1;
constexpr intptr_t kExitSizeMoveResult = 0;
// Messages come from the frame's own message map; a mode takes only this id.
constexpr uint32_t kMessageMapId = 0;

Rect ToRect(const platform::WindowRect& r) {
    return Rect{r.left, r.top, r.right, r.bottom};
}

// The window's size preference; `absent` when there is none.
Vector2 ReadWindowSizePreference(PropertySet& prefs, const Vector2& absent) {
    Vector2 size = absent;
    prefs.GetKeyValue(kPropKeyWindowSize, size);
    return size;
}

// Whether the preferences ask for full screen (the render device's reading: absent is full screen, the
// stored mode of the metrics).
bool PrefersFullScreen() {
    bool windowed = GetRenderSurfaceMetrics().mbWindowed;
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(kPropKeyWindowed, windowed);
    return !windowed;
}
} // namespace

GameWindow_Native::GameWindow_Native() {
    platform::WindowCreateInfo info;
    info.mTitle = kCreateTitle;
    info.mX = kCreateX;
    info.mY = kCreateY;
    info.mClientWidth = kCreateWidth;
    info.mClientHeight = kCreateHeight;
    // Kept above the other windows only for full screen: a window among others on a desktop must let
    // them come to the front. The full-screen and windowed styles set it again at each switch.
    info.mbTopmost = PrefersFullScreen();
    std::string error;
    mpNative = platform::GetWindowSystem().CreateNativeWindow(info, error);
    if (!mpNative) {
        ConsoleLine(eConsoleError, "") << "Cannot open the game window: " << error.c_str();
        return;
    }
    mpNative->SetOwner(static_cast<GameWindow*>(this));
    // What the native window system sends while it makes the window.
    HandleMessage(WM_CREATE, 0, 0);
    ReadClientRect();

    // Without a "Window Size" the window takes the size the device gives a window then (800 x 450), never
    // a client area of nothing.
    if (PropertySet* const prefs = GameEngine::GetPreferences()) {
        const Vector2 size = ReadWindowSizePreference(*prefs, GetRenderSurfaceMetrics().mWindowSize);
        SetClientSize(TruncateToInt32(size.x), TruncateToInt32(size.y));
    }
    LoadIcons();
}

GameWindow_Native::~GameWindow_Native() {
    DestroyWindow();
}

void GameWindow_Native::LoadIcons() {
    FileSysBase* const fs = FileSysBase::Get();
    const String name(kIconFileName);
    // Without the file the window keeps no icon: the executable itself carries none here.
    if (!fs || !fs->ExistFile(name))
        return;
    FileInterface* file = fs->OpenFile(name, eFileRead, FileSysBase::eSource_Any);
    if (!file)
        return;
    const int32_t size = file->GetSize();
    std::vector<uint8_t> bytes;
    bool read = size > 0 && size <= kMaxIconFileBytes;
    if (read) {
        bytes.resize(size_t(size));
        read = file->Read(bytes.data(), size) == size;
    }
    fs->ReleaseFile(file);
    if (!read) {
        ConsoleLine(eConsoleError, "") << "Cannot read the window icon \"" << name.c_str() << "\"";
        return;
    }
    platform::IconImage small;
    platform::IconImage large;
    String error;
    const bool hasSmall = DecodeIconFile(bytes.data(), bytes.size(), kSmallIconSize, small, error);
    const bool hasLarge = DecodeIconFile(bytes.data(), bytes.size(), kLargeIconSize, large, error);
    if (!hasSmall && !hasLarge) {
        ConsoleLine(eConsoleError, "")
            << "Cannot use the window icon \"" << name.c_str() << "\": " << error.c_str();
        return;
    }
    // The small icon first, then the big one, as the desktop takes them.
    if (hasSmall)
        mpNative->SetIcon(small);
    if (hasLarge)
        mpNative->SetIcon(large);
}

// ---- Native operations ----

void GameWindow_Native::ClipCursorToRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!mpNative)
        return;
    const platform::WindowRect rect{left, top, right, bottom};
    mpNative->ConfineCursor(&rect);
}

void GameWindow_Native::ConfineCursor(bool confine) {
    if (!mpNative)
        return;
    if (!confine) {
        mpNative->ConfineCursor(nullptr);
        return;
    }
    const IntPoint offset = GetRenderViewportOffset();
    int32_t width = 0;
    int32_t height = 0;
    GetRenderViewportSize(width, height);
    // The viewport is in client pixels; the confinement takes screen coordinates.
    platform::WindowRect rect{offset.x, offset.y, offset.x + width, offset.y + height};
    mpNative->ClientToScreen(rect.left, rect.top);
    mpNative->ClientToScreen(rect.right, rect.bottom);
    mpNative->ConfineCursor(&rect);
}

void* GameWindow_Native::GetWindowHandle() const {
    return mpNative ? mpNative->GetHandle() : nullptr;
}

bool GameWindow_Native::IsActive() const {
    return mpNative && mpNative->IsActive();
}

Rect GameWindow_Native::GetClientRect() const {
    const RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
    if (metrics.mbWindowed)
        return mClientRect;
    return Rect{0, 0, TruncateToInt32(metrics.mFullscreenSize.x), TruncateToInt32(metrics.mFullscreenSize.y)};
}

Rect GameWindow_Native::GetWindowRect() const {
    return mpNative ? ToRect(mpNative->GetWindowRect()) : Rect{};
}

void GameWindow_Native::Show(int showCommand) {
    if (mpNative)
        mpNative->Show(showCommand != 0);
}

void GameWindow_Native::DestroyWindow() {
    if (!mpNative || !mpNative->GetHandle())
        return;
    // What the native window system sends while it takes the window down.
    HandleMessage(WM_DESTROY, 0, 0);
    mpNative->Destroy();
    MessageQueue::RemoveWindowMessages(this);
}

void GameWindow_Native::GetPosition(int32_t& x, int32_t& y) const {
    const Rect rect = GetWindowRect();
    x = rect.left;
    y = rect.top;
}

void GameWindow_Native::SetClientSize(int32_t width, int32_t height) {
    if (!mpNative)
        return;
    const platform::WindowRect current = mpNative->GetClientRect();
    const int32_t right = width == kKeepSide ? current.right : width;
    const int32_t bottom = height == kKeepSide ? current.bottom : height;
    mpNative->SetClientSize(right - current.left, bottom - current.top);
    // The native window reports the new size at once, as a desktop sends its size message during
    // the resize.
    const platform::WindowRect resized = mpNative->GetClientRect();
    HandleMessage(WM_SIZE, 0, MakePointLParam(resized.right, resized.bottom));
}

void GameWindow_Native::SetFocus() {
    if (mpNative)
        mpNative->SetFocus();
}

void GameWindow_Native::SetPosition(int32_t x, int32_t y) {
    if (mpNative)
        mpNative->SetPosition(x, y);
}

void GameWindow_Native::UpdateTitle() {
    if (mpNative)
        mpNative->SetTitle(GetWindowTitle().c_str());
}

void GameWindow_Native::SetCapture() {
    if (mpNative)
        platform::GetWindowSystem().SetCapture(mpNative.get());
}

bool GameWindow_Native::IsVisible() const {
    return mpNative && mpNative->IsVisible();
}

void GameWindow_Native::SetWindowedStyle() {
    if (mpNative)
        mpNative->SetFullScreenStyle(false);
}

void GameWindow_Native::SetFullScreenStyle() {
    if (!mpNative)
        return;
    // The size the device takes in full screen.
    const Vector2& size = GetRenderSurfaceMetrics().mFullscreenSize;
    mpNative->SetFullScreenSize(TruncateToInt32(size.x), TruncateToInt32(size.y));
    mpNative->SetFullScreenStyle(true);
}

void GameWindow_Native::TrackMouseLeave() {
    if (mpNative)
        mpNative->TrackMouseLeave();
}

IntPoint GameWindow_Native::GetSystemCursorPosition() const {
    IntPoint p;
    platform::GetWindowSystem().GetCursorPos(p.x, p.y);
    if (mpNative)
        mpNative->ScreenToClient(p.x, p.y);
    return p;
}

void GameWindow_Native::SetSystemCursorPosition(const IntPoint& client) {
    IntPoint p = client;
    if (mpNative)
        mpNative->ClientToScreen(p.x, p.y);
    platform::GetWindowSystem().SetCursorPos(p.x, p.y);
}

void GameWindow_Native::ReadClientRect() {
    if (mpNative)
        mClientRect = ToRect(mpNative->GetClientRect());
}

// ---- Messages ----

void GameWindow_Native::Dispatch(const WindowMessage& message) {
    // A window drops its queued messages when it goes, so the window named here is alive.
    if (auto* const window = dynamic_cast<GameWindow_Native*>(message.mpWindow))
        window->HandleMessage(message.mMessage, message.mWParam, message.mLParam);
}

intptr_t GameWindow_Native::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    intptr_t result = 0;
    if (ProcessFrameMessage(message, wParam, lParam, result))
        return result;
    if (mpCurrentMessageMap && mpCurrentMessageMap->ProcessWindowMessage(GetWindowHandle(), message, wParam,
                                                                         lParam, result, kMessageMapId))
        return result;
    // The default processing: closing destroys the window; nothing else concerns the engine.
    if (message == WM_CLOSE)
        DestroyWindow();
    return 0;
}

bool GameWindow_Native::ProcessFrameMessage(uint32_t message, uintptr_t wParam, intptr_t, intptr_t& result) {
    result = kHandledResult;
    switch (message) {
    case WM_CREATE:
        UpdateTitle();
        return true;
    case WM_DESTROY:
        EndModes();
        return true;
    case WM_MOVE:
        return true;
    case WM_SIZE:
        gSceneSeams.CameraMarkAllDirty();
        ReadClientRect();
        return true;
    case WM_CLOSE:
        // The modes end and the loop stops; the message goes on (no mode is left to take it), so
        // the default processing destroys the window.
        EndModes();
        Application::RequestQuit();
        result = 0;
        return false;
    case WM_SETCURSOR:
        if (!GetRenderSurfaceMetrics().mbWindowed && mpNative)
            mpNative->RemoveCursorImage();
        return true;
    case WM_ACTIVATEAPP:
        OnActivateApp(wParam != 0);
        return true;
    case WM_SYSKEYDOWN:
        OnSysKeyDown(static_cast<uint32_t>(wParam));
        return true;
    case WM_EXITSIZEMOVE:
        OnExitSizeMove();
        result = kExitSizeMoveResult;
        return true;
    default:
        result = 0;
        return false;
    }
}

void GameWindow_Native::OnSysKeyDown(uint32_t virtualKey) {
    // Every system key counts as handled: the menu's own key handling never runs.
    if (virtualKey == VK_RETURN)
        ToggleWindowed(true);
    else if (virtualKey == VK_F4)
        MessageQueue::PostQuit(kAltF4ExitCode);
}

void GameWindow_Native::OnActivateApp(bool active) {
    // The game pauses while another application is active.
    GameEngine::SetApplicationActive(active);
    GameEngine::SetPaused(!active);
}

void GameWindow_Native::OnExitSizeMove() {
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs)
        return;
    SavePosition();
    ReadClientRect();
    const Vector2 stored = ReadWindowSizePreference(*prefs, Vector2(0.0f, 0.0f));
    const float width = static_cast<float>(mClientRect.right - mClientRect.left);
    const float height = static_cast<float>(mClientRect.bottom - mClientRect.top);
    if (stored.x != width || stored.y != height)
        SetWindowSizePreference(Vector2(width, height));
}
