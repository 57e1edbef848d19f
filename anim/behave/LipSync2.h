// LipSync2: the second-generation lip sync. With the preference "Enable LipSync 2.0" on, a voice line's
// whole phoneme track becomes a chore ahead of playback: one resource per phoneme key (the phoneme's
// animation or chore from the agent's phoneme table) with a contribution curve that fades it in, holds
// it and fades it out at the key's time, over the table's "Default" face. The chore plays on a child of
// the line's controller, so it follows the line's time and end; a table switched during a line
// cross-fades to the new table's chore over 0.25 s. Generated chores are cached by name and shared by
// every later line with the same lip-sync animation and table. Main thread only.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "anim/behave/PhonemeTable.h"
#include "foundation/Map.h"
#include "foundation/Periodic.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class Animation;
class Chore;
class PlaybackController;
class PropertySet;

class LipSync2 final : public Periodic {
public:
    static constexpr const char* kPreferencesName = "prefs_lipsync2.prop";
    static constexpr const char* kEnableKey = "Enable LipSync 2.0";
    // The priority the generated chores play at.
    static constexpr int32_t kChorePriority = 11000;
    // How long a table switch cross-fades.
    static constexpr float kTableFadeTime = 0.25f;
    // The ramps of the "Default" face at either end of the line's phonemes.
    static constexpr float kBaseRampTime = 0.25f;

    // One voice line: its speaker, its controller (null once the line ended), its lip-sync animation and
    // one controller per phoneme table used during it.
    class PhonemeAnimationData {
    public:
        PhonemeAnimationData() = default;
        PhonemeAnimationData(const PhonemeAnimationData&) = delete;
        PhonemeAnimationData& operator=(const PhonemeAnimationData&) = delete;
        ~PhonemeAnimationData();

        // Takes the voice controller and hears of its end; the first call's agent and animation stay.
        void Init(Agent* agent, PlaybackController* voice, const Handle<Animation>& animation);
        // The old table's controller fades to 0 and the new one's (made when missing) to 1, over 0.25 s;
        // only while the line plays. False when the speaker ended as the new chore started (a speaker
        // that is a camera has the chore's layer pushed, which runs the camera-change callbacks, and one
        // may delete it with its module and this line): the caller then touches nothing more.
        bool SwitchTable(const Handle<PhonemeTable>& from, const Handle<PhonemeTable>& to);
        // A child of the voice controller, in its time, playing the table's chore for this line with
        // "default" on the speaker; null when the table or its chore does not resolve, or when the
        // speaker ended as the chore started (this line with it).
        PlaybackController* CreateTableController(const Handle<PhonemeTable>& table);
        // The chore of this line's animation and the table (generated once, then found in the cache);
        // `remap` gets "default" mapped to the speaker when a row of that name was made for it.
        Handle<Chore> CreatePhonemeChore(const Handle<PhonemeTable>& table, Map<String, String>& remap);
        // The voice controller ended: every table controller's chore instance goes, and so does the line's
        // hold on the voice controller.
        void OnVoiceEnd(PlaybackController* voice);
        // The fades running on the table controllers advance by the frame time on their own clocks.
        void Update(float frameTime);

        Agent* GetAgent() const { return mpAgent; }
        PlaybackController* GetVoice() const { return mpVoice.get(); }
        const Handle<Animation>& GetAnimation() const { return mhAnimation; }
        // The table's controller, or null.
        PlaybackController* FindTableController(const String& tableName) const;
        int32_t GetTableControllerCount() const { return int32_t(mTableControllers.size()); }

    private:
        Agent* mpAgent = nullptr;
        Ptr<PlaybackController> mpVoice;
        Handle<Animation> mhAnimation;
        // Keyed by the tables' resource names.
        std::map<String, Ptr<PlaybackController>> mTableControllers;
    };

    // The process-wide switch: false at start, set only by the preference key's callbacks.
    static bool IsEnabled();
    static void SetEnabled(bool on);
    // Hangs SetEnabled on the preferences' "Enable LipSync 2.0" key (run once, after the module sets
    // load); it does not run it.
    static void BindPreferenceCallback();
    // Writes "prefs_lipsync2.prop" with the key's default, false (authoring only).
    static bool CreatePreferences();
    // The name of a generated chore: the animation's name, the table's name, then ".chore".
    static String PhonemeChoreName(const String& animation, const String& table);

    LipSync2() = default;
    // The agent and the table; lines belong to one module. The copy binds no keys.
    LipSync2(const LipSync2& other);
    LipSync2& operator=(const LipSync2&) = delete;
    ~LipSync2() override;

    // The module's set-up, run right after the first generation's with the same module set.
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    static LipSync2* Find(Agent& agent);

    // Binds the "Phoneme Table" key of the agent's set and runs it once with its current value.
    void SetAgent(Agent* agent);
    void ClearAgent();
    // Starts lip sync for a line on its controller; nothing when the animation does not resolve.
    void PlayLine(const Handle<Animation>& animation, PlaybackController* voice);
    // Every line cross-fades to the new table; nothing when it does not resolve or is the current one.
    void SetPhonemeTable(const Handle<PhonemeTable>& table);
    // Lines whose voice controller ended are let go; the others' table fades advance.
    void Update() override;

    Agent* GetAgent() const { return mpAgent; }
    const Handle<PhonemeTable>& GetPhonemeTable() const { return mhPhonemeTable; }
    int32_t GetLineCount() const { return int32_t(mLines.size()); }
    PhonemeAnimationData* FindLine(const PlaybackController* voice) const;

private:
    Agent* mpAgent = nullptr;
    Handle<PhonemeTable> mhPhonemeTable;
    // In the order the lines started, so walks over them are reproducible.
    std::vector<std::unique_ptr<PhonemeAnimationData>> mLines;
};

// "LipSync2": no stored members; reflection can create, construct, copy-construct, destroy and delete one.
template <> MetaClassDescription* GetMetaClassDescription<LipSync2>();
