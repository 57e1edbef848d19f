// The engine preferences as the rest of the engine reads them: the names of the preference sets and
// files, the values the engine's key callbacks keep, and the timed-text getters.
//
// Reading a preference (parents searched, so the run-time value wins over the user's, and the user's
// over the game's default):
//     if (PropertySet* const prefs = GameEngine::GetPreferences())
//         prefs->GetKeyValue(kPropKeyWindowed, windowed);
// Changing one: prefs->SetKeyValue(key, value) on the engine set (a run-time value, written to the
// user's file by GameEngine::SavePreferences). Following one: prefs->AddKeyCallback(key,
// new PreferenceCallback<Arg>(setter)) (app/PreferenceCallback.h); callbacks run at the frame step's next
// drain, and BindPreferenceCallbacks calls every callback once at start-up. A window setting kept in a
// defaults file ("prefs_gamewindow.prop") is read through the engine set too, since the "prefs_*" files are
// its parents. Without an engine there are no preferences: the window and the render device then work from
// their own defaults.
#pragma once
#include <cstdint>

// The engine's own set (registered in the object cache under this name; never written itself).
inline constexpr const char* kEnginePrefsName = "prefs.prop";
// The user's preferences: the file "prefs.prop" (found in the mounted folders, created in the save
// folder when none exists) is registered in the object cache under this name.
inline constexpr const char* kUserPrefsName = "game_prefs.prop";
inline constexpr const char* kUserPrefsFile = "prefs.prop";
// The game's defaults: every file whose name starts with "prefs_" in the folder that holds
// "prefs_gamewindow.prop" is a parent of the user's set.
inline constexpr const char* kDefaultPrefsPattern = "prefs_*";
inline constexpr const char* kGameWindowPrefsName = "prefs_gamewindow.prop";
inline constexpr const char* kGeneralPrefsName = "prefs_general.prop";
inline constexpr const char* kLanguagePrefsName = "prefs_language.prop";
// The authoring tools' preferences, kept in memory like the user's when present.
inline constexpr const char* kToolPrefsName = "tool_prefs.prop";

// What the engine's preference setters keep. Until the preferences are bound the volumes and mix
// factors are 1.0 and the switch is off; the values outlive an engine restart. The audio update
// reads them.
struct EnginePreferenceValues {
    float mVolumeMaster = 1.0f;
    float mVolumeVoice = 1.0f;
    float mVolumeSound = 1.0f;
    float mVolumeMusic = 1.0f;
    float mVolumeAmbient = 1.0f;
    float mAudioMixMaster = 1.0f;
    float mAudioMixVoice = 1.0f;
    float mAudioMixSound = 1.0f;
    float mAudioMixMusic = 1.0f;
    float mAudioMixAmbient = 1.0f;
    bool mbLangRespectVolumeContribution = false;
};
const EnginePreferenceValues& GetEnginePreferenceValues();

// The timed texts' pacing: "Timed Text Min Seconds" and "Timed Text Seconds Per Letter" from the
// engine preferences, or these defaults when there is no engine, no preference set or no such float
// key. Every shutdown writes the defaults back, so a script's change lasts one run.
inline constexpr float kTimedTextMinSecondsDefault = 1.0f;
inline constexpr float kTimedTextSecondsPerLetterDefault = 0.075f;
float GetTimedTextMinSeconds();
float GetTimedTextSecondsPerLetter();

// The bool preference "SQL Use Only Local Database" (parents searched); false without an engine, without
// the key, or when the key holds another type. The legacy dialog reader asks it for items of id 0 or -1.
bool GetSqlUseOnlyLocalDatabase();

// The usage counters ("Usage Launch Count", "Usage Shutdown Count") one higher; a count read from the
// user's file at the largest int32_t stays there rather than turning negative.
int32_t NextUsageCount(int32_t count);
