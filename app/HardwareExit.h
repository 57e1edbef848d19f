// Hardware exit requests: Reset, Power, Channel, DataScreen and Manual, one static instance each.
// A request waits until a dispatch finds it allowed; suspensions nest through the enable count.
#pragma once
#include <cstdint>

#include "app/GameEngine.h"

class GameEngine::HardwareExit {
public:
    HardwareExit() = default;
    virtual ~HardwareExit();
    HardwareExit(const HardwareExit&) = delete;
    HardwareExit& operator=(const HardwareExit&) = delete;

    virtual void Request() { mbRequested = true; }
    virtual bool IsRequested() const { return mbRequested; }
    // What the exit does once dispatched; nothing by default.
    virtual void Perform() {}
    virtual bool IsPending() const { return mbPending; }
    virtual bool SetPending() {
        mbPending = true;
        return true;
    }
    virtual bool IsAllowed() const { return IsEnabled(); }
    // +1 for true, -1 for false: two suspensions need two resumes.
    virtual void Enable(bool enable) { miEnableCount += enable ? 1 : -1; }
    virtual bool IsEnabled() const { return miEnableCount > 0; }
    // False when busy, not requested, or (without force) not allowed; otherwise marks the exit
    // pending, performs it and answers true.
    virtual bool Dispatch(bool force);
    virtual bool CanExit() const { return IsRequested() && IsAllowed(); }

protected:
    int32_t miEnableCount = 1;
    bool mbPending = false;
    bool mbRequested = false;
    bool mbBusy = false;
};

// Restarts the engine: the request is consumed and the platform asked to restart.
class GameEngine::HardwareExitReset final : public GameEngine::HardwareExit {
public:
    void Perform() override;
};

class GameEngine::HardwareExitPower final : public GameEngine::HardwareExit {};
class GameEngine::HardwareExitChannel final : public GameEngine::HardwareExit {};
class GameEngine::HardwareExitDataScreen final : public GameEngine::HardwareExit {};
class GameEngine::HardwareExitManual final : public GameEngine::HardwareExit {};
