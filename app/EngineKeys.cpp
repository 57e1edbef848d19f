// The texts of the engine's constant names.
#include "app/EngineKeys.h"

#include "foundation/Symbol.h"

// Defines the shared Symbol constants that other units use as property keys and value names, so
// that a text is spelled in one place only. The include of EngineKeys.h has to come first, because
// a const object at namespace scope is private to its unit unless an earlier declaration makes it
// extern. The language sets no order between dynamic initialisers of different units, so another
// global's initialiser cannot count on these being ready.
const Symbol kPropKeyVolumeMaster("Volume Master");
const Symbol kPropKeyVolumeMusic("Volume Music");
const Symbol kPropKeyVolumeSound("Volume Sound");
const Symbol kPropKeyVolumeVoice("Volume Voice");
const Symbol kPropKeyVolumeAmbient("Volume Ambient");
// Same five endings as the volume keys, but separate entries: "Volume Music" and "Audio Mix Music"
// hold independent values.
const Symbol kPropKeyAudioMixMaster("Audio Mix Master");
const Symbol kPropKeyAudioMixMusic("Audio Mix Music");
const Symbol kPropKeyAudioMixSound("Audio Mix Sound");
const Symbol kPropKeyAudioMixVoice("Audio Mix Voice");
const Symbol kPropKeyAudioMixAmbient("Audio Mix Ambient");
const Symbol kPropKeyLangRespectVolumeContribution("Lang Respect Volume Contribution");
// GameEngine::Initialize sets the engine member of this name to true before the preferences are
// loaded.
const Symbol
    kPropKeyChoreAgentGroupFilterIncludesNonskeleton("Chore Agent Group Filter Includes Nonskeleton");
const Symbol kPropKeyEnableSubtitles("Enable Subtitles");
const Symbol kPropKeyOpenLocalizations("Open Localizations");
const Symbol kPropKeyTimedTextMinSeconds("Timed Text Min Seconds");
const Symbol kPropKeyTimedTextSecondsPerLetter("Timed Text Seconds Per Letter");
const Symbol kPropKeyUsageOS("Usage OS");
const Symbol kPropKeyUsageCPU("Usage CPU");
const Symbol kPropKeyUsageGPU("Usage GPU");
// RecordLaunchUsage reads this into a variable preset to 0 and stores the next count, so changing
// the text would lose the count saved under the old one.
const Symbol kPropKeyUsageLaunchCount("Usage Launch Count");
const Symbol kPropKeyUsageShutdownCount("Usage Shutdown Count");
const Symbol kPropKeyUsageSessionExecutionTime("Usage Session Execution Time");
const Symbol kPropKeyUsageTotalExecutionTime("Usage Total Execution Time");
const Symbol kPropKeyProjectName("Project Name");

const Symbol kPropKeyWindowed("Windowed");
const Symbol kPropKeyWindowSize("Window Size");
const Symbol kPropKeyFullscreenSize("Fullscreen Size");
const Symbol kPropKeyGameWindowPosition("Game Window Position");
const Symbol kPropKeyGameWindowName("Game Window Name");

const Symbol kPropKeyGameLanguageDatabase("Game Language Database");
const Symbol kPropKeyGameLanguage("Game Language");
const Symbol kPropKeySystemLanguage("System Language");
// The text cannot be rebuilt from the constant's name: it has an apostrophe and lower-case words.
const Symbol kPropKeyStripDirectorsComments("Strip director's comments");
const Symbol kPropKeyEnableDialogSystem20("Enable Dialog System 2.0");
const Symbol kPropKeyDialogDebuggingMode("Dialog Debugging Mode");
const Symbol kPropKeyChoicePresentationProperties("Choice Presentation Properties");
const Symbol kPropKeyDefaultGameLogicProperties("Default Game Logic Properties");
// Here too the text differs from the name, with a spaced hyphen in the middle.
const Symbol kPropKeySynchFsManagerLoadOnBoot("SynchFs Manager - Load on Boot");

const Symbol kPropKeyGammaCorrect("Gamma Correct");
const Symbol kPropKeyForcedAlphaEnablesZWrites("Forced Alpha Enables Z Writes");
const Symbol kPropKeyLegacyLightLimits("Legacy Light Limits");
const Symbol kPropKeyAutomaticAlphaSort("Automatic Alpha Sort");
const Symbol kPropKeyExtendedSpecular("Extended Specular");

const Symbol kAnimValueAbsoluteNode("absoluteNode");
const Symbol kAnimValueRelativeNode("relativeNode");
const Symbol kAnimValuePan("pan");
const Symbol kAnimValuePitch("pitch");

const Symbol kPropKeyMovieName("Movie name");
const Symbol kPropKeyMovieTextureName("Movie texture name");
const Symbol kPropKeyMovieLooping("Movie looping");
const Symbol kPropKeyMoviePlaying("Movie playing");
const Symbol kPropKeyMovieVolumeScale("Movie volume scale");

const Symbol kDlgKeyCases("cases");
const Symbol kDlgKeyElements("elements");
const Symbol kDlgKeyPElements("pelements");
// Only the text reaches the Symbol, so the prefix kAnimValue does not keep a plain word such as
// "time" apart from the same word used elsewhere.
const Symbol kAnimValueTime("time");
const Symbol kAnimValueContribution("contribution");
const Symbol kAnimValueAdditive("additive");
