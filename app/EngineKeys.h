// The engine's constant names: the keys of the engine preferences, of the language, game and service
// settings and of the renderer switches, the names of animated values, and a few resource names. Each
// text is fixed byte for byte: property sets and animations compare these names as symbols, and the
// game's data files carry them.
//
// Built by static initialisation: valid from the start of main, so no other static initialiser may
// read them. The script host keeps its own three keys ("Project Script", "Engine Script",
// "LUA System File") beside the code that reads them.
#pragma once

class Symbol;

// ---- Engine preference keys (the engine preference set) ----
// Audio volumes and mix factors (float), bound to the engine's setters.
extern const Symbol kPropKeyVolumeMaster;
extern const Symbol kPropKeyVolumeMusic;
extern const Symbol kPropKeyVolumeSound;
extern const Symbol kPropKeyVolumeVoice;
extern const Symbol kPropKeyVolumeAmbient;
extern const Symbol kPropKeyAudioMixMaster;
extern const Symbol kPropKeyAudioMixMusic;
extern const Symbol kPropKeyAudioMixSound;
extern const Symbol kPropKeyAudioMixVoice;
extern const Symbol kPropKeyAudioMixAmbient;
// bool.
extern const Symbol kPropKeyLangRespectVolumeContribution;
// bool; true after the initialisation.
extern const Symbol kPropKeyChoreAgentGroupFilterIncludesNonskeleton;
// bool; a new user file sets it from the installer's language.
extern const Symbol kPropKeyEnableSubtitles;
// Set<String>: the localisation sub-folders that take part in look-ups.
extern const Symbol kPropKeyOpenLocalizations;
// float; 1.0 and 0.075 when missing, put back to those at every shutdown.
extern const Symbol kPropKeyTimedTextMinSeconds;
extern const Symbol kPropKeyTimedTextSecondsPerLetter;
// Usage counters: String descriptions, int counts, float seconds.
extern const Symbol kPropKeyUsageOS;
extern const Symbol kPropKeyUsageCPU;
extern const Symbol kPropKeyUsageGPU;
extern const Symbol kPropKeyUsageLaunchCount;
extern const Symbol kPropKeyUsageShutdownCount;
extern const Symbol kPropKeyUsageSessionExecutionTime;
extern const Symbol kPropKeyUsageTotalExecutionTime;
// String; the project's name.
extern const Symbol kPropKeyProjectName;

// ---- Game window keys (defaults in "prefs_gamewindow.prop"; the window and the device read them) ----
// bool; a new user file sets it from safe mode; the third frame and Alt+Enter apply it.
extern const Symbol kPropKeyWindowed;
// Vector2, pixels: the windowed client size, and the full-screen size (the start-up sets the latter to
// 1024 x 768 in "prefs_gamewindow.prop").
extern const Symbol kPropKeyWindowSize;
extern const Symbol kPropKeyFullscreenSize;
// Rect: the window's left and top (right and bottom 0).
extern const Symbol kPropKeyGameWindowPosition;
// String: the window's title.
extern const Symbol kPropKeyGameWindowName;

// ---- Language, dialog, game and service keys ----
// String: the current legacy language database's file name ("<language>.langdb").
extern const Symbol kPropKeyGameLanguageDatabase;
// String: the user's language; its default lives in "prefs_language.prop".
extern const Symbol kPropKeyGameLanguage;
// String: the operating system's language as the platform reports it.
extern const Symbol kPropKeySystemLanguage;
// bool: texts shown to the player lose their director's comments ("[...]" and "{...}"); true when
// missing.
extern const Symbol kPropKeyStripDirectorsComments;
// bool: the Dlg dialog system instead of the legacy one.
extern const Symbol kPropKeyEnableDialogSystem20;
extern const Symbol kPropKeyDialogDebuggingMode;
// Handle<PropertySet>: how the Dlg system presents choices.
extern const Symbol kPropKeyChoicePresentationProperties;
// String.
extern const Symbol kPropKeyDefaultGameLogicProperties;
// DCArray<String>: the remote-sync file systems loaded at start-up.
extern const Symbol kPropKeySynchFsManagerLoadOnBoot;

// ---- Renderer switches ("rendering_system.prop", bool) ----
extern const Symbol kPropKeyGammaCorrect;
extern const Symbol kPropKeyForcedAlphaEnablesZWrites;
extern const Symbol kPropKeyLegacyLightLimits;
extern const Symbol kPropKeyAutomaticAlphaSort;
extern const Symbol kPropKeyExtendedSpecular;

// ---- Animated values ----
// The root-motion values of an animation.
extern const Symbol kAnimValueAbsoluteNode;
extern const Symbol kAnimValueRelativeNode;
// A sound's pan and pitch.
extern const Symbol kAnimValuePan;
extern const Symbol kAnimValuePitch;

// ---- The movie-player agent module's keys ----
extern const Symbol kPropKeyMovieName;
extern const Symbol kPropKeyMovieTextureName;
extern const Symbol kPropKeyMovieLooping;
extern const Symbol kPropKeyMoviePlaying;
extern const Symbol kPropKeyMovieVolumeScale;

// ---- Names the Dlg node classes, chores and lip sync read ----
// The element lists of the Dlg node classes.
extern const Symbol kDlgKeyCases;
extern const Symbol kDlgKeyElements;
extern const Symbol kDlgKeyPElements;
// The control values of a chore resource and of lip sync.
extern const Symbol kAnimValueTime;
extern const Symbol kAnimValueContribution;
extern const Symbol kAnimValueAdditive;

// ---- Other names (texts: they own no memory, so they are ready before any initialiser runs) ----
// The engine-wide platform settings and their keys. The per-language keys are also read with a blank and
// a language name after them ("Save Game Title french").
inline constexpr const char* kPlatformSettingsFile = "prefs_platform.prop";
inline constexpr const char* kPlatformKeySaveGameFile = "Save Game File"; // String; kDefaultSaveGameFile
inline constexpr const char* kPlatformKeySaveGameTitle = "Save Game Title";
inline constexpr const char* kPlatformKeySaveGameSubtitle = "Save Game Subtitle";
inline constexpr const char* kPlatformKeySaveGameDescription = "Save Game Description";
inline constexpr const char* kPlatformKeyGlobalDataTitle = "Global Data Title";
inline constexpr const char* kPlatformKeyGlobalDataSubtitle = "Global Data Subtitle";
inline constexpr const char* kPlatformKeyGlobalDataDescription = "Global Data Description";
inline constexpr const char* kPlatformKeySaveGameSize = "Save Game Size";
inline constexpr const char* kPlatformKeyRequireSignIn = "Require Sign In";
inline constexpr const char* kPlatformKeyResetTexture = "Reset Texture";
inline constexpr const char* kDefaultSaveGameFile = "CVG";
// The HTTP layer's settings (Strings).
inline constexpr const char* kPlatformKeyHttpServiceHosts = "HTTP Service Hosts";
inline constexpr const char* kPlatformKeyHttpExtraCaFile = "HTTP CA File";
inline constexpr const char* kPlatformKeyHttpSyncHost = "HTTP Sync Host";
inline constexpr const char* kPlatformKeyHttpUserAgent = "HTTP User Agent";
inline constexpr const char* kPlatformKeyHttpSteamUserAgent = "HTTP Steam User Agent";
// The host the internet check resolves (empty: no check, the answer is false).
inline constexpr const char* kPlatformKeyWebHostName = "Web Host Name";
inline constexpr const char* kDefaultHttpUserAgent = "XAUTH_CV_PC_UA";
inline constexpr const char* kDefaultHttpSteamUserAgent = "XAUTH_CV_PCSTM_UA";
// The script function the frame step calls after its updates while the switch is on.
inline constexpr const char* kPostUpdateFunction = "EnginePostUpdate";
// The acting system's map of actors to agents (a property key).
inline constexpr const char* kActorToAgentMapKey = "Actor to Agent Map";
// The authoring database's one preference the engine reads (GetSqlUseOnlyLocalDatabase).
inline constexpr const char* kSqlUseOnlyLocalDatabaseKey = "SQL Use Only Local Database";
// The key of an agent's run-time visibility.
inline constexpr const char* kRuntimeVisibleKey = "Runtime: Visible";
inline constexpr const char* kModuleAnimationFile = "module_animation.prop";
// Keys of sound data.
inline constexpr const char* kSoundLengthKey = "Sound Length";
inline constexpr const char* kNumberOfSoundsKey = "Number of Sounds";
// The note collection of the What's-New notes: "WhatsNew." and the notes' extension.
inline constexpr const char* kWhatsNewNotesName = "WhatsNew.note";
