// The engine's constant names: no two share a text, so no key reads or hides another's value; the names
// data files and scripts carry are spelled as they do; the authoring database's local-only preference.
#include "app/EngineKeys.h"

#include "app/EnginePreferences.h"
#include "app/GameEngine.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"

#include "foundation/Symbol.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Gathers the hash of each listed constant in one set and fails on the first one that is already
// there. The list is kept by hand, so a new constant is covered only once it is added here.
TEST(EngineKeys, EveryNameIsItsOwn) {
    // Property, animation value and dialog keys share one table, so a clash between two groups
    // fails just as one inside a group does.
    const Symbol* const keys[] = {
        &kPropKeyVolumeMaster,
        &kPropKeyVolumeMusic,
        &kPropKeyVolumeSound,
        &kPropKeyVolumeVoice,
        &kPropKeyVolumeAmbient,
        &kPropKeyAudioMixMaster,
        &kPropKeyAudioMixMusic,
        &kPropKeyAudioMixSound,
        &kPropKeyAudioMixVoice,
        &kPropKeyAudioMixAmbient,
        &kPropKeyLangRespectVolumeContribution,
        &kPropKeyChoreAgentGroupFilterIncludesNonskeleton,
        &kPropKeyEnableSubtitles,
        &kPropKeyOpenLocalizations,
        &kPropKeyTimedTextMinSeconds,
        &kPropKeyTimedTextSecondsPerLetter,
        &kPropKeyUsageOS,
        &kPropKeyUsageCPU,
        &kPropKeyUsageGPU,
        &kPropKeyUsageLaunchCount,
        &kPropKeyUsageShutdownCount,
        &kPropKeyUsageSessionExecutionTime,
        &kPropKeyUsageTotalExecutionTime,
        &kPropKeyProjectName,
        &kPropKeyWindowed,
        &kPropKeyWindowSize,
        &kPropKeyFullscreenSize,
        &kPropKeyGameWindowPosition,
        &kPropKeyGameWindowName,
        &kPropKeyGameLanguageDatabase,
        &kPropKeyGameLanguage,
        &kPropKeySystemLanguage,
        &kPropKeyEnableDialogSystem20,
        &kPropKeyDialogDebuggingMode,
        &kPropKeyChoicePresentationProperties,
        &kPropKeyDefaultGameLogicProperties,
        &kPropKeySynchFsManagerLoadOnBoot,
        &kPropKeyGammaCorrect,
        &kPropKeyForcedAlphaEnablesZWrites,
        &kPropKeyLegacyLightLimits,
        &kPropKeyAutomaticAlphaSort,
        &kPropKeyExtendedSpecular,
        &kAnimValueAbsoluteNode,
        &kAnimValueRelativeNode,
        &kAnimValuePan,
        &kAnimValuePitch,
        &kPropKeyMovieName,
        &kPropKeyMovieTextureName,
        &kPropKeyMovieLooping,
        &kPropKeyMoviePlaying,
        &kPropKeyMovieVolumeScale,
        &kDlgKeyCases,
        &kDlgKeyElements,
        &kDlgKeyPElements,
        &kAnimValueTime,
        &kAnimValueContribution,
        &kAnimValueAdditive,
    };
    // Holds hashes and not texts: two different texts with the same hash would fail as well, which
    // is right, since a Symbol is compared by its hash.
    std::set<uint64_t> seen;
    for (const Symbol* const key : keys) {
        // A single empty symbol would pass the uniqueness check below, since only a second one
        // would collide with it.
        EXPECT_FALSE(key->IsEmpty());
        // insert gives false in its second member when the hash was in the set already. The
        // failure prints that hash, and the loop goes on, so one run reports every clash.
        EXPECT_TRUE(seen.insert(key->GetCRC()).second) << key->GetCRC();
    }
}

// Symbols hash the lower-cased text: each constant is the symbol of its text as data spells it.
TEST(EngineKeys, SpelledAsTheDataSpellsThem) {
    // These constants are Symbols, so this half compares hashes: "Movie Name" in place of "Movie
    // name" would still pass, a missing space would not.
    const std::pair<const Symbol*, const char*> symbols[] = {
        {&kPropKeyMovieName, "Movie name"},
        {&kPropKeyMovieTextureName, "Movie texture name"},
        {&kPropKeyMovieLooping, "Movie looping"},
        {&kPropKeyMoviePlaying, "Movie playing"},
        {&kPropKeyMovieVolumeScale, "Movie volume scale"},
        {&kDlgKeyCases, "cases"},
        {&kDlgKeyElements, "elements"},
        {&kDlgKeyPElements, "pelements"},
        {&kAnimValueTime, "time"},
        {&kAnimValueContribution, "contribution"},
        {&kAnimValueAdditive, "additive"},
    };
    for (const auto& [symbol, text] : symbols)
        EXPECT_EQ(*symbol, Symbol(text)) << text;
    // These constants are plain C strings and not hashes, so here upper and lower case count too.
    const std::pair<const char*, const char*> texts[] = {
        {kPlatformSettingsFile, "prefs_platform.prop"},
        {kPlatformKeySaveGameFile, "Save Game File"},
        {kPlatformKeySaveGameTitle, "Save Game Title"},
        {kPlatformKeySaveGameSubtitle, "Save Game Subtitle"},
        {kPlatformKeySaveGameDescription, "Save Game Description"},
        {kPlatformKeyGlobalDataTitle, "Global Data Title"},
        {kPlatformKeyGlobalDataSubtitle, "Global Data Subtitle"},
        {kPlatformKeyGlobalDataDescription, "Global Data Description"},
        {kPlatformKeySaveGameSize, "Save Game Size"},
        {kPlatformKeyRequireSignIn, "Require Sign In"},
        {kPlatformKeyResetTexture, "Reset Texture"},
        {kDefaultSaveGameFile, "CVG"},
        {kPlatformKeyHttpServiceHosts, "HTTP Service Hosts"},
        {kPlatformKeyHttpExtraCaFile, "HTTP CA File"},
        {kPlatformKeyHttpSyncHost, "HTTP Sync Host"},
        {kPlatformKeyHttpUserAgent, "HTTP User Agent"},
        {kPlatformKeyHttpSteamUserAgent, "HTTP Steam User Agent"},
        {kDefaultHttpUserAgent, "XAUTH_CV_PC_UA"},
        {kDefaultHttpSteamUserAgent, "XAUTH_CV_PCSTM_UA"},
        {kPostUpdateFunction, "EnginePostUpdate"},
        {kActorToAgentMapKey, "Actor to Agent Map"},
        {kSqlUseOnlyLocalDatabaseKey, "SQL Use Only Local Database"},
    };
    // Compares the characters; EXPECT_EQ on two char pointers would compare their addresses.
    for (const auto& [constant, text] : texts)
        EXPECT_STREQ(constant, text);
}

// "SQL Use Only Local Database" is read from the engine preferences with their parents: false without an
// engine, without the key or with a key of another type; true when a parent holds true.
TEST(EngineKeys, SqlUseOnlyLocalDatabase) {
    // Has to run before CreateBare below, as it is the case without an engine.
    EXPECT_FALSE(GetSqlUseOnlyLocalDatabase());
    RegisterMetaClassDescriptions();
    ASSERT_NE(GameEngine::CreateBare(), nullptr);
    PropertySet* const prefs = GameEngine::GetPreferences();
    ASSERT_NE(prefs, nullptr);
    // The engine exists now, but its preferences do not hold the key yet.
    EXPECT_FALSE(GetSqlUseOnlyLocalDatabase());
    // The test keeps this pointer only to change the keys; the set itself is handed to the object
    // cache in the next statement.
    auto* const defaults = new PropertySet;
    HandleObjectInfo* const record = ObjCacheManager::Get()->AddObject(
        String("sql_defaults.prop"), defaults, GetMetaClassDescription<PropertySet>());
    // The key is only ever set on this parent, never on prefs itself, so a true answer can only
    // have come through the parent.
    prefs->AddParent(Handle<PropertySet>(record));
    // The value is 1 so that a lookup which converted integers would answer true and fail the
    // check.
    defaults->SetKeyValue(Symbol("SQL Use Only Local Database"), int32_t(1));
    EXPECT_FALSE(GetSqlUseOnlyLocalDatabase()) << "an int is no bool";
    // Takes the integer entry out first, so the bool is stored as a new key and the result does
    // not hang on how a set replaces a value of another type.
    defaults->RemoveKey(Symbol("SQL Use Only Local Database"));
    defaults->SetKeyValue(Symbol("SQL Use Only Local Database"), true);
    EXPECT_TRUE(GetSqlUseOnlyLocalDatabase());
    // Unlinks the parent while the engine and its preferences still exist; prefs is not used after
    // DestroyBare.
    prefs->ClearParents();
    // Pairs with CreateBare, so a later test, or a repeat of this one, starts without an engine
    // again.
    GameEngine::DestroyBare();
}

} // namespace
