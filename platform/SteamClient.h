// The online-service client the engine reports achievements, statistics and presence to: our own
// interface of the operations and callbacks the engine uses. Nothing on this platform provides one,
// and no library is ever loaded by name; a client (a fake one in tests) is installed through
// InstallSteamClient and taken by the network services on their first frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// The callback ids the engine listens for.
inline constexpr int32_t kSteamCallbackUserStatsReceived = 1101;
inline constexpr int32_t kSteamCallbackUserStatsStored = 1102;
inline constexpr int32_t kSteamCallbackUserAchievementStored = 1103;

// Result codes of the statistics callbacks.
inline constexpr int32_t kSteamResultOK = 1;
// The server reverted statistics that broke a constraint.
inline constexpr int32_t kSteamResultInvalidParam = 8;

// The payloads, in the client's own layout.
struct SteamUserStatsReceived {
    uint64_t mGameId = 0;
    int32_t mResult = 0;
    uint64_t mSteamIdUser = 0;
};
struct SteamUserStatsStored {
    uint64_t mGameId = 0;
    int32_t mResult = 0;
};
inline constexpr size_t kSteamAchievementNameBytes = 128;
struct SteamUserAchievementStored {
    uint64_t mGameId = 0;
    bool mbGroupAchievement = false;
    char mAchievementName[kSteamAchievementNameBytes] = {};
    uint32_t mCurProgress = 0;
    uint32_t mMaxProgress = 0;
};
static_assert(sizeof(SteamUserStatsReceived) == 24);
static_assert(sizeof(SteamUserStatsStored) == 16);
static_assert(sizeof(SteamUserAchievementStored) == 152);

// A registered listener: the client calls Run with the payload of the listener's id.
class SteamCallbackBase {
public:
    explicit SteamCallbackBase(int32_t id) : mId(id) {}
    virtual ~SteamCallbackBase() = default;
    SteamCallbackBase(const SteamCallbackBase&) = delete;
    SteamCallbackBase& operator=(const SteamCallbackBase&) = delete;
    virtual void Run(const void* payload) = 0;
    virtual void Run(const void* payload, bool ioFailure, uint64_t call) = 0;
    virtual size_t GetCallbackSizeBytes() const = 0;
    int32_t GetId() const { return mId; }
    bool mbRegistered = false;

private:
    int32_t mId;
};

// The client's flat interface. The Has* queries tell whether its user, statistics, friends and
// utilities interfaces exist.
class SteamClient {
public:
    virtual ~SteamClient() = default;
    // Start-up; false: no client runs.
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    // Delivers pending callbacks to the registered listeners.
    virtual void RunCallbacks() = 0;
    virtual void RegisterCallback(SteamCallbackBase* callback) = 0;
    virtual void UnregisterCallback(SteamCallbackBase* callback) = 0;

    // User.
    virtual bool HasUser() const = 0;
    virtual bool IsLoggedOn() const = 0;
    virtual uint64_t GetSteamId() const = 0;

    // User statistics.
    virtual bool HasUserStats() const = 0;
    virtual bool RequestCurrentStats() = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool GetAchievement(const char* name, bool& achieved) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    virtual bool GetStat(const char* name, int32_t& value) = 0;
    virtual bool GetStat(const char* name, float& value) = 0;
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;

    // Friends.
    virtual bool HasFriends() const = 0;
    virtual bool SetRichPresence(const char* key, const char* value) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* address) = 0;

    // Utilities.
    virtual bool HasUtils() const = 0;
    virtual uint32_t GetAppId() const = 0;
    virtual bool IsOverlayEnabled() const = 0;
};

// The client the next first frame starts (replacing one installed before and not yet taken); null
// takes it away.
void InstallSteamClient(std::unique_ptr<SteamClient> client);
// Hands the installed client over, leaving none installed.
std::unique_ptr<SteamClient> TakeInstalledSteamClient();

} // namespace platform
