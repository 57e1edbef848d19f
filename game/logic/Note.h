// Notes: authoring comments attached to content. A note is a named list of entries (author, time stamp,
// category, text); a NoteCollection keeps notes by id inside other resources; categories live in one
// registry for the engine.
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/DCArray.h"
#include "foundation/DateStamp.h"
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/UID.h"
#include "object/MetaClassGetter.h"

class MetaStream;

// Main thread only. A note owns its entries and a collection its notes: copies are deep.
class Note : public UID::Generator, public UID::Owner {
public:
    // The resource extension a note file carries; such a file names its note.
    static constexpr const char* kExtension = "note";

    class Entry : public UID::Owner {
    public:
        String mAuthor;
        DateStamp mStamp; // the local time when made
        String mCategory;
        String mText;
    };

    Note() = default;
    Note(const Note& other) : UID::Generator(), UID::Owner() { Assign(other); }
    Note& operator=(const Note& other) {
        Assign(other);
        return *this;
    }
    ~Note() override { ClearEntries(); }

    // This note's entries go; the name, a copy of each of the other's entries (ids included), its
    // generator's next id and its own id come.
    void Assign(const Note& other);
    // A new entry at the end with the generator's next id.
    Entry& AddEntry();
    // Deletes the entries, first to last.
    void ClearEntries();

    // Operation 20, both directions: the ids and the name, then the entries. A read keeps the generator's
    // next id that was stored whatever ids the entries carry, and a ".note" file whose base name differs
    // from the stored name (letter case aside) names the note after the file, with a console line.
    // A read leaves the note as it was when the stream is damaged, and reports that once.
    bool Serialize(MetaStream& stream);

    DCArray<Ptr<Entry>> mEntries;
    String mName;

private:
    // The bases and the name, then the entries, into this note as it is.
    bool SerializeMembers(MetaStream& stream);
};

class NoteCollection : public UID::Generator {
public:
    NoteCollection() = default;
    NoteCollection(const NoteCollection& other) : UID::Generator() { Assign(other); }
    NoteCollection& operator=(const NoteCollection& other) {
        Assign(other);
        return *this;
    }
    ~NoteCollection() override { Clear(); }

    // The note of that id, null when none.
    Note* Find(int32_t id) const;
    // A new empty note under the generator's next id; answers the id (and the note through `out`).
    int32_t AddNote(Note** out = nullptr);
    // Deletes the note of that id; false, changing nothing, when there is none.
    bool RemoveNote(int32_t id);
    // Adds every note's id, after emptying `ids` when asked.
    void GetNoteIDs(Set<int32_t>& ids, bool clearFirst) const;
    // Deletes every note.
    void Clear();
    // Clear, then a copy of each of the other's notes under the copy's own id (of two notes with one
    // id, the later), and its next id.
    void Assign(const NoteCollection& other);

    // Operation 20, both directions: the next id, then the notes in ascending id order, each through
    // the note's operation; a read stores each note under its own id. A damaged stream changes nothing
    // and is reported once.
    bool Serialize(MetaStream& stream);

    Map<int32_t, Ptr<Note>> mNotes;
};

// The categories that note entries name, one registry for the engine, keyed by name.
class NoteCategory : public UID::Owner {
public:
    // A category with the registry's next id, unless one of that name exists (letter case aside): that is
    // reported and nothing changes. False then.
    static bool Add(const String& name, const Color& color);
    static const Map<String, NoteCategory>& GetRegistry();
    // Empties the registry (shutdown).
    static void ClearRegistry();

    String mName;
    Color mColor;
};

template <> MetaClassDescription* GetMetaClassDescription<Note>();
template <> MetaClassDescription* GetMetaClassDescription<Note::Entry>();
template <> MetaClassDescription* GetMetaClassDescription<NoteCollection>();
template <> MetaClassDescription* GetMetaClassDescription<Ptr<Note::Entry>>();
template <> MetaClassDescription* GetMetaClassDescription<Ptr<Note>>();
