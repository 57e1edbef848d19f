// PhonemeTable: the ".ptable" resource, which names for every phoneme (a mouth shape such as "AA" or
// "MM") the animation or chore that shows it on a face, with a relative priority. Both lip-sync
// generations read it; the script function that adds a phoneme's animation writes it.
#pragma once
#include <cstdint>

#include "anim/AnimOrChore.h"
#include "foundation/Map.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class Animation;
class Chore;
class PlaybackController;
struct PhonemeKey;
template <class T> class Ptr;

// The agent property naming an agent's phoneme table (both lip-sync systems read it).
inline const Symbol kPhonemeTableKey("Phoneme Table");

class PhonemeTable {
public:
    static constexpr const char* kExtension = "ptable";
    // The row of a table's chore that plays on whichever agent the chore is given.
    static constexpr const char* kDefaultRow = "default";
    // The phonemes a new table lists, each with an empty entry.
    static constexpr const char* kDefaultPhonemes[] = {"AA", "EE", "I",  "O",  "U",  "MM",
                                                       "FV", "TH", "LL", "NN", "SH", "Default"};
    // The phoneme whose entry is the face at rest under every other one.
    static constexpr const char* kDefaultPhoneme = "Default";

    struct PhonemeEntry {
        AnimOrChore mAnimation;
        int32_t mRelativePriority = 0;

        bool operator==(const PhonemeEntry&) const = default;
    };

    // An empty name and the twelve default phonemes.
    PhonemeTable();

    // The phoneme's entry (made, with priority 0, when missing) shows only that animation, or only that
    // chore, unlocked; an existing entry keeps its priority.
    void SetEntryAnimation(const Symbol& phoneme, const Handle<Animation>& animation);
    void SetEntryChore(const Symbol& phoneme, const Handle<Chore>& chore);
    // The name of the entry's animation, else its chore; empty without an entry.
    String GetEntryName(const Symbol& phoneme) const;
    // The length of the entry's resource (loaded on demand); 0 without an entry.
    float GetEntryLength(const Symbol& phoneme) const;
    // Every phoneme whose entry resolves to a loaded animation or chore, in the table's order.
    void CollectValidPhonemes(Set<Symbol>& out) const;
    // Every entry's animation made available (loaded through the cache when needed), else its chore.
    // Whether each one loaded is not asked.
    void LoadEntryAnimations() const;

    String mName;
    Map<Symbol, PhonemeEntry> mAnimations;
};

// A key of a damaged track may hold a fade, hold or weight that is no finite number; both lip-sync
// generations show nothing for it (its envelope would never end, or would weigh the mouth by NaN).
bool IsPlayablePhonemeKey(const PhonemeKey& key);

// "class PhonemeTable" (extension "ptable"): members "mName" (tagged) and "mAnimations"; operations 20
// (a failed or damaged read leaves the table as it was and writes one console error), 22, 13 and 54.
template <> MetaClassDescription* GetMetaClassDescription<PhonemeTable>();
// "struct PhonemeTable::PhonemeEntry": members "mAnimation" and "mRelativePriority".
template <> MetaClassDescription* GetMetaClassDescription<PhonemeTable::PhonemeEntry>();
