// The engine statics and their small operations: names, reset code, pause and the process-wide
// accessors.
#include "app/EngineStatics.h"

#include "app/GameEngine.h"
#include "app/seams/SubsystemSeams.h"
#include "app/window/GameWindow.h"
#include "foundation/FrameTiming.h"
#include "platform/SystemInfo.h"

#include <cstring>

// Holds the engine's process-wide state in one function-local static, built on the first call, and
// offers it through small setters and getters. The name buffers and the project identifier sit
// beside it as file-local globals. Most calls only read or store a value; pausing also reaches
// sound, animation, the stopwatch and the render delay that the frame step counts down.
EngineStatics& GetEngineStatics() {
    static EngineStatics statics;
    return statics;
}

GameEngine* GameEngine::Get() {
    return GetEngineStatics().mpEngine;
}

// False without an engine object, with a null string or with an empty one; testing in that order
// keeps each dereference valid.
bool GameEngine::HasCommandLine() {
    const GameEngine* const engine = Get();
    return engine && engine->mpCommandString && *engine->mpCommandString;
}

// The pointer leads into the static string itself, so it holds until that string is next changed.
const char* GameEngine::GetWorkingDirectory() {
    return GetEngineStatics().mWorkingDirectory.c_str();
}

GameWindow* GameEngine::GetGameWindow() {
    return GameWindow::Get();
}

void GameEngine::RequestRestart() {
    GetEngineStatics().mbRestartRequested = true;
}

bool GameEngine::IsRestartRequested() {
    return GetEngineStatics().mbRestartRequested;
}

// ---- Pause ----

void GameEngine::SetPaused(bool pause) {
    EngineStatics& s = GetEngineStatics();
    // A repeated call with the same value stops here, so a second resume neither resets the
    // stopwatch nor raises the render delay again.
    if (pause == s.mbPaused)
        return;
    s.mbPaused = pause;
    if (pause) {
        gAudioSeams.SoundSystemPauseChannels(true);
        gAudioSeams.SoundSystemSetMasterMute(true);
        return;
    }
    // The master mute is lifted last, once the channels run again and the controllers are marked
    // for resync.
    gAudioSeams.SoundSystemPauseChannels(false);
    gAnimSeams.MarkTopControllersForSoundResync();
    gAudioSeams.SoundSystemSetMasterMute(false);
    // The frame clock measures on the millisecond clock, so only the stopwatch takes a new base.
    Timer::Get().Reset();
    // Only ever raises the delay: 2 becomes 4, while 10 stays 10. RenderFrame takes one off for
    // each rendering it skips.
    if (GetRenderDelay() < kRenderDelayAfterResume)
        SetRenderDelay(kRenderDelayAfterResume);
}

bool GameEngine::IsPaused() {
    return GetEngineStatics().mbPaused;
}

void GameEngine::SetApplicationActive(bool active) {
    GetEngineStatics().mbApplicationActive = active;
}

bool GameEngine::IsApplicationActive() {
    return GetEngineStatics().mbApplicationActive;
}

void GameEngine::SetHardwareResetInProgress(bool inProgress) {
    GetEngineStatics().mbHardwareResetInProgress = inProgress;
}

bool GameEngine::IsHardwareResetInProgress() {
    return GetEngineStatics().mbHardwareResetInProgress;
}

// ---- Reset code ----

uint32_t GameEngine::GetResetCode() {
    return GetEngineStatics().mResetCode;
}

void GameEngine::SetResetCode(uint32_t code) {
    GetEngineStatics().mResetCode = code;
}

void GameEngine::SetResetReason(uint32_t bits, bool replace) {
    uint32_t& code = GetEngineStatics().mResetCode;
    // With the code at 0x10 and bits 0x20, replacing gives 0x20 and merging gives 0x30. The bits
    // are not masked, so a caller must keep them within the reason mask to leave the other fields
    // alone.
    code = replace ? (code & ~kResetReasonMask) | bits : code | bits;
}

void GameEngine::SetResetUserBit(int index, bool on) {
    if (index < 0 || index >= kResetUserBitCount)
        return;
    // Index 0 gives 0x100 and index 7 gives 0x8000; the range check above keeps the shift off the
    // sub-project and reason bits.
    const uint32_t bit = 1u << (kResetUserBitFirst + index);
    uint32_t& code = GetEngineStatics().mResetCode;
    code = on ? code | bit : code & ~bit;
}

bool GameEngine::GetResetUserBit(int index) {
    if (index < 0 || index >= kResetUserBitCount)
        return false;
    return (GetEngineStatics().mResetCode >> (kResetUserBitFirst + index)) & 1u;
}

// ---- Names ----

namespace {
// Static storage starts zeroed, so every name reads as empty text until it is set.
char gGameName[GameEngine::kGameNameBytes];
char gFriendlyName[GameEngine::kFriendlyNameBytes];
char gSaveDataGameName[GameEngine::kSaveDataGameNameBytes];
char gSaveDataComment[GameEngine::kSaveDataCommentBytes];

// Copies what fits and terminates; a null text empties the buffer.
template <int N> void CopyName(char (&buffer)[N], const char* text) {
    // N comes from the array itself: a 64-byte buffer takes at most 63 characters, leaving room
    // for the terminator.
    const size_t length = text ? strnlen(text, N - 1) : 0;
    // Skipped for a null text, since memcpy must not be given a null pointer even for zero bytes.
    if (length)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}
} // namespace

void GameEngine::SetGameName(const char* name) {
    CopyName(gGameName, name);
}

const char* GameEngine::GetGameName() {
    return gGameName;
}

void GameEngine::SetFriendlyName(const char* name) {
    CopyName(gFriendlyName, name);
}

const char* GameEngine::GetFriendlyName() {
    // Chosen anew on each call, so setting an empty or null friendly name brings the game name
    // back.
    return gFriendlyName[0] ? gFriendlyName : gGameName;
}

void GameEngine::SetSaveDataGameName(const char* name) {
    CopyName(gSaveDataGameName, name);
}

void GameEngine::SetSaveDataComment(const char* comment) {
    CopyName(gSaveDataComment, comment);
}

// ---- Process-wide accessors ----

void SetExecutablePath(const char* path) {
    GetEngineStatics().mExecutablePath = path;
}

const char* GetExecutablePath() {
    return GetEngineStatics().mExecutablePath.c_str();
}

int GetProcessorCount() {
    return static_cast<int>(platform::GetProcessorCount());
}

bool UsesUserArchive() {
    return false;
}

// ---- Project identifier ----

namespace {
// Lives outside the engine object, so replacing that object leaves the last value in place.
int32_t gProjectID = 0;
} // namespace

void GameEngine::SetProjectID(int32_t id) {
    gProjectID = id;
}

int32_t GameEngine::GetProjectID() {
    return gProjectID;
}
