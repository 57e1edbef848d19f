// The newer language system: LanguageDB (".landb") of LanguageRes lines (".lang") addressed by unsigned
// 32-bit ids, each with one text and prefix per language (LanguageResLocal), the process-wide list of
// databases, and the lookup of a line by id.
#pragma once
#include <cstdint>

#include "audio/SoundData.h"
#include "foundation/DCArray.h"
#include "foundation/LinkedList.h"
#include "foundation/Map.h"
#include "foundation/TRange.h"
#include "anim/Animation.h"
#include "object/Handle.h"
#include "object/MetaCoreTypes.h"

class LanguageDB;

// Which languages a text is for, or which language a lookup wants: one bit per language of the
// language service (GetLanguageLocalizeFlag).
struct LocalizeInfo {
    Flags mFlags;
};

// One line's prefix (the speaker) and text in the languages its info names.
struct LanguageResLocal {
    String mPrefix;
    String mText;
    LocalizeInfo mLocalInfo;
};

class LanguageRes {
public:
    // The local data that suits the info: the first whose languages include one the info names, else
    // the first there is; null when the line has none.
    const LanguageResLocal* GetLocalData(const LocalizeInfo& info) const;
    // Its text or prefix; empty when the line has no local data.
    String GetText(const LocalizeInfo& info) const;
    String GetPrefix(const LocalizeInfo& info) const;

    uint32_t mID = 0;
    // The id of the line this one stands for (0: none), followed by LanguageDB::FindLanguageRes.
    uint32_t mIDAlias = 0;
    Flags mFlags;
    Handle<Animation> mhAnimation;
    Handle<SoundData> mhVoiceData;
    DCArray<LanguageResLocal> mLocalData;
};

// What the dialog library adds to the lookup. Defaults: no lookup map, one alias step.
struct LanguageLookupHooks {
    // The database of the Dlg that the language lookup map names for the id (LanguageLookupMap::FindDlg),
    // searched before the list; null when none.
    LanguageDB* (*FindMappedDatabase)(uint32_t id) = [](uint32_t) -> LanguageDB* { return nullptr; };
    // The Dlg manager's endless alias chain option (bit 0x1 of its option word).
    bool (*IsEndlessAliasChainAllowed)() = [] { return false; };
};
extern LanguageLookupHooks gLanguageLookupHooks;

// Every database is in the process-wide list from construction (copies too) until it is destroyed or
// unlinked; the list is searched oldest first. Main thread only.
class LanguageDB : public ListNode<LanguageDB> {
public:
    LanguageDB();
    LanguageDB(const LanguageDB& other);
    LanguageDB& operator=(const LanguageDB& other);
    ~LanguageDB();

    // The line of the id and, in *outDatabase (when given), the database that holds it: from the
    // mapped database, else the first database of the list that has it. A line with an alias stands
    // for the line of that id: one step is taken, or the whole chain while the endless option is set
    // (a chain that comes back to an id it passed, or reaches an id without line, gives null). Null
    // for id 0 and for an id without line.
    static LanguageRes* FindLanguageRes(uint32_t id, LanguageDB** outDatabase);
    // How many databases the list holds.
    static int32_t GetListedCount();

    // This database's own line of the id; null when it has none.
    LanguageRes* FindResource(uint32_t id);
    // The language that texts are chosen for: the current localisation language.
    LocalizeInfo GetLocalizeInfo() const;
    // Empties the lines, the registry and the id ranges.
    void Clear();
    // Leaves the list (nothing when it is not in it); the database is found by no lookup any more.
    void Unlink();

    // Bit 0 is tested by the Dlg inspection operations.
    Flags mFlags;
    Map<uint32_t, LanguageRes> mLanguageResources;
    // The id ranges given to this database for new lines.
    DCArray<TRange<uint32_t>> mIDRanges;
    // Names registered with the database, each with a number.
    Map<String, int32_t> mRegistry;
};

// "struct LocalizeInfo": "mFlags". "struct LanguageResLocal": "mPrefix", "mText", "mLocalInfo".
template <> MetaClassDescription* GetMetaClassDescription<LocalizeInfo>();
template <> MetaClassDescription* GetMetaClassDescription<LanguageResLocal>();
// "lang": "mID", "mIDAlias" (unsigned long), "mFlags", "mhAnimation", "mhVoiceData", "mLocalData".
template <> MetaClassDescription* GetMetaClassDescription<LanguageRes>();
// "landb": "mFlags", "mLanguageResources", "mIDRanges", "mRegistry"; operation 20 reads the members and
// refuses a line stored under an id other than its own.
template <> MetaClassDescription* GetMetaClassDescription<LanguageDB>();
