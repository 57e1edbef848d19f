// The exchange node: one spoken or shown step of a conversation, a list of entries that each name a line
// or a note, the chore that acts it out, and the notes and lines it owns (made on demand, stored after
// its members); also the process-wide agent remap of the chores exchange nodes play.
#pragma once
#include <cstdint>

#include "dialog/DlgNodeKind.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/String.h"
#include "object/Handle.h"

class Chore;
class DlgLine;
class DlgLineCollection;
class NoteCollection;

// Bits of the node's mFlags: which of the two collections exists.
inline constexpr uint32_t kDlgExchangeFlag_Notes = 0x1;
inline constexpr uint32_t kDlgExchangeFlag_Lines = 0x2;

// Stream: "mPriority", "mhChore", "Baseclass_DlgNode", "mEntries", then the notes when bit 0x1 of mFlags
// is set and the lines when bit 0x2 is. A collection found empty when the node is stored goes first
// (with its bit and the entries that named it). A copy holds copies of both collections.
class DlgNodeExchange : public DlgNodeKind<DlgNodeExchange, 4> {
public:
    // One step in playing order: a line or a note by its id in its collection.
    class Entry {
    public:
        enum EntryType : int32_t { eLine = 1, eNote = 2 };
        int32_t mID = 0;
        int32_t mType = 0; // a new entry names nothing until it is given a type
    };

    DlgNodeExchange() = default;
    DlgNodeExchange(const DlgNodeExchange& other);
    ~DlgNodeExchange() override;

    // The lines' proxy ids (id order); answers the number of lines, 0 without a line collection.
    int CollectLangResIDs(Set<uint32_t>& ids) override;

    // The collection, made empty (and its bit set) when absent.
    NoteCollection* GetOrCreateNotes();
    DlgLineCollection* GetOrCreateLines();
    // The collections as they are: null when absent.
    NoteCollection* GetNotes() const { return mpNotes; }
    DlgLineCollection* GetLines() const { return mpLines; }
    // Drops the collection, clears its bit and purges the entries.
    void ReleaseNotes();
    void ReleaseLines();
    // Appends the ids of the entries of the type in entry order; answers how many.
    int GetEntryIDsOfType(int32_t type, DCArray<int32_t>& out) const;
    // The line of the id; makes the line collection when absent. Null when it holds no such line.
    DlgLine* GetLine(int32_t id);
    // Removes the note and line entries whose note or line is missing, keeping the order of the rest;
    // entries of another type stay.
    void PurgeEntries();
    // Drops a collection that holds nothing (as storing the node does).
    void ReleaseEmptyCollections();

    float mPriority = 9900.0f;
    Handle<Chore> mhChore;
    DCArray<Entry> mEntries;

private:
    NoteCollection* mpNotes = nullptr;
    DlgLineCollection* mpLines = nullptr;
};

// The agent remap of the chores exchange nodes play: empty at start, process-wide, main thread only.
Map<String, String>& GetExchangeChoreAgentRemap();
// Replaces it by a copy (given itself, nothing changes).
void SetExchangeChoreAgentRemap(const Map<String, String>& remap);
void ClearExchangeChoreAgentRemap();

// "class DlgNodeExchange": "mPriority", "mhChore", "Baseclass_DlgNode", "mEntries"; its own operations 20
// (the collections after the members) and 28.
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeExchange>();
// "class DlgNodeExchange::Entry": "mID", "mType" (eLine 1, eNote 2).
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeExchange::Entry>();
