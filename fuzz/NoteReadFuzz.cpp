// Fuzz target: a ".note" file read into a note, and the same bytes read as a collection of notes, in
// any of the stream forms.
#include "foundation/String.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/logic/LogicMetaTypes.h"
#include "game/logic/Note.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

void RegisterNoteReadTypes() {
    RegisterMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
}

} // namespace

// Whatever the bytes, each read ends cleanly; a note holds no more entries, and a collection no more
// notes, than the file had bytes; a note or a collection that failed to read is left as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterNoteReadTypes();
    Note note;
    const bool noteRead = FuzzReadObject(data, size, "fuzz.note", note);
    if (uint64_t(note.mEntries.GetSize()) > size)
        FuzzFail("the note holds more entries than the file held bytes");
    if (!noteRead && (!note.mEntries.IsEmpty() || !note.mName.empty()))
        FuzzFail("a failed read left entries or a name behind");
    NoteCollection notes;
    const bool read = FuzzReadObject(data, size, "fuzz.note", notes);
    if (notes.mNotes.size() > size)
        FuzzFail("the collection holds more notes than the file held bytes");
    if (!read && !notes.mNotes.empty())
        FuzzFail("a failed read left notes behind");
    return 0;
}

// Notes and collections our own writer makes, in each stream form.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterNoteReadTypes();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        NoteCollection notes;
        Note* note = nullptr;
        notes.AddNote(&note);
        note->mName = String("fuzz");
        Note::Entry& entry = note->AddEntry();
        entry.mAuthor = String("mara");
        entry.mCategory = String("Speech");
        entry.mText = String("The keeper should sound tired here.");
        note->AddEntry().mText = String("Line 3 is cut short.");
        FuzzAppendSeed(*note, form, "seed.note", out);
        FuzzAppendSeed(notes, form, "seed.note", out);
    }
}
