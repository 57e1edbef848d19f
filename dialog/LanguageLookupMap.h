// The language lookup map (".llm"): which Dlg resource holds the line of a language resource id, as sets
// of an id range and single ids, each with the Dlg's handle. The language lookup asks the map named
// "LanguageLookup.llm" before it searches the loaded language databases.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/Set.h"
#include "foundation/TRange.h"
#include "object/Handle.h"
#include "object/MetaIntrinsics.h"

class Dlg;
class LanguageDB;

class LanguageLookupMap {
public:
    static constexpr const char* kExtension = "llm";
    static constexpr const char* kResourceName = "LanguageLookup.llm";

    // Stream: "mIDRange" (inclusive; the default (0, 0) covers id 0), "mAdditionalIDs", "mhDlg".
    class DlgIDSet {
    public:
        TRange<uint32_t> mIDRange;
        Set<ULong32> mAdditionalIDs;
        Handle<Dlg> mhDlg;
    };

    // The handle of the first set, in array order, whose range covers the id and whose Dlg is present;
    // else the same over the sets' single ids; else an empty handle. Never loads a Dlg.
    Handle<Dlg> FindDlg(uint32_t id) const;
    // The map of the name kResourceName (loaded on first use).
    static Handle<LanguageLookupMap> GetHandle();

    DCArray<DlgIDSet> mIDSets;
};

// The language lookup's hook: the database of the Dlg the map names for the id, null when none.
LanguageDB* FindMappedLanguageDatabase(uint32_t id);

// "class LanguageLookupMap" (extension "llm"): "mIDSets"; its operation 20 is the member-wise default,
// except that a damaged file leaves no sets and is reported once. "class LanguageLookupMap::DlgIDSet":
// "mIDRange", "mAdditionalIDs" (Set<unsigned long>), "mhDlg".
template <> MetaClassDescription* GetMetaClassDescription<LanguageLookupMap>();
template <> MetaClassDescription* GetMetaClassDescription<LanguageLookupMap::DlgIDSet>();
