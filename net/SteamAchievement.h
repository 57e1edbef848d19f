// The achievement object of a running online-service client: it listens for the statistics callbacks,
// knows whether this game's statistics have arrived, and stores statistics a frame after an
// achievement asked for it.
#pragma once
#include "platform/SteamClient.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SteamAchieve {

using UserStatsReceived_t = platform::SteamUserStatsReceived;
using UserStatsStored_t = platform::SteamUserStatsStored;
using UserAchievementStored_t = platform::SteamUserAchievementStored;

// A member function of the object listening for callback id `Id` with payload T, registered with the
// client for the member's life.
template <class Object, class T, int32_t Id> class CCallback : public platform::SteamCallbackBase {
public:
    using Function = void (Object::*)(const T&);
    CCallback(platform::SteamClient& client, Object* object, Function function)
        : SteamCallbackBase(Id), mClient(client), mpObject(object), mFunction(function) {
        mClient.RegisterCallback(this);
        mbRegistered = true;
    }
    ~CCallback() override {
        if (mbRegistered)
            mClient.UnregisterCallback(this);
    }
    void Run(const void* payload) override { (mpObject->*mFunction)(*static_cast<const T*>(payload)); }
    void Run(const void* payload, bool, uint64_t) override { Run(payload); }
    size_t GetCallbackSizeBytes() const override { return sizeof(T); }

private:
    platform::SteamClient& mClient;
    Object* mpObject;
    Function mFunction;
};

// One achievement the game follows: its name with the client and whether it is achieved.
struct Achievement {
    std::string mApiName;
    bool mbAchieved = false;
};

class SteamAchievement {
public:
    // The client's application id is kept in its low 24 bits.
    static constexpr uint64_t kAppIdMask = 0xFFFFFF;

    // Registers the listeners, reads the game id and, with a user logged on, asks for the statistics.
    SteamAchievement(platform::SteamClient& client, std::vector<Achievement> achievements = {});
    SteamAchievement(const SteamAchievement&) = delete;
    SteamAchievement& operator=(const SteamAchievement&) = delete;

    bool AreStatsValid() const { return mbStatsValid; }
    uint64_t GetGameId() const { return mGameIdCompared; }
    // The next frame's deferred store runs.
    void SetStorePending() { mbStorePending = true; }
    bool IsStorePending() const { return mbStorePending; }
    // The deferred store: pending stays set while the client's store fails.
    void StoreIfPending();
    const std::vector<Achievement>& GetAchievements() const { return mAchievements; }

    void OnUserStatsReceived(const UserStatsReceived_t& payload);
    void OnUserStatsStored(const UserStatsStored_t& payload);
    void OnAchievementStored(const UserAchievementStored_t& payload);

private:
    platform::SteamClient& mClient;
    CCallback<SteamAchievement, UserStatsReceived_t, platform::kSteamCallbackUserStatsReceived>
        mStatsReceived;
    CCallback<SteamAchievement, UserStatsStored_t, platform::kSteamCallbackUserStatsStored> mStatsStored;
    CCallback<SteamAchievement, UserAchievementStored_t, platform::kSteamCallbackUserAchievementStored>
        mAchievementStored;
    uint64_t mGameId = 0;
    uint64_t mGameIdCompared = 0;
    std::vector<Achievement> mAchievements;
    bool mbStatsValid = false;
    bool mbStorePending = false;
};

} // namespace SteamAchieve
