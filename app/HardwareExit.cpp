// Hardware exit requests and their dispatch from the main loop.
#include "app/HardwareExit.h"

#include "app/platform/Platform.h"

// Keeps one static instance of each hardware exit and carries out requests in two steps, marking
// the exit pending and then performing it. A dispatch tries the reset before the power exit and
// performs at most one of them.
GameEngine::HardwareExit::~HardwareExit() = default;

bool GameEngine::HardwareExit::Dispatch(bool force) {
    // Force overrides only the enable count, never a missing request. From a count of 1, two
    // suspensions give -1, and one resume gives 0, which is still not allowed.
    if (mbBusy || !IsRequested() || (!force && !IsAllowed()))
        return false;
    mbBusy = true;
    SetPending();
    // Busy covers only SetPending and is already clear when Perform runs.
    mbBusy = false;
    Perform();
    return true;
}

void GameEngine::HardwareExitReset::Perform() {
    // The request is consumed even without a platform, so the next dispatch does not repeat it.
    mbRequested = false;
    if (Platform* const platform = GetPlatform())
        platform->RequestRestart();
}

namespace {
GameEngine::HardwareExitReset gResetExit;
GameEngine::HardwareExitPower gPowerExit;
GameEngine::HardwareExitChannel gChannelExit;
GameEngine::HardwareExitDataScreen gDataScreenExit;
GameEngine::HardwareExitManual gManualExit;
} // namespace

GameEngine::HardwareExit* GameEngine::GetHardwareExit() {
    return &gResetExit;
}
GameEngine::HardwareExit* GameEngine::GetHardwareExitPower() {
    return &gPowerExit;
}
GameEngine::HardwareExit* GameEngine::GetHardwareExitChannel() {
    return &gChannelExit;
}
GameEngine::HardwareExit* GameEngine::GetHardwareExitDataScreen() {
    return &gDataScreenExit;
}
GameEngine::HardwareExit* GameEngine::GetHardwareExitManual() {
    return &gManualExit;
}

void GameEngine::DispatchHardwareExits(bool force) {
    if (!gResetExit.Dispatch(force))
        gPowerExit.Dispatch(force);
}
