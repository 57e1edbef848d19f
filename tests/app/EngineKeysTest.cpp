// The engine's constant names: no two share a text, so no key reads or hides another's value.
#include "app/EngineKeys.h"

#include "foundation/Symbol.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(EngineKeys, EveryNameIsItsOwn) {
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
    };
    std::set<uint64_t> seen;
    for (const Symbol* const key : keys) {
        EXPECT_FALSE(key->IsEmpty());
        EXPECT_TRUE(seen.insert(key->GetCRC()).second) << key->GetCRC();
    }
}

} // namespace
