// An online-service client for tests: it records what the engine asks of it, keeps statistics and
// achievements in maps, and delivers callbacks the test queues at the next RunCallbacks.
#pragma once
#include "platform/SteamClient.h"

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace cvtest {

// Stands in for the online service so a test can script its answers and inspect what was asked of
// it. The public fields are the whole control surface: a test sets the answers before the engine
// calls in, then reads the counters, maps and logs afterwards. Requests never produce a callback
// by themselves; a test queues a payload, and the next RunCallbacks hands it to the registered
// callbacks whose id and size match. Being logged off or failing Init blocks none of the other
// methods.
class FakeSteamClient : public platform::SteamClient {
public:
    // What the client answers.
    bool mbInitSucceeds = true;
    bool mbLoggedOn = true;
    uint64_t mSteamId = 76561198000000042ull;
    uint32_t mAppId = 0x1234567; // kept as its low 24 bits: 0x234567
    bool mbOverlayEnabled = true;
    // Counts shutdowns where the test can still read it once the client is gone.
    int* mpShutdownCount = nullptr;
    // The answers of the next StoreStats calls (true once they run out).
    std::deque<bool> mStoreResults;

    // What the engine did.
    int mInitCalls = 0;
    int mShutdownCalls = 0;
    int mRunCallbacksCalls = 0;
    int mRequestStatsCalls = 0;
    int mStoreCalls = 0;
    // Counts the stores that answered true, while mStoreCalls also counts the refused ones.
    int mStoredCount = 0;
    std::map<std::string, int32_t> mIntStats;
    std::map<std::string, float> mFloatStats;
    std::map<std::string, bool> mAchievements;
    std::vector<std::string> mCalls; // "SetStat kills", "ResetAllStats 1", ...
    std::vector<std::pair<std::string, std::string>> mPresence;
    std::vector<std::string> mOverlays; // dialogs and "web:" pages
    // Borrowed pointers: a callback must stay alive until it is unregistered.
    std::vector<platform::SteamCallbackBase*> mCallbacks;

    // Queues a stats-received (1101) or stats-stored (1102) payload for the next RunCallbacks.
    void QueueStatsReceived(uint64_t gameId, int32_t result) {
        // The user id is read here, so changing mSteamId after queueing does not alter a payload
        // already waiting.
        platform::SteamUserStatsReceived payload;
        payload.mGameId = gameId;
        payload.mResult = result;
        payload.mSteamIdUser = mSteamId;
        Queue(platform::kSteamCallbackUserStatsReceived, &payload, sizeof(payload));
    }
    void QueueStatsStored(uint64_t gameId, int32_t result) {
        platform::SteamUserStatsStored payload;
        payload.mGameId = gameId;
        payload.mResult = result;
        Queue(platform::kSteamCallbackUserStatsStored, &payload, sizeof(payload));
    }

    bool Init() override {
        ++mInitCalls;
        return mbInitSucceeds;
    }
    void Shutdown() override {
        ++mShutdownCalls;
        if (mpShutdownCount)
            ++*mpShutdownCount;
    }
    void RunCallbacks() override {
        ++mRunCallbacksCalls;
        std::deque<Pending> pending;
        // Emptying the queue first means a payload queued from inside a callback waits for the
        // next RunCallbacks instead of extending this loop.
        pending.swap(mPending);
        for (const Pending& p : pending)
            for (platform::SteamCallbackBase* callback :
                 std::vector<platform::SteamCallbackBase*>(mCallbacks))
                if (callback->GetId() == p.mId && callback->GetCallbackSizeBytes() == p.mBytes.size())
                    callback->Run(p.mBytes.data());
    }
    void RegisterCallback(platform::SteamCallbackBase* callback) override { mCallbacks.push_back(callback); }
    void UnregisterCallback(platform::SteamCallbackBase* callback) override {
        // Removes every entry for this pointer, so a callback registered twice is gone after one
        // call; an unknown pointer changes nothing.
        std::erase(mCallbacks, callback);
    }
    bool HasUser() const override { return true; }
    bool IsLoggedOn() const override { return mbLoggedOn; }
    uint64_t GetSteamId() const override { return mSteamId; }
    bool HasUserStats() const override { return true; }
    // Reports that the request was accepted but queues no answer; the test supplies it with
    // QueueStatsReceived.
    bool RequestCurrentStats() override {
        ++mRequestStatsCalls;
        return true;
    }
    bool SetAchievement(const char* name) override {
        mAchievements[name] = true;
        mCalls.push_back(std::string("SetAchievement ") + name);
        return true;
    }
    // The return value tells whether the name is known, and achieved whether it is unlocked. An
    // entry holding false gives true with achieved false; a missing name gives false and also
    // clears achieved.
    bool GetAchievement(const char* name, bool& achieved) override {
        const auto found = mAchievements.find(name);
        achieved = found != mAchievements.end() && found->second;
        return found != mAchievements.end();
    }
    bool SetStat(const char* name, int32_t value) override {
        mIntStats[name] = value;
        mCalls.push_back(std::string("SetStat ") + name);
        return true;
    }
    bool SetStat(const char* name, float value) override {
        mFloatStats[name] = value;
        mCalls.push_back(std::string("SetStat ") + name);
        return true;
    }
    // Integer and float statistics live in separate maps, so a name set as one type is not found
    // as the other. A missing name leaves value untouched.
    bool GetStat(const char* name, int32_t& value) override {
        const auto found = mIntStats.find(name);
        if (found == mIntStats.end())
            return false;
        value = found->second;
        return true;
    }
    bool GetStat(const char* name, float& value) override {
        const auto found = mFloatStats.find(name);
        if (found == mFloatStats.end())
            return false;
        value = found->second;
        return true;
    }
    bool StoreStats() override {
        ++mStoreCalls;
        bool result = true;
        // With mStoreResults holding just false, two calls answer false then true, leaving
        // mStoreCalls at 2 and mStoredCount at 1.
        if (!mStoreResults.empty()) {
            result = mStoreResults.front();
            mStoreResults.pop_front();
        }
        mStoredCount += result ? 1 : 0;
        return result;
    }
    // Logs the request but leaves the statistics and achievement maps as they are.
    bool ResetAllStats(bool achievementsToo) override {
        mCalls.push_back(std::string("ResetAllStats ") + (achievementsToo ? "1" : "0"));
        return true;
    }
    bool HasFriends() const override { return true; }
    bool SetRichPresence(const char* key, const char* value) override {
        // Appends without replacing, so setting one key twice leaves both entries in call order.
        mPresence.emplace_back(key, value);
        return true;
    }
    void ActivateGameOverlay(const char* dialog) override { mOverlays.emplace_back(dialog); }
    void ActivateGameOverlayToWebPage(const char* address) override {
        mOverlays.push_back(std::string("web:") + address);
    }
    bool HasUtils() const override { return true; }
    uint32_t GetAppId() const override { return mAppId; }
    bool IsOverlayEnabled() const override { return mbOverlayEnabled; }

private:
    struct Pending {
        int32_t mId;
        std::vector<unsigned char> mBytes;
    };
    void Queue(int32_t id, const void* payload, size_t size) {
        Pending p{id, std::vector<unsigned char>(size)};
        // The payload is a local of the caller, so its bytes are copied to outlive it until
        // delivery.
        std::memcpy(p.mBytes.data(), payload, size);
        mPending.push_back(std::move(p));
    }
    std::deque<Pending> mPending;
};

} // namespace cvtest
