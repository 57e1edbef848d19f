// The process-wide state of the online-service client and the wrappers the platform's achievement,
// statistics, presence, overlay and user-id operations reach. Main thread only, except
// SteamIsRunning, which any thread may read.
//
// The client starts only after the platform's start-up made its record (the script function
// "StartExternalPlatforms"): the next frame takes the installed client (platform::InstallSteamClient)
// and starts it. Without a client, or before this game's statistics arrived, every wrapper answers
// false, 0 or nothing.
#pragma once
#include <cstdint>

class String;
namespace SteamAchieve {
class SteamAchievement;
}

// The client's record, made once per process (later calls change nothing).
void SteamCreateRecord();
// The frame step: the first frame with a record starts the installed client; then, while it runs, its
// callbacks and the deferred statistics store.
void SteamRunFrame();
// The achievement object goes, a running client is shut down and the record freed: the next record
// starts afresh.
void SteamShutdown();

// Whether a client started (true after its successful start-up).
bool SteamIsRunning();
// The user's id while a client runs and its user is logged on, else 0.
uint64_t SteamGetUserId();
// The achievement object of the running client; null without one.
SteamAchieve::SteamAchievement* SteamGetAchievementObject();

// These act only while the achievement object exists and its statistics are valid.
// Sets the achievement and asks for the next frame's store.
bool SteamSetAchievement(const String& name);
// Statistics are stored with the next store an achievement asks for.
bool SteamSetStatInt(const String& name, int32_t value);
bool SteamSetStatFloat(const String& name, float value);
bool SteamGetStatInt(const String& name, int32_t& value);
bool SteamGetStatFloat(const String& name, float& value);
bool SteamResetAllStats(bool achievementsToo);
// The key is cut to 63 bytes and the value to 255.
void SteamSetRichPresence(const String& key, const String& value);
// True when the client's overlay took the page.
bool SteamOpenOverlayWebPage(const String& address);
// The overlay's "Achievements" page.
void SteamShowAchievementsOverlay();
// Asks the client for the statistics again when its user is logged on.
bool SteamRequestCurrentStats();
