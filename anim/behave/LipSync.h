// LipSync: the first-generation lip-sync agent module. Every value the agent's "Phoneme" key receives
// (a voice line's phoneme track drives it) starts that phoneme's mouth animation from the agent's
// current phoneme table, weighted by a fade-in, hold and fade-out envelope over the phonemes still
// fading. All phonemes of one table are blended by one set of mixers applied to the agent under one base
// controller. Main thread only.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "anim/behave/PhonemeTable.h"
#include "anim/values/DiscreteValueTypes.h"
#include "foundation/LinkedList.h"
#include "foundation/Periodic.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class Animation;
class PlaybackController;
class PropertySet;

class LipSync final : public Periodic {
public:
    static constexpr const char* kModulePropsName = "module_lipsync.prop";
    // The base controllers of the tables, and idle phonemes.
    static constexpr int32_t kBasePriority = 11000;
    // The first phoneme after an idle frame; each started phoneme takes the next step up.
    static constexpr int32_t kFirstPhonemePriority = 11100;
    static constexpr int32_t kPhonemePriorityStep = 100;

    // One phoneme's playback: in the idle pool (controller stopped, contribution 0) or in the active list
    // (controller playing, contribution following the envelope).
    struct PhonemeInstance : ListNode<PhonemeInstance> {
        Ptr<PlaybackController> mpController;
        Symbol mPhoneme;
        float mElapsed = 0.0f;
        float mFadeIn = 0.0f;
        float mHold = 0.0f;
        float mFadeOut = 0.0f;
        float mTargetContribution = 0.0f;
    };

    // The playback state of one phoneme table for this agent.
    class TableEntry {
    public:
        // Holds the table with one lock on its record; the base controller (named after the table,
        // length 1, looping, priority 11000) at full contribution when `enabled`, else at 0.
        TableEntry(const Handle<PhonemeTable>& table, bool enabled);
        // Kills the base controller, then every phoneme's controller (unless frozen), frees the instances
        // and the mixers, and lets the table's lock go.
        ~TableEntry();
        TableEntry(const TableEntry&) = delete;
        TableEntry& operator=(const TableEntry&) = delete;

        // The mixers applied to the agent under the base controller, which starts.
        void Attach(Agent& agent);
        // A new idle instance of the phoneme: its controller under the base one, its animation's values
        // routed into the mixers; null when the phoneme names nothing that plays on the agent.
        PhonemeInstance* CreatePhonemeInstance(const Symbol& phoneme, Agent* agent);
        // The pool's first idle instance of the key's phoneme (else a new one), started and appended to
        // the active list; null when there is none.
        PhonemeInstance* StartPhoneme(const PhonemeKey& key, Agent* agent);
        // One envelope step for every active instance (the frame time read once), retiring the finished.
        void Update(float frameTime);
        // Out of the active list, stopped and reset, back into the pool.
        void RetirePhoneme(PhonemeInstance* instance);
        // A new instance joins the idle pool under its phoneme.
        void AddToPool(PhonemeInstance* instance) { mPool.emplace(instance->mPhoneme, instance); }

        const Handle<PhonemeTable>& GetTable() const { return mhTable; }
        PlaybackController* GetBaseController() const { return mpBase.get(); }
        const LinkedList<PhonemeInstance>& GetActive() const { return mActive; }
        int32_t GetPoolCount(const Symbol& phoneme) const { return int32_t(mPool.count(phoneme)); }
        int32_t GetPoolSize() const { return int32_t(mPool.size()); }
        const Animation& GetMixerAnimation() const { return *mpMixers; }

    private:
        Handle<PhonemeTable> mhTable;
        std::unique_ptr<Animation> mpMixers;
        Ptr<PlaybackController> mpBase;
        std::multimap<Symbol, PhonemeInstance*> mPool;
        LinkedList<PhonemeInstance> mActive;
    };

    // The weight of an envelope at `elapsed` seconds (fade-in, hold and fade-out times, target weight):
    // Catmull-Rom segments through 0, m, m, 0, so the hold bulges to 1.125 m at its middle.
    static float EnvelopeWeight(float elapsed, float fadeIn, float hold, float fadeOut, float target);

    LipSync() = default;
    // The agent, the key, the enabled state and the priority; the tables are shared with the original.
    // The copy binds no keys.
    LipSync(const LipSync& other);
    LipSync& operator=(const LipSync&) = delete;
    ~LipSync() override;

    // The module's set-up: an agent carrying "module_lipsync.prop" gets one, bound to its keys and
    // attached to its node under the empty Symbol.
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // Writes "module_lipsync.prop" with every key and its default (authoring only).
    static bool CreateModuleProps();
    // The agent's module (object data of its node), or null.
    static LipSync* Find(Agent& agent);

    // Binds the "Phoneme", "Phoneme Override", "Phoneme Table" and "Phoneme Enable" keys of the agent's
    // set and runs them once with their current values.
    void SetAgent(Agent* agent);
    void ClearAgent();
    // The key becomes the current one and starts its phoneme on the current table; a key whose times or
    // weight are not finite numbers (a damaged track) starts nothing.
    void SetPhonemeKey(const PhonemeKey& key);
    void SetPhonemeTable(const Handle<PhonemeTable>& table);
    void SetEnabled(bool on);
    void Update() override;

    Agent* GetAgent() const { return mpAgent; }
    TableEntry* GetCurrentTable() const { return mpCurrentTable; }
    TableEntry* FindTable(const String& name) const;
    int32_t GetTableCount() const { return int32_t(mTables.size()); }
    int32_t GetNextPriority() const { return mNextPriority; }
    const PhonemeKey& GetCurrentKey() const { return mCurrentKey; }
    bool IsEnabled() const { return mbEnabled; }

private:
    // The table's entry with its pool built; null when the table does not resolve, or when a phoneme
    // chore ended the agent (and this module) on the way.
    std::shared_ptr<TableEntry> CreateTableEntry(const Handle<PhonemeTable>& table) const;

    Agent* mpAgent = nullptr;
    TableEntry* mpCurrentTable = nullptr;
    std::map<String, std::shared_ptr<TableEntry>> mTables;
    int32_t mNextPriority = kFirstPhonemePriority;
    PhonemeKey mCurrentKey;
    bool mbEnabled = true;
};

// "LipSync": no stored members; reflection can create, construct, copy-construct, destroy and delete
// one, though its module makes it and its node's object data deletes it.
template <> MetaClassDescription* GetMetaClassDescription<LipSync>();
