// The online-service client's state, frame step and wrappers.
#include "net/SteamServices.h"

#include "foundation/Console.h"
#include "foundation/String.h"
#include "net/SteamAchievement.h"
#include "platform/SteamClient.h"

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

const char* const kChannel = "Steam";
// The presence texts are copied into buffers of these sizes, terminating zero included.
constexpr size_t kPresenceKeyBytes = 64;
constexpr size_t kPresenceValueBytes = 256;
const char* const kAchievementsOverlay = "Achievements";

// While a record exists the frame step may start a client. The flag allows one attempt per record,
// so a failed start is not repeated every frame.
struct SteamRecord {
    bool mbLoadAttempted = false;
};

// Members are destroyed in reverse order: the achievement object goes before the client, which its
// listeners need in order to unregister.
struct SteamState {
    std::unique_ptr<SteamRecord> mpRecord;
    std::unique_ptr<platform::SteamClient> mpClient;
    std::unique_ptr<SteamAchieve::SteamAchievement> mpAchievement;
    std::atomic<bool> mbRunning{false};
};

SteamState& State() {
    static SteamState state;
    return state;
}

// The achievement object when its statistics are valid, else null.
SteamAchieve::SteamAchievement* ValidStats() {
    SteamAchieve::SteamAchievement* const achievement = State().mpAchievement.get();
    return achievement && achievement->AreStatsValid() ? achievement : nullptr;
}

// For the statistics wrappers: null until this game's statistics are valid, and also when the
// client has no statistics interface.
platform::SteamClient* StatsClient() {
    platform::SteamClient* const client = ValidStats() ? State().mpClient.get() : nullptr;
    return client && client->HasUserStats() ? client : nullptr;
}

// The attempt is marked first, so it counts even when no client is installed or its start-up
// fails.
void StartClient(SteamState& state) {
    state.mpRecord->mbLoadAttempted = true;
    state.mpClient = platform::TakeInstalledSteamClient();
    if (state.mpClient && state.mpClient->Init()) {
        state.mbRunning = true;
        state.mpAchievement = std::make_unique<SteamAchieve::SteamAchievement>(*state.mpClient);
        return;
    }
    ConsoleLine(eConsoleDebug, kChannel) << "No online-service client runs";
    // A client whose start-up failed is dropped at once, so a held client after this point is a
    // started one.
    state.mpClient.reset();
}

} // namespace

void SteamCreateRecord() {
    SteamState& state = State();
    if (!state.mpRecord)
        state.mpRecord = std::make_unique<SteamRecord>();
}

void SteamRunFrame() {
    SteamState& state = State();
    if (!state.mpRecord)
        return;
    if (!state.mpRecord->mbLoadAttempted)
        StartClient(state);
    // After a failed start the record remains, and each later frame ends here.
    if (!state.mbRunning)
        return;
    // Callbacks run before the store, so statistics that arrive in this frame are taken in first.
    state.mpClient->RunCallbacks();
    if (state.mpAchievement)
        state.mpAchievement->StoreIfPending();
}

void SteamShutdown() {
    SteamState& state = State();
    // The achievement object must go while the client still exists: its listeners unregister
    // through a reference to the client.
    state.mpAchievement.reset();
    if (state.mbRunning)
        state.mpClient->Shutdown();
    state.mbRunning = false;
    state.mpClient.reset();
    // The attempt flag goes with the record, so a new record permits another start.
    state.mpRecord.reset();
}

bool SteamIsRunning() {
    return State().mbRunning;
}

// Needs a logged-on user but not valid statistics, so the id can be had before they arrive.
uint64_t SteamGetUserId() {
    platform::SteamClient* const client = State().mbRunning ? State().mpClient.get() : nullptr;
    if (!client || !client->HasUser() || !client->IsLoggedOn())
        return 0;
    return client->GetSteamId();
}

SteamAchieve::SteamAchievement* SteamGetAchievementObject() {
    return State().mpAchievement.get();
}

bool SteamSetAchievement(const String& name) {
    platform::SteamClient* const client = StatsClient();
    if (!client)
        return false;
    client->SetAchievement(name.c_str());
    // ValidStats() cannot be null here: StatsClient() returned a client only because the
    // statistics were valid.
    ValidStats()->SetStorePending();
    return true;
}

bool SteamSetStatInt(const String& name, int32_t value) {
    platform::SteamClient* const client = StatsClient();
    return client && client->SetStat(name.c_str(), value);
}

bool SteamSetStatFloat(const String& name, float value) {
    platform::SteamClient* const client = StatsClient();
    return client && client->SetStat(name.c_str(), value);
}

// Without a usable client the call stops before GetStat, and the caller's value stays as it was.
bool SteamGetStatInt(const String& name, int32_t& value) {
    platform::SteamClient* const client = StatsClient();
    return client && client->GetStat(name.c_str(), value);
}

bool SteamGetStatFloat(const String& name, float& value) {
    platform::SteamClient* const client = StatsClient();
    return client && client->GetStat(name.c_str(), value);
}

bool SteamResetAllStats(bool achievementsToo) {
    platform::SteamClient* const client = StatsClient();
    return client && client->ResetAllStats(achievementsToo);
}

// Needs valid statistics and the friends interface, but not the statistics interface, so it does
// not go through StatsClient().
void SteamSetRichPresence(const String& key, const String& value) {
    platform::SteamClient* const client = ValidStats() ? State().mpClient.get() : nullptr;
    if (!client || !client->HasFriends())
        return;
    char keyText[kPresenceKeyBytes];
    char valueText[kPresenceValueBytes];
    // The "%s" format keeps percent signs in the text literal, and snprintf always terminates: a
    // value of 300 bytes leaves as its first 255 and a zero.
    std::snprintf(keyText, sizeof(keyText), "%s", key.c_str());
    std::snprintf(valueText, sizeof(valueText), "%s", value.c_str());
    client->SetRichPresence(keyText, valueText);
}

bool SteamOpenOverlayWebPage(const String& address) {
    platform::SteamClient* const client = ValidStats() ? State().mpClient.get() : nullptr;
    if (!client || !client->HasUtils() || !client->HasFriends() || !client->IsOverlayEnabled())
        return false;
    client->ActivateGameOverlayToWebPage(address.c_str());
    return true;
}

void SteamShowAchievementsOverlay() {
    platform::SteamClient* const client = ValidStats() ? State().mpClient.get() : nullptr;
    if (client && client->HasFriends())
        client->ActivateGameOverlay(kAchievementsOverlay);
}

// Tests the running flag instead of ValidStats(): this request is what brings the statistics, so
// it must work before they are valid, for instance when the user logged on after the client
// started.
bool SteamRequestCurrentStats() {
    platform::SteamClient* const client = State().mbRunning ? State().mpClient.get() : nullptr;
    if (!client || !client->HasUser() || !client->HasUserStats() || !client->IsLoggedOn())
        return false;
    return client->RequestCurrentStats();
}
