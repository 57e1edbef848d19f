// Notes: entries of a note, notes of a collection (both owned, copied deeply), and the registry of
// note categories.
#include "game/logic/Note.h"

#include "foundation/Console.h"

void Note::Assign(const Note& other) {
    if (this == &other)
        return;
    ClearEntries();
    mName = other.mName;
    for (const Ptr<Entry>& entry : other.mEntries)
        mEntries.PushBack(Ptr<Entry>(new Entry(*entry)));
    miNextUniqueID = other.miNextUniqueID;
    miUniqueID = other.miUniqueID;
}

Note::Entry& Note::AddEntry() {
    Entry* const entry = new Entry;
    entry->miUniqueID = GetNextUniqueID(true);
    mEntries.PushBack(Ptr<Entry>(entry));
    return *entry;
}

void Note::ClearEntries() {
    for (Ptr<Entry>& entry : mEntries)
        delete entry.get();
    mEntries.Clear();
}

Note* NoteCollection::Find(int32_t id) const {
    const auto it = mNotes.find(id);
    return it == mNotes.end() ? nullptr : it->second.get();
}

int32_t NoteCollection::AddNote(Note** out) {
    // A stored next id may lag behind the notes read with it (a damaged file, or the counter wrapped):
    // ids still held are passed over, so no note is given up for the new one.
    int32_t id = GetNextUniqueID(true);
    while (mNotes.count(id) != 0)
        id = GetNextUniqueID(true);
    Note* const note = new Note;
    note->miUniqueID = id;
    mNotes[id] = note;
    if (out)
        *out = note;
    return note->miUniqueID;
}

bool NoteCollection::RemoveNote(int32_t id) {
    const auto it = mNotes.find(id);
    if (it == mNotes.end())
        return false;
    delete it->second.get();
    mNotes.erase(it);
    return true;
}

void NoteCollection::GetNoteIDs(Set<int32_t>& ids, bool clearFirst) const {
    if (clearFirst)
        ids.clear();
    for (const auto& [id, note] : mNotes)
        ids.insert(id);
}

void NoteCollection::Clear() {
    for (auto& [id, note] : mNotes)
        delete note.get();
    mNotes.clear();
}

void NoteCollection::Assign(const NoteCollection& other) {
    if (this == &other)
        return;
    Clear();
    for (const auto& [id, note] : other.mNotes) {
        Note* const copy = new Note(*note);
        // Two notes of one id under different keys: the later one stays, as a read keeps it.
        Ptr<Note>& slot = mNotes[copy->miUniqueID];
        delete slot.get();
        slot = copy;
    }
    miNextUniqueID = other.miNextUniqueID;
}

namespace {

struct CategoryRegistry {
    Map<String, NoteCategory> mCategories;
    UID::Generator mIds;
};

CategoryRegistry& Registry() {
    // Never destroyed: shutdown empties it, and nothing may reach a destroyed registry at exit.
    static CategoryRegistry& sRegistry = *new CategoryRegistry();
    return sRegistry;
}

} // namespace

bool NoteCategory::Add(const String& name, const Color& color) {
    CategoryRegistry& registry = Registry();
    for (const auto& [key, category] : registry.mCategories)
        if (category.mName.EqualsIgnoreCase(name.View())) {
            ConsoleLine(eConsoleNotice, "") << "The note category " << name << " exists already";
            return false;
        }
    NoteCategory& category = registry.mCategories[name];
    category.miUniqueID = registry.mIds.GetNextUniqueID(true);
    category.mName = name;
    category.mColor = color;
    return true;
}

const Map<String, NoteCategory>& NoteCategory::GetRegistry() {
    return Registry().mCategories;
}

void NoteCategory::ClearRegistry() {
    Registry().mCategories.clear();
    Registry().mIds.Reset();
}
