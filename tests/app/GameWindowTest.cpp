// The game window: creation and its preferences, the frame's own messages (Alt+Enter, Alt+F4, the
// close button, activation, the end of a drag or resize), the modes, and the cursor slots. Most run on
// the headless backend; the frame's messages also run through the SDL2 backend's translation.
#include "tests/app/WindowTestSupport.h"
#include "tests/app/BareGameWindow.h"

#include <cmath>

#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/MessageQueue.h"
#include "app/input/InputCodes.h"
#include "app/seams/Seams.h"
#include "app/window/GameWinMessageMap.h"
#include "app/window/GameWindowModes.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "app/window/WindowedSwitch.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/String.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/RawInput.h"
#include "platform/SdlWindowSystem.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>

namespace cvtest {
namespace {

using GameWindowTest = WindowTest;

platform::HeadlessWindow& Native(GameWindow_Native& window) {
    return *static_cast<platform::HeadlessWindow*>(window.GetNativeWindow());
}

void Post(GameWindow_Native& window, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
    platform::GetHeadlessWindowSystem().Post(window.GetNativeWindow(), message, wParam, lParam);
    PumpWindowMessages();
}

// Without an engine there are no preferences: the window opens where and as large as it is made,
// titled by default, and neither reads nor writes a position, though the game's files hold all of them.
TEST_F(GameWindowTest, WithoutPreferences) {
    InstallPreferences();
    DefaultPreferences().SetKeyValue(Symbol("Game Window Name"), String("Harbor Lights"));
    DefaultPreferences().SetKeyValue(Symbol("Window Size"), Vector2(640.0f, 360.0f));
    DefaultPreferences().SetKeyValue(Symbol("Game Window Position"), Rect{100, 120, 0, 0});
    RemovePreferences();
    GameWindow_Native window;
    EXPECT_EQ(GameWindow::Get(), &window);
    EXPECT_EQ(String(window.GetWindowTitle()), "Corvalen Games");
    EXPECT_EQ(Native(window).GetTitle(), "Corvalen Games");
    EXPECT_TRUE(Native(window).IsTopmost());
    EXPECT_EQ(window.GetWindowRect(), (Rect{30, 30, 830, 480}));
    window.SetPosition(5, 6);
    window.RestorePosition();
    window.SavePosition();
    int32_t x = 0;
    int32_t y = 0;
    window.GetPosition(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(GameEngine::GetPreferences(), nullptr);
    Rect position;
    ASSERT_TRUE(DefaultPreferences().GetKeyValue(Symbol("Game Window Position"), position));
    EXPECT_EQ(position, (Rect{100, 120, 0, 0})) << "the game's files are never written";
    EXPECT_EQ(DefaultPreferences().GetNumKeys(false), 3);
}

// With the engine's preferences: the title and the client size come from them, the position is
// restored and saved as a Rect with right and bottom 0. A missing "Window Size" gives the size a window
// has without one (800 x 450), never a window of one pixel.
TEST_F(GameWindowTest, WithPreferences) {
    InstallPreferences();
    DefaultPreferences().SetKeyValue(Symbol("Game Window Name"), String("Harbor Lights"));
    DefaultPreferences().SetKeyValue(Symbol("Window Size"), Vector2(640.9f, 360.2f));
    DefaultPreferences().SetKeyValue(Symbol("Game Window Position"), Rect{100, 120, 900, 700});
    {
        GameWindow_Native window;
        EXPECT_EQ(Native(window).GetTitle(), "Harbor Lights");
        EXPECT_EQ(window.GetClientRect(), (Rect{0, 0, 1024, 768})) << "full screen at start";
        GetRenderSurfaceMetrics().mbWindowed = true;
        EXPECT_EQ(window.GetClientRect(), (Rect{0, 0, 640, 360}));
        window.RestorePosition();
        window.SetPosition(window.GetWindowRect().left + 7, 130);
        window.SavePosition();
        EXPECT_EQ(WrittenPreferences(), (std::vector<std::string>{"Game Window Position"}));
        EXPECT_EQ(WrittenPreference<Rect>("Game Window Position"), (Rect{107, 130, 0, 0}));
        // -1 keeps a side.
        window.SetClientSize(-1, 300);
        EXPECT_EQ(window.GetClientRect(), (Rect{0, 0, 640, 300}));
    }
    DefaultPreferences().RemoveKey(Symbol("Window Size"));
    {
        GameWindow_Native window;
        EXPECT_EQ(Native(window).GetClientRect().right, 800);
        EXPECT_EQ(Native(window).GetClientRect().bottom, 450);
    }
    // A side under one pixel counts as no preference.
    const Vector2 unusable[] = {Vector2(0.0f, 0.0f), Vector2(640.0f, 0.0f), Vector2(-5.0f, 360.0f),
                                Vector2(0.5f, 360.0f), Vector2(std::nanf(""), 360.0f)};
    for (const Vector2& size : unusable) {
        DefaultPreferences().SetKeyValue(Symbol("Window Size"), size);
        GameWindow_Native window;
        EXPECT_EQ(Native(window).GetClientRect().right, 800) << size.x << " x " << size.y;
        EXPECT_EQ(Native(window).GetClientRect().bottom, 450) << size.x << " x " << size.y;
    }
}

// The window is kept above the others only when it opens for full screen ("Windowed" false or absent);
// a window among others on a desktop lets them come to the front.
TEST_F(GameWindowTest, AboveOthersOnlyForFullScreen) {
    InstallPreferences();
    {
        GameWindow_Native fullScreen;
        EXPECT_TRUE(Native(fullScreen).IsTopmost()) << "no \"Windowed\": full screen";
    }
    DefaultPreferences().SetKeyValue(Symbol("Windowed"), true);
    {
        GameWindow_Native windowed;
        EXPECT_FALSE(Native(windowed).IsTopmost());
        windowed.SetFullScreenStyle();
        EXPECT_TRUE(Native(windowed).IsTopmost());
    }
    DefaultPreferences().SetKeyValue(Symbol("Windowed"), false);
    GameWindow_Native fullScreen;
    EXPECT_TRUE(Native(fullScreen).IsTopmost());
}

// Alt+Enter twice returns to the first mode; each press writes "Windowed" and asks for a new
// device; going windowed restores the windowed style.
TEST_F(GameWindowTest, AltEnterTogglesWindowedAndStoresIt) {
    InstallPreferences();
    GameWindow_Native window;
    window.SetFullScreenStyle();
    Post(window, WM_SYSKEYDOWN, VK_RETURN, kKeyAltDownBit);
    EXPECT_TRUE(GetRenderSurfaceMetrics().mbWindowed);
    EXPECT_TRUE(IsDeviceResetRequested());
    EXPECT_FALSE(Native(window).IsFullScreenStyle());
    EXPECT_EQ(WrittenPreferences(), (std::vector<std::string>{"Windowed"}));
    EXPECT_TRUE(WrittenPreference<bool>("Windowed"));
    ClearDeviceResetRequest();
    ForgetWrittenPreferences();
    Post(window, WM_SYSKEYDOWN, VK_RETURN, kKeyAltDownBit);
    EXPECT_FALSE(GetRenderSurfaceMetrics().mbWindowed);
    EXPECT_TRUE(IsDeviceResetRequested());
    EXPECT_EQ(WrittenPreferences(), (std::vector<std::string>{"Windowed"}));
    bool windowed = true;
    EXPECT_TRUE(GameEngine::GetPreferences()->GetKeyValue(Symbol("Windowed"), windowed, false));
    EXPECT_FALSE(windowed);
    // Other system keys are taken too, and do nothing.
    Post(window, WM_SYSKEYDOWN, 'X', kKeyAltDownBit);
    EXPECT_FALSE(GetRenderSurfaceMetrics().mbWindowed);
    EXPECT_FALSE(Application::IsQuitRequested());
}

// Alt+F4 posts the quit message, which ends the loop; the close button ends the modes, asks the
// loop to end and destroys the native window.
TEST_F(GameWindowTest, AltF4QuitsAndCloseDestroys) {
    ASSERT_TRUE(Application::Initialize());
    GameWindow_Native window;
    Post(window, WM_SYSKEYDOWN, VK_F4, kKeyAltDownBit);
    EXPECT_TRUE(Application::IsQuitRequested());
    EXPECT_NE(window.GetWindowHandle(), nullptr);

    ASSERT_TRUE(Application::Initialize());
    static int drawn = 0;
    drawn = 0;
    gRenderSeams.DrawCursors = [](void*) { ++drawn; };
    window.DrawCursors(nullptr);
    EXPECT_EQ(drawn, 1);
    Post(window, WM_CLOSE);
    EXPECT_TRUE(Application::IsQuitRequested());
    EXPECT_EQ(window.GetWindowHandle(), nullptr);
    EXPECT_EQ(GameWindow::Get(), nullptr);
    EXPECT_EQ(window.GetCurrentMessageMap(), nullptr);
    // After the modes ended nothing draws, and ending them again changes nothing.
    window.DrawCursors(nullptr);
    window.EndModes();
    EXPECT_EQ(drawn, 1);
}

// Another application becoming active pauses the game; coming back resumes it.
TEST_F(GameWindowTest, ActivationPauses) {
    GameWindow_Native window;
    window.Show(GameWindow::kShowNormal);
    PumpWindowMessages();
    EXPECT_TRUE(GameEngine::IsApplicationActive());
    EXPECT_FALSE(GameEngine::IsPaused());
    Native(window).SetActive(false);
    PumpWindowMessages();
    EXPECT_FALSE(GameEngine::IsApplicationActive());
    EXPECT_TRUE(GameEngine::IsPaused());
    EXPECT_FALSE(window.IsActive());
    Native(window).SetActive(true);
    PumpWindowMessages();
    EXPECT_TRUE(GameEngine::IsPaused() == false && window.IsActive());
}

// The end of a drag or a resize: the position is written; "Window Size" only when the client size
// differs from it, and only then is a new device asked for.
TEST_F(GameWindowTest, EndOfDragOrResize) {
    InstallPreferences();
    DefaultPreferences().SetKeyValue(Symbol("Window Size"), Vector2(800.0f, 450.0f));
    GameWindow_Native window;
    GetRenderSurfaceMetrics().mbWindowed = true;
    ForgetWrittenPreferences();

    Native(window).UserMove(200, 100);
    PumpWindowMessages();
    EXPECT_EQ(WrittenPreferences(), (std::vector<std::string>{"Game Window Position"}));
    EXPECT_EQ(WrittenPreference<Rect>("Game Window Position"), (Rect{200, 100, 0, 0}));
    EXPECT_FALSE(IsDeviceResetRequested());

    // A resize that ends at the stored size asks for nothing.
    Native(window).UserResize(800, 450);
    PumpWindowMessages();
    EXPECT_FALSE(IsDeviceResetRequested());
    EXPECT_EQ(WrittenPreferences(), (std::vector<std::string>{"Game Window Position"}));

    ForgetWrittenPreferences();
    Native(window).UserResize(1000, 500);
    PumpWindowMessages();
    EXPECT_EQ(window.GetClientRect(), (Rect{0, 0, 1000, 500}));
    EXPECT_EQ(WrittenPreferences(), (std::vector<std::string>{"Game Window Position", "Window Size"}));
    EXPECT_TRUE(WrittenPreference<Vector2>("Window Size") == Vector2(1000.0f, 500.0f));
    EXPECT_TRUE(GetRenderSurfaceMetrics().mWindowSize == Vector2(1000.0f, 500.0f));
    EXPECT_TRUE(IsDeviceResetRequested());
}

// The size setters ignore a size within 1e-6 of the stored one.
TEST_F(GameWindowTest, SizePreferencesIgnoreTheSameSize) {
    InstallPreferences();
    SetWindowSizePreference(Vector2(800.0f, 450.0005f));
    SetFullscreenSizePreference(Vector2(1024.0f, 768.0f));
    EXPECT_FALSE(IsDeviceResetRequested());
    EXPECT_TRUE(WrittenPreferences().empty());
    SetFullscreenSizePreference(Vector2(1280.0f, 720.0f));
    EXPECT_TRUE(IsDeviceResetRequested());
    EXPECT_EQ(WrittenPreferences(), (std::vector<std::string>{"Fullscreen Size"}));
    EXPECT_TRUE(WrittenPreference<Vector2>("Fullscreen Size") == Vector2(1280.0f, 720.0f));
    // Without an engine the size is still taken, and there is nothing to write it to.
    RemovePreferences();
    SetWindowSizePreference(Vector2(640.0f, 480.0f));
    EXPECT_TRUE(GetRenderSurfaceMetrics().mWindowSize == Vector2(640.0f, 480.0f));
    EXPECT_EQ(GameEngine::GetPreferences(), nullptr);
}

// In full screen the system cursor has no image over the window; windowed it keeps its own.
TEST_F(GameWindowTest, SetCursorHidesTheCursorInFullScreen) {
    GameWindow_Native window;
    GetRenderSurfaceMetrics().mbWindowed = true;
    Post(window, WM_SETCURSOR);
    EXPECT_FALSE(Native(window).IsCursorImageRemoved());
    GetRenderSurfaceMetrics().mbWindowed = false;
    Post(window, WM_SETCURSOR);
    EXPECT_TRUE(Native(window).IsCursorImageRemoved());
}

// Confining the cursor takes the letterboxed viewport to screen coordinates.
TEST_F(GameWindowTest, ConfineCursorToTheViewport) {
    GameWindow_Native window;
    SetAspectRatioLock(true);
    SetRenderDeviceSize(1024, 768);
    window.ConfineCursor(true);
    platform::WindowRect rect;
    ASSERT_TRUE(Native(window).GetConfinement(rect));
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 30 + 96);
    EXPECT_EQ(rect.right, 30 + 1024);
    EXPECT_EQ(rect.bottom, 30 + 96 + 576);
    window.ConfineCursor(false);
    EXPECT_FALSE(Native(window).GetConfinement(rect));
}

// Cursor slots: slot 0 is the system cursor, other slots have no position; an id no slot carries
// moves nothing; with the joystick disabled slot 0 is the joystick's cursor; with several cursors
// every raw mouse is a slot, kept inside the client rectangle.
TEST_F(GameWindowTest, CursorSlots) {
    GameWindow_Native window;
    GetRenderSurfaceMetrics().mbWindowed = true;
    platform::HeadlessWindowSystem& system = platform::GetHeadlessWindowSystem();
    window.SetCursorPosition(0, 120, 80);
    int32_t x = 0;
    int32_t y = 0;
    system.GetCursorPos(x, y);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 110);
    EXPECT_EQ(window.GetCursorPosition(0), (IntPoint{120, 80}));
    EXPECT_EQ(window.GetCursorPosition(1), (IntPoint{0, 0}));
    window.SetCursorPosition(7, 10, 10);
    EXPECT_EQ(window.GetCursorPosition(0), (IntPoint{120, 80}));

    static float joystickX = 0.0f;
    static float joystickY = 0.0f;
    gInputSeams.IsJoystickEnabled = [] { return false; };
    gInputSeams.GetJoystickCursorPos = [](float& ax, float& ay) {
        ax = joystickX;
        ay = joystickY;
    };
    gInputSeams.SetJoystickCursorPos = [](float ax, float ay) {
        joystickX = ax;
        joystickY = ay;
    };
    window.SetCursorPosition(0, 33, 44);
    EXPECT_EQ(window.GetCursorPosition(0), (IntPoint{33, 44}));
    gInputSeams.IsJoystickEnabled = [] { return true; };

    static float rawX[2] = {};
    static float rawY[2] = {};
    gInputSeams.CursorIsMultipleEnabled = [] { return true; };
    gInputSeams.GetRawMouseCount = [] { return 2; };
    gInputSeams.GetRawMouseCursorIndex = [](int index) { return index == 0 ? 0 : 5; };
    gInputSeams.GetRawMousePos = [](int index, float& ax, float& ay) {
        ax = rawX[index] + 0.75f;
        ay = rawY[index];
    };
    gInputSeams.SetRawMousePos = [](int index, float ax, float ay) {
        rawX[index] = ax;
        rawY[index] = ay;
    };
    EXPECT_EQ(window.GetCursorCount(), 2);
    EXPECT_EQ(window.FindCursorSlot(5), 1);
    EXPECT_EQ(window.FindCursorSlot(3), -1);
    window.SetCursorPosition(5, 900, -20);
    EXPECT_EQ(window.GetCursorPosition(1), (IntPoint{800, 0}));
}

// Until a renderer exists the device's stand-in does what making a device does to the window and
// the surface: full screen, the full-screen style and size; windowed, the stored position, the window
// size as client and device size. A mode switch is followed at the next reset, which consumes the
// request: the pointer's pixels and the device size agree in either mode.
TEST_F(GameWindowTest, DeviceStandInFollowsTheWindowMode) {
    InstallPreferences();
    DefaultPreferences().SetKeyValue(Symbol("Window Size"), Vector2(640.0f, 360.0f));
    DefaultPreferences().SetKeyValue(Symbol("Game Window Position"), Rect{100, 120, 0, 0});
    GameWindow_Native window;
    ASSERT_TRUE(gRenderSeams.CreateDevice(&window));
    int32_t width = 0;
    int32_t height = 0;
    GetRenderDeviceSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_TRUE(Native(window).IsFullScreenStyle());
    EXPECT_EQ(Native(window).GetClientRect().right, 1024);

    Post(window, WM_SYSKEYDOWN, VK_RETURN, kKeyAltDownBit);
    ASSERT_TRUE(IsDeviceResetRequested());
    gRenderSeams.ResetIfNeeded();
    EXPECT_FALSE(IsDeviceResetRequested());
    GetRenderDeviceSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    EXPECT_FALSE(Native(window).IsFullScreenStyle());
    EXPECT_EQ(window.GetWindowRect(), (Rect{100, 120, 740, 480}));

    Post(window, WM_SYSKEYDOWN, VK_RETURN, kKeyAltDownBit);
    gRenderSeams.ResetIfNeeded();
    EXPECT_FALSE(IsDeviceResetRequested());
    GetRenderDeviceSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_TRUE(Native(window).IsFullScreenStyle());
    // Nothing asked for: nothing happens.
    SetRenderDeviceSize(1, 1);
    gRenderSeams.ResetIfNeeded();
    GetRenderDeviceSize(width, height);
    EXPECT_EQ(width, 1);
}

// The common part moves a cursor by queueing a mouse move at the point as fractions of the device,
// with the cursor id as controller; its play mode is active from the start.
TEST_F(GameWindowTest, BaseWindowQueuesCursorMoves) {
    BareGameWindow window;
    EXPECT_TRUE(IsInputEnabled());
    EXPECT_FALSE(window.mShowSystemCursor);
    window.SetCursorPosition(3, 200, 45);
    const std::vector<QueuedEvent> expected = {
        QueuedEvent{kInputMouseMove, eInputBegin, 0.25f, 0.1f, false, 3}};
    EXPECT_EQ(QueuedEvents(), expected);
    EXPECT_EQ(window.FindCursorSlot(0), 0);
    EXPECT_EQ(window.FindCursorSlot(1), -1);
}

// The modes: the system-message mode swallows key releases and turns input off; switching to the
// current mode does nothing; an empty slot handles nothing.
TEST_F(GameWindowTest, ModesSwitch) {
    GameWindow_Native window;
    GameWindow_GameMode* const modes = window.GetGameMode();
    ASSERT_NE(modes, nullptr);
    EXPECT_TRUE(IsInputEnabled());
    EXPECT_FALSE(window.mShowSystemCursor);
    modes->SetMode(eGameWinMode_SystemMessage);
    EXPECT_FALSE(IsInputEnabled());
    EXPECT_TRUE(window.mShowSystemCursor);
    intptr_t result = 0;
    EXPECT_TRUE(modes->ProcessWindowMessage(nullptr, WM_KEYUP, 'A', 0, result, 0));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(modes->ProcessWindowMessage(nullptr, WM_KEYDOWN, 'A', 0, result, 0));
    modes->SetMode(eGameWinMode_Play);
    EXPECT_TRUE(IsInputEnabled());
    modes->SetMode(0);
    EXPECT_FALSE(modes->ProcessWindowMessage(nullptr, WM_KEYUP, 'A', 0, result, 0));
    // A message-map id other than 0 is never a mode's.
    modes->SetMode(eGameWinMode_Play);
    EXPECT_FALSE(modes->ProcessWindowMessage(nullptr, WM_KEYUP, 'A', 0, result, 1));
}

// With several cursors raw input carries the mouse: mouse messages are taken without an event,
// and WM_INPUT reaches the raw-input handler.
TEST_F(GameWindowTest, MultipleCursorsTakeMouseMessagesSilently) {
    GameWindow_Native window;
    window.Show(GameWindow::kShowNormal);
    PumpWindowMessages();
    static intptr_t rawInput = 0;
    gInputSeams.CursorIsMultipleEnabled = [] { return true; };
    gInputSeams.HandleRawInput = [](intptr_t handle) { rawInput = handle; };
    for (const uint32_t message :
         {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_MOUSEWHEEL, WM_MOUSELEAVE}) {
        intptr_t result = 0;
        EXPECT_TRUE(window.GetCurrentMessageMap()->ProcessWindowMessage(nullptr, message, 0, 0, result, 0));
        EXPECT_EQ(result, 1);
    }
    Post(window, WM_INPUT, 0, 77);
    EXPECT_EQ(rawInput, 77);
    EXPECT_TRUE(QueuedEvents().empty());
}

// The right and middle double clicks are no message of the play mode's, with one cursor or several:
// the window's default handling gets them.
TEST_F(GameWindowTest, RightAndMiddleDoubleClicksAreNotHandled) {
    GameWindow_PlayMode mode;
    for (const bool several : {false, true}) {
        static bool multiple = false;
        multiple = several;
        gInputSeams.CursorIsMultipleEnabled = [] { return multiple; };
        for (const uint32_t message : {0x0206u, 0x0209u}) {
            intptr_t result = 0;
            EXPECT_FALSE(mode.ProcessWindowMessage(nullptr, message, 0, 0, result, 0))
                << std::hex << message << (several ? " with several cursors" : "");
        }
    }
    EXPECT_TRUE(QueuedEvents().empty());
}

// The left button's release gives the capture back even with no window, and queues nothing then.
TEST_F(GameWindowTest, ButtonReleaseWithoutWindowReleasesCapture) {
    platform::HeadlessWindowSystem& system = platform::GetHeadlessWindowSystem();
    std::string error;
    std::unique_ptr<platform::NativeWindow> other =
        system.CreateNativeWindow(platform::WindowCreateInfo{}, error);
    system.SetCapture(other.get());
    gInputSeams.SetInputEnabled(true);
    GameWindow_PlayMode mode;
    intptr_t result = 0;
    for (const uint32_t message : {WM_LBUTTONUP, WM_RBUTTONDOWN, WM_MOUSEWHEEL})
        EXPECT_TRUE(mode.ProcessWindowMessage(nullptr, message, 0, 0, result, 0));
    EXPECT_EQ(system.GetCapture(), nullptr);
    EXPECT_TRUE(QueuedEvents().empty());
}

// A 1 x 1 icon file of one 32-bit image with that side in its directory entry and that red value.
std::string OnePixelIcon(uint8_t side, uint8_t red) {
    std::string file = {0, 0, 1, 0, 1, 0};
    const char entry[] = {char(side), char(side), 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0};
    file.append(entry, sizeof(entry));
    const char header[] = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
    file.append(header, sizeof(header));
    file.append(24, '\0');
    const char pixelAndMask[] = {0, 0, char(red), char(0xFF), 0, 0, 0, 0};
    file.append(pixelAndMask, sizeof(pixelAndMask));
    return file;
}

// The icon comes through the file system: "GameApp.ico" in a mounted folder; a damaged one leaves
// the window without an icon, and so does a missing one.
TEST_F(GameWindowTest, IconThroughTheFileSystem) {
    TempDir temp;
    FileSysBase fs(FileSysBase::WorkerMode::Manual);
    auto* const folder = new DirectoryWin32(String(temp.Path().c_str()), true);
    fs.AddDirectory(folder, false);
    {
        GameWindow_Native window;
        EXPECT_EQ(Native(window).GetIcon().mWidth, 0);
    }
    temp.WriteFile("GameApp.ico", OnePixelIcon(32, 0x7F));
    {
        GameWindow_Native window;
        const platform::IconImage& icon = Native(window).GetIcon();
        EXPECT_EQ(icon.mWidth, 1);
        EXPECT_EQ(icon.mPixels, (std::vector<uint8_t>{0x7F, 0, 0, 0xFF}));
    }
    temp.WriteFile("GameApp.ico", OnePixelIcon(32, 0x7F).substr(0, 40));
    {
        GameWindow_Native window;
        EXPECT_EQ(Native(window).GetIcon().mWidth, 0);
    }
    delete folder;
}

// The frame's messages through the SDL2 backend: a drag and a resize by the user end like a drag of
// the frame, a move the engine makes does not; focus pauses; Alt+F4 quits; the close button closes.
TEST_F(GameWindowTest, SdlBackendFrameMessages) {
    std::string error;
    std::unique_ptr<platform::WindowSystem> sdl = platform::CreateSdlWindowSystem("offscreen", error);
    ASSERT_NE(sdl, nullptr) << error;
    const WindowSystemInUse inUse(sdl.get());
    InstallPreferences();
    DefaultPreferences().SetKeyValue(Symbol("Window Size"), Vector2(800.0f, 450.0f));
    ASSERT_TRUE(Application::Initialize());
    GameWindow_Native window;
    GetRenderSurfaceMetrics().mbWindowed = true;
    window.Show(GameWindow::kShowNormal);
    PumpWindowMessages();
    EXPECT_TRUE(window.IsActive());
    EXPECT_TRUE(window.IsVisible());
    ForgetWrittenPreferences();

    const auto push = [&window](platform::SdlSyntheticEvent::Kind kind, int32_t x = 0, int32_t y = 0) {
        platform::SdlSyntheticEvent e;
        e.mKind = kind;
        e.mpWindow = window.GetNativeWindow();
        e.mX = x;
        e.mY = y;
        ASSERT_TRUE(platform::PushSdlSyntheticEvent(e));
        PumpWindowMessages();
    };
    window.SetPosition(60, 70);
    PumpWindowMessages();
    EXPECT_TRUE(WrittenPreferences().empty());
    push(platform::SdlSyntheticEvent::eWindowMoved, 90, 80);
    EXPECT_EQ(WrittenPreference<Rect>("Game Window Position"), (Rect{90, 80, 0, 0}));
    EXPECT_FALSE(IsDeviceResetRequested());
    push(platform::SdlSyntheticEvent::eWindowResized, 640, 400);
    EXPECT_EQ(window.GetClientRect(), (Rect{0, 0, 640, 400}));
    EXPECT_TRUE(WrittenPreference<Vector2>("Window Size") == Vector2(640.0f, 400.0f));
    EXPECT_TRUE(IsDeviceResetRequested());

    push(platform::SdlSyntheticEvent::eWindowFocusLost);
    EXPECT_TRUE(GameEngine::IsPaused());
    push(platform::SdlSyntheticEvent::eWindowFocusGained);
    EXPECT_FALSE(GameEngine::IsPaused());

    platform::SdlSyntheticEvent altF4;
    altF4.mKind = platform::SdlSyntheticEvent::eKeyDown;
    altF4.mpWindow = window.GetNativeWindow();
    altF4.mScancode = 61; // F4
    altF4.mbAlt = true;
    ASSERT_TRUE(platform::PushSdlSyntheticEvent(altF4));
    PumpWindowMessages();
    EXPECT_TRUE(Application::IsQuitRequested());
    // The pump ended at the quit message; what stood behind it waits for the next pump.
    PumpWindowMessages();

    ASSERT_TRUE(Application::Initialize());
    push(platform::SdlSyntheticEvent::eWindowClose);
    EXPECT_TRUE(Application::IsQuitRequested());
    EXPECT_EQ(window.GetWindowHandle(), nullptr);
}

// A burst of pointer events longer than the raw input records kept (a fast mouse during a long frame)
// reaches the engine whole: each WM_INPUT still reads its record, the press at the burst's start too,
// when the pump comes to it.
TEST_F(GameWindowTest, SdlRawInputBurstReadsWhole) {
    const OffscreenSdlInUse sdl;
    ASSERT_TRUE(sdl.IsStarted()) << sdl.GetError();
    GameWindow_Native window;
    window.Show(GameWindow::kShowNormal);
    platform::SetRawMouseRegistered(true);
    const int motions = platform::kRawInputRecordsKept + 44;
    platform::SdlSyntheticEvent e;
    e.mpWindow = window.GetNativeWindow();
    e.mKind = platform::SdlSyntheticEvent::eMouseButtonDown;
    e.mX = 10;
    e.mY = 10;
    ASSERT_TRUE(platform::PushSdlSyntheticEvent(e));
    e.mKind = platform::SdlSyntheticEvent::eMouseMotion;
    e.mXRel = 1;
    for (int i = 0; i < motions; ++i) {
        e.mX = 11 + i % 100;
        ASSERT_TRUE(platform::PushSdlSyntheticEvent(e));
    }

    int inputs = 0;
    int read = 0;
    int presses = 0;
    WindowMessage message;
    while (MessageQueue::Peek(message)) {
        if (message.mMessage != WM_INPUT)
            continue;
        ++inputs;
        platform::RawInput raw;
        if (!platform::GetRawInputData(message.mLParam, raw))
            continue;
        ++read;
        if (raw.mMouse.mButtonFlags & platform::kRawMouseLeftDown)
            ++presses;
    }
    platform::SetRawMouseRegistered(false);
    EXPECT_EQ(inputs, motions + 1);
    EXPECT_EQ(read, motions + 1);
    EXPECT_EQ(presses, 1);
}

// Going full screen fits the window to its display; SDL reports that as a resize (and a desktop may
// move the window too). Neither is the user's drag: "Window Size" and "Game Window Position" keep the
// windowed values and no second device is asked for. A drag once windowed again is the user's.
// (SDL's dummy driver reports the switch the way desktops do.)
TEST_F(GameWindowTest, SdlFullScreenSwitchKeepsTheWindowedPreferences) {
    std::string error;
    std::unique_ptr<platform::WindowSystem> sdl = platform::CreateSdlWindowSystem("dummy", error);
    ASSERT_NE(sdl, nullptr) << error;
    const WindowSystemInUse inUse(sdl.get());
    InstallPreferences();
    DefaultPreferences().SetKeyValue(Symbol("Window Size"), Vector2(800.0f, 450.0f));
    GameWindow_Native window;
    window.Show(GameWindow::kShowNormal);
    PumpWindowMessages();
    ForgetWrittenPreferences();
    ClearDeviceResetRequest();

    window.SetFullScreenStyle();
    PumpWindowMessages();
    platform::SdlSyntheticEvent placed;
    placed.mKind = platform::SdlSyntheticEvent::eWindowMoved;
    placed.mpWindow = window.GetNativeWindow();
    ASSERT_TRUE(platform::PushSdlSyntheticEvent(placed));
    PumpWindowMessages();
    EXPECT_TRUE(WrittenPreferences().empty());
    EXPECT_TRUE(ReadPreference<Vector2>("Window Size") == Vector2(800.0f, 450.0f));
    EXPECT_FALSE(IsDeviceResetRequested());

    window.SetWindowedStyle();
    PumpWindowMessages();
    placed.mX = 90;
    placed.mY = 80;
    ASSERT_TRUE(platform::PushSdlSyntheticEvent(placed));
    PumpWindowMessages();
    EXPECT_EQ(WrittenPreference<Rect>("Game Window Position"), (Rect{90, 80, 0, 0}));
}

// Full screen is the size the user chose ("Fullscreen Size"), as the device will be, not the display
// mode nearest the window's own size; back in a window the window size is untouched.
TEST_F(GameWindowTest, SdlFullScreenTakesTheFullScreenSize) {
    std::string error;
    std::unique_ptr<platform::WindowSystem> sdl = platform::CreateSdlWindowSystem("offscreen", error);
    ASSERT_NE(sdl, nullptr) << error;
    const WindowSystemInUse inUse(sdl.get());
    InstallPreferences();
    DefaultPreferences().SetKeyValue(Symbol("Window Size"), Vector2(640.0f, 360.0f));
    GameWindow_Native window;
    window.Show(GameWindow::kShowNormal);
    PumpWindowMessages();
    window.SetFullScreenStyle();
    PumpWindowMessages();
    EXPECT_EQ(window.GetNativeWindow()->GetClientRect().right, 1024);
    EXPECT_EQ(window.GetNativeWindow()->GetClientRect().bottom, 768);
    EXPECT_TRUE(ReadPreference<Vector2>("Window Size") == Vector2(640.0f, 360.0f));
    EXPECT_TRUE(WrittenPreferences().empty());
}

} // namespace
} // namespace cvtest
