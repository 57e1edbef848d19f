// The ".note" form and the notes inside other resources: operation 20 of a note and of a collection,
// and their type descriptions.
#include "foundation/Console.h"
#include "game/logic/DamagedStream.h"
#include "game/logic/Note.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// Writes the count, or reads one no larger than the bytes left; false (count 0) when it cannot be had.
bool SerializeCount(MetaStream& stream, uint32_t& count) {
    if (stream.IsWrite()) {
        stream.Serialize(count);
        return !stream.HasError();
    }
    // The bound on the count keeps a damaged value from driving the callers' loops, which make one
    // object for each element counted.
    if (meta_container::ReadCount(stream, count))
        return true;
    // Zeroed so that a failed read leaves no half-read number with the caller.
    count = 0;
    return false;
}

// Bridges the untyped operation table to the note's own method: ud carries the stream, and a null
// object or stream fails. The cast from void* adjusts nothing, so obj must point at the Note
// itself and not at one of its two UID bases.
int NoteSerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    return static_cast<Note*>(obj)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed : eMetaOp_Fail;
}

int NoteCollectionSerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    return static_cast<NoteCollection*>(obj)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed
                                                                                       : eMetaOp_Fail;
}

// Two operations other subsystems ask a note for; they only answer that they are done.
constexpr int32_t kMetaOpNoteMarkerA = 4;
constexpr int32_t kMetaOpNoteMarkerB = 32;
int Succeed(void*, Desc*, Member*, void*) {
    return eMetaOp_Succeed;
}

} // namespace

bool Note::Serialize(MetaStream& stream) {
    if (stream.IsWrite())
        return SerializeMembers(stream);
    // Read whole or not at all: a damaged stream leaves this note as it was.
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    // A write has already returned, so this scratch note serves reads only. Its destructor frees
    // whatever entries had arrived, on both the failing and the good path.
    Note read;
    if (!read.SerializeMembers(stream)) {
        // Marks the stream itself, so that an enclosing read which checks HasError stops too.
        stream.SetError();
        ReportDamagedStream(mark, "The note", stream);
        return false;
    }
    const String path(stream.GetPath());
    const String fileName = path.GetFileNameWithoutExtension();
    // Only a note in a file of its own is renamed; notes embedded in other resources keep their
    // stored names. For a file Intro.note, a stored "intro" stays as it is, while a stored "Outro"
    // becomes "Intro".
    if (path.GetExtension().EqualsIgnoreCase(kExtension) && !fileName.EqualsIgnoreCase(read.mName.View())) {
        ConsoleLine(eConsoleError, "") << "The note " << ConsoleFileName(path.View()) << " is named "
                                       << read.mName << " inside: it takes the file's name";
        read.mName = fileName;
    }
    // Replaces the old entries with deep copies, so the scratch note can delete its own
    // afterwards.
    Assign(read);
    return true;
}

bool Note::SerializeMembers(MetaStream& stream) {
    const bool reading = stream.IsRead();
    // The default operation is called directly because the one registered for Note is
    // NoteSerialize, which would lead back here. It handles the bases and mName; mEntries is
    // flagged out of it and follows by hand as a count and then the entries.
    bool ok = DefaultMetaOperation_Serialize(this, ::GetMetaClassDescription<Note>(), nullptr, &stream) !=
              eMetaOp_Fail;
    uint32_t count = uint32_t(mEntries.GetSize());
    ok = ok && SerializeCount(stream, count);
    // Entries read meanwhile take ids from the generator; what was stored is put back at the end.
    const int32_t nextStored = GetNextUniqueID(true);
    MetaClassDescription* const entryType = ::GetMetaClassDescription<Entry>();
    for (uint32_t i = 0; ok && i < count; ++i) {
        Entry* entry = nullptr;
        if (reading) {
            entry = new Entry;
            // A provisional id: the entry's table includes its UID::Owner base, so reading the
            // entry below can replace it with the stored one.
            entry->miUniqueID = GetNextUniqueID(true);
            // The note owns the entry before its bytes are read, so an entry that fails halfway is
            // still freed with the note.
            mEntries.PushBack(Ptr<Entry>(entry));
        } else {
            entry = mEntries[int(i)].get();
        }
        ok = DefaultMetaOperation_Serialize(entry, entryType, nullptr, &stream) != eMetaOp_Fail;
    }
    // Reached by writes and failed reads as well, since the call above advanced the generator in
    // those cases too. Without it, merely saving a note would change its next id.
    miNextUniqueID = nextStored;
    return ok && !stream.HasError();
}

bool NoteCollection::Serialize(MetaStream& stream) {
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    // The default operation below reads the stored next id straight into this collection, so the
    // old value is kept for a failed read to put back.
    const int32_t nextBefore = miNextUniqueID;
    bool ok = DefaultMetaOperation_Serialize(this, ::GetMetaClassDescription<NoteCollection>(), nullptr,
                                             &stream) != eMetaOp_Fail;
    uint32_t count = uint32_t(mNotes.size());
    ok = ok && SerializeCount(stream, count);
    if (stream.IsWrite()) {
        // Only the notes are written, not their map keys: a read takes each key from the note's
        // own id.
        for (auto it = mNotes.begin(); ok && it != mNotes.end(); ++it)
            ok = it->second->Serialize(stream);
        return ok && !stream.HasError();
    }
    // Notes read wait here until all of them read well: a damaged stream adds none.
    NoteCollection read;
    for (uint32_t i = 0; ok && i < count; ++i) {
        Note* const note = new Note;
        // The result is not acted on until the note sits in its slot, so a note that failed is
        // freed with the scratch collection like the others.
        ok = note->Serialize(stream);
        // Two notes of one id: the later one stays.
        Ptr<Note>& slot = read.mNotes[note->miUniqueID];
        // For a new id the slot is empty and the delete does nothing; for a repeated one it frees
        // the earlier note.
        delete slot.get();
        slot = note;
    }
    ok = ok && !stream.HasError();
    if (!ok) {
        miNextUniqueID = nextBefore;
        stream.SetError();
        ReportDamagedStream(mark, "The notes of", stream);
        return false;
    }
    // The notes read are merged into those already held. A collection with ids 1 and 2 that reads
    // 2 and 3 ends with its old 1, the new 2 and 3, and its old 2 is deleted.
    for (auto& [id, note] : read.mNotes) {
        Ptr<Note>& slot = mNotes[id];
        delete slot.get();
        slot = note;
    }
    // This collection owns the notes now. Emptying the scratch map keeps its destructor from
    // deleting them a second time.
    read.mNotes.clear();
    return true;
}

template <> struct MetaTypeTable<Note::Entry> {
    static constexpr const char* kName = "class Note::Entry";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Note::Entry, UID::Owner>("Baseclass_UID::Owner"),
        MetaMember<&Note::Entry::mAuthor>("mAuthor"),
        MetaMember<&Note::Entry::mStamp>("mStamp"),
        MetaMember<&Note::Entry::mCategory>("mCategory"),
        MetaMember<&Note::Entry::mText>("mText"),
    };
};

// The entries and notes are written by their owners' operations, never as pointers.
template <> struct MetaTypeTable<Ptr<Note::Entry>> {
    static constexpr const char* kName = "class Ptr<class Note::Entry>";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
};
template <> struct MetaTypeTable<Ptr<Note>> {
    static constexpr const char* kName = "class Ptr<class Note>";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
};

template <> struct MetaTypeTable<Note> {
    static constexpr const char* kName = "class Note";
    static constexpr const char* kExtension = Note::kExtension;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, NoteSerialize},
        {kMetaOpNoteMarkerA, Succeed},
        {kMetaOpNoteMarkerB, Succeed},
    };
    // mEntries is listed but flagged out of the default operation, because SerializeMembers writes
    // the entries itself; without the flag they would be handled in both places.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Note, UID::Generator>("Baseclass_UID::Generator"),
        MetaBaseClass<Note, UID::Owner>("Baseclass_UID::Owner"),
        MetaMember<&Note::mEntries>("mEntries").With(eMemberFlag_NotSerialized),
        MetaMember<&Note::mName>("mName"),
    };
};

template <> struct MetaTypeTable<NoteCollection> {
    static constexpr const char* kName = "class NoteCollection";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, NoteCollectionSerialize}};
    // mNotes is flagged out for the same reason: NoteCollection::Serialize writes the count and
    // the notes after the default operation.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<NoteCollection, UID::Generator>("Baseclass_UID::Generator"),
        MetaMember<&NoteCollection::mNotes>("mNotes").With(eMemberFlag_NotSerialized),
    };
};

// These getters instantiate the tables, so they must stay below the MetaTypeTable specializations
// they use.
template <> MetaClassDescription* GetMetaClassDescription<Note::Entry>() {
    return MetaClassDescriptionFromTable<Note::Entry>();
}
template <> MetaClassDescription* GetMetaClassDescription<Ptr<Note::Entry>>() {
    return MetaClassDescriptionFromTable<Ptr<Note::Entry>>();
}
template <> MetaClassDescription* GetMetaClassDescription<Ptr<Note>>() {
    return MetaClassDescriptionFromTable<Ptr<Note>>();
}
template <> MetaClassDescription* GetMetaClassDescription<Note>() {
    return MetaClassDescriptionFromTable<Note>();
}
template <> MetaClassDescription* GetMetaClassDescription<NoteCollection>() {
    return MetaClassDescriptionFromTable<NoteCollection>();
}
