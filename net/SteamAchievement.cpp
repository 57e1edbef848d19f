// The statistics callbacks of the online-service client and the deferred store.
#include "net/SteamAchievement.h"

#include <utility>

namespace SteamAchieve {

SteamAchievement::SteamAchievement(platform::SteamClient& client, std::vector<Achievement> achievements)
    : mClient(client), mStatsReceived(client, this, &SteamAchievement::OnUserStatsReceived),
      mStatsStored(client, this, &SteamAchievement::OnUserStatsStored),
      mAchievementStored(client, this, &SteamAchievement::OnAchievementStored),
      mAchievements(std::move(achievements)) {
    mGameId = client.HasUtils() ? (uint64_t(client.GetAppId()) & kAppIdMask) : 0;
    mGameIdCompared = mGameId;
    if (client.HasUser() && client.HasUserStats() && client.IsLoggedOn())
        client.RequestCurrentStats();
}

void SteamAchievement::StoreIfPending() {
    if (mbStorePending && mClient.HasUserStats() && mClient.StoreStats())
        mbStorePending = false;
}

void SteamAchievement::OnUserStatsReceived(const UserStatsReceived_t& payload) {
    if (payload.mGameId != mGameIdCompared || payload.mResult != platform::kSteamResultOK)
        return;
    mbStatsValid = true;
    for (Achievement& achievement : mAchievements)
        mClient.GetAchievement(achievement.mApiName.c_str(), achievement.mbAchieved);
}

// A store the server reverted for breaking a constraint leaves the server's statistics, which are
// then as good as freshly received.
void SteamAchievement::OnUserStatsStored(const UserStatsStored_t& payload) {
    if (payload.mGameId != mGameIdCompared || payload.mResult != platform::kSteamResultInvalidParam)
        return;
    UserStatsReceived_t received;
    received.mGameId = mGameIdCompared;
    received.mResult = platform::kSteamResultOK;
    OnUserStatsReceived(received);
}

void SteamAchievement::OnAchievementStored(const UserAchievementStored_t&) {}

} // namespace SteamAchieve
