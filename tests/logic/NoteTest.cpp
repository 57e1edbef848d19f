// Notes: ".note" files and collections written and read back equal, the file's name winning over a
// stored name that differs, the generator's next id kept whatever ids the entries carry, deep copies,
// the collection's ids, the category registry, and damaged notes that fail without crashing.
#include "foundation/ByteOrder.h"
#include "game/logic/Note.h"
#include "tests/logic/LogicTestSupport.h"

namespace {

using logictest::Bytes;
using logictest::LogicWorld;

bool SameEntry(const Note::Entry& a, const Note::Entry& b) {
    return a.miUniqueID == b.miUniqueID && a.mAuthor == b.mAuthor && a.mCategory == b.mCategory &&
           a.mText == b.mText && a.mStamp.ToTime() == b.mStamp.ToTime() && a.mStamp.mWday == b.mStamp.mWday &&
           a.mStamp.mYday == b.mStamp.mYday && a.mStamp.mIsdst == b.mStamp.mIsdst;
}

bool SameNote(const Note& a, const Note& b) {
    if (a.mName != b.mName || a.miNextUniqueID != b.miNextUniqueID || a.miUniqueID != b.miUniqueID ||
        a.mEntries.GetSize() != b.mEntries.GetSize())
        return false;
    for (int i = 0; i < a.mEntries.GetSize(); ++i)
        if (!SameEntry(*a.mEntries[i], *b.mEntries[i]))
            return false;
    return true;
}

// A note named "intro" with two entries whose ids are not the generator's (7 and 9, next id 3).
void FillNote(Note& note) {
    note.mName = String("intro");
    note.miUniqueID = 12;
    Note::Entry& first = note.AddEntry();
    first.mAuthor = String("mara");
    first.mCategory = String("Speech");
    first.mText = String("The keeper should sound tired here.");
    first.mStamp.SetFromTime(1700000000);
    first.miUniqueID = 7;
    Note::Entry& second = note.AddEntry();
    second.mAuthor = String("jonas");
    second.mCategory = String("Bug");
    second.mText = String("Line 3 is cut short.");
    second.miUniqueID = 9;
    note.miNextUniqueID = 3;
}

// Written and read back in every stream form, a note is equal: the name (the file Intro.note names
// "intro" only by letter case), ids, the next id stored, and every entry.
TEST(Note, RoundTripKeepsNameIdsAndEntries) {
    LogicWorld world;
    Note written;
    FillNote(written);
    for (int form = 0; form < 4; ++form) {
        const Bytes bytes = logictest::Write(written, "Intro.note", (form & 1) != 0, (form & 2) != 0);
        Note read;
        ASSERT_TRUE(logictest::Read(bytes, "Intro.note", read)) << form;
        EXPECT_TRUE(SameNote(written, read)) << form;
    }
    EXPECT_EQ(written.miNextUniqueID, 3);
}

// A ".note" file whose base name differs from the stored name names the note after the file, and says
// so; inside another resource the stored name stays.
TEST(Note, FileNameWinsOverADifferentStoredName) {
    LogicWorld world;
    Note written;
    FillNote(written);
    const Bytes bytes = logictest::Write(written, "Intro.note");
    struct Case {
        const char* file;
        const char* name;
        uint32_t errors;
    };
    const Case cases[] = {
        {"Intro.note", "intro", 0},
        {"notes\\Intro2.note", "Intro2", 1},
        {"Intro2.NOTE", "Intro2", 1},
        {"chapter.dlog", "intro", 0},
    };
    for (const Case& c : cases) {
        Note read;
        const uint64_t mark = ConsoleBase::Get().GetTotalLines();
        ASSERT_TRUE(logictest::Read(bytes, c.file, read)) << c.file;
        EXPECT_EQ(read.mName, String(c.name)) << c.file;
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), c.errors) << c.file;
    }
}

// A collection hands out ids from 1, removes only what it holds, lists its ids, copies deeply, and
// reads back equal.
TEST(NoteCollection, IdsCopiesAndRoundTrip) {
    LogicWorld world;
    NoteCollection notes;
    Note* first = nullptr;
    EXPECT_EQ(notes.AddNote(&first), 1);
    EXPECT_EQ(notes.AddNote(), 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(notes.Find(1), first);
    FillNote(*first);
    first->miUniqueID = 1;
    EXPECT_FALSE(notes.RemoveNote(5));
    EXPECT_EQ(notes.mNotes.size(), 2u);
    EXPECT_EQ(notes.AddNote(), 3);
    EXPECT_TRUE(notes.RemoveNote(3));
    EXPECT_EQ(notes.Find(3), nullptr);

    Set<int32_t> ids = {42};
    notes.GetNoteIDs(ids, false);
    EXPECT_EQ(ids, (Set<int32_t>{1, 2, 42}));
    notes.GetNoteIDs(ids, true);
    EXPECT_EQ(ids, (Set<int32_t>{1, 2}));

    NoteCollection copy(notes);
    copy.Find(1)->mEntries[0]->mText = String("changed in the copy");
    EXPECT_EQ(notes.Find(1)->mEntries[0]->mText, String("The keeper should sound tired here."));
    EXPECT_EQ(copy.miNextUniqueID, notes.miNextUniqueID);

    const Bytes bytes = logictest::Write(notes, "chapter.dlog", true, true);
    NoteCollection read;
    ASSERT_TRUE(logictest::Read(bytes, "chapter.dlog", read));
    EXPECT_EQ(read.miNextUniqueID, 4);
    ASSERT_EQ(read.mNotes.size(), 2u);
    EXPECT_TRUE(SameNote(*notes.Find(1), *read.Find(1)));
    EXPECT_TRUE(SameNote(*notes.Find(2), *read.Find(2)));
}

// A collection read from a file whose next id lags behind the ids of its notes (damaged, or written by
// a tool that numbered them itself) hands out only ids no note holds: the notes read all stay.
TEST(NoteCollection, AnAddAfterALaggingReadTakesAFreeId) {
    LogicWorld world;
    NoteCollection written;
    Note* note = nullptr;
    for (const char* name : {"one", "two", "three"}) {
        written.AddNote(&note);
        note->mName = String(name);
    }
    written.RemoveNote(2);
    written.miNextUniqueID = 1;
    NoteCollection read;
    ASSERT_TRUE(logictest::Read(logictest::Write(written, "chapter.dlog"), "chapter.dlog", read));
    EXPECT_EQ(read.AddNote(), 2);
    EXPECT_EQ(read.AddNote(), 4);
    ASSERT_EQ(read.mNotes.size(), 4u);
    ASSERT_NE(read.Find(1), nullptr);
    ASSERT_NE(read.Find(3), nullptr);
    EXPECT_EQ(read.Find(1)->mName, String("one"));
    EXPECT_EQ(read.Find(3)->mName, String("three"));
}

// Two notes of one id under different keys (a note assigned over another takes its id too): the copy
// keeps one note under that id, the later one, as a read does, and the other copy is not leaked.
TEST(NoteCollection, CopyOfNotesSharingAnIdKeepsTheLaterOne) {
    LogicWorld world;
    NoteCollection notes;
    Note* first = nullptr;
    Note* second = nullptr;
    notes.AddNote(&first);
    notes.AddNote(&second);
    first->mName = String("first");
    *second = *first;
    second->mName = String("second");
    ASSERT_EQ(second->miUniqueID, 1);

    NoteCollection copy(notes);
    ASSERT_EQ(copy.mNotes.size(), 1u);
    ASSERT_NE(copy.Find(1), nullptr);
    EXPECT_EQ(copy.Find(1)->mName, String("second"));
    copy = notes; // assigning again drops what the copy held
    EXPECT_EQ(copy.mNotes.size(), 1u);
}

// A category whose name exists already (letter case aside) changes nothing; the registry empties.
TEST(NoteCategory, NamesAreUniqueWithoutCase) {
    NoteCategory::ClearRegistry();
    EXPECT_TRUE(NoteCategory::Add(String("speech"), Color(0.0f, 1.0f, 0.0f)));
    EXPECT_FALSE(NoteCategory::Add(String("Speech"), Color(1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(NoteCategory::Add(String("Bug"), Color(1.0f, 0.0f, 0.0f)));
    const auto& registry = NoteCategory::GetRegistry();
    ASSERT_EQ(registry.size(), 2u);
    const NoteCategory& speech = registry.at(String("speech"));
    EXPECT_EQ(speech.mColor, Color(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(speech.miUniqueID, 1);
    EXPECT_EQ(registry.at(String("Bug")).miUniqueID, 2);
    NoteCategory::ClearRegistry();
    EXPECT_TRUE(NoteCategory::GetRegistry().empty());
}

// Damaged forms of written bytes: the first entry count set beyond the bytes left, and every cut.
std::vector<Bytes> Damaged(const Bytes& bytes) {
    const size_t author = size_t(std::search(bytes.begin(), bytes.end(), "mara", "mara" + 4) - bytes.begin());
    EXPECT_LT(author, bytes.size());
    // Before the first author: the entry count, the id's block (its size and the id), the author's block
    // size and the author's length.
    constexpr size_t kEntryCountBefore = 5 * 4;
    EXPECT_EQ(LoadLE32(bytes.data() + author - kEntryCountBefore), 2u);
    std::vector<Bytes> damaged;
    Bytes counted = bytes;
    StoreLE32(counted.data() + author - kEntryCountBefore, 0x7FFFFFF0u);
    damaged.push_back(counted);
    for (size_t cut = 0; cut < bytes.size(); cut += 5)
        damaged.emplace_back(bytes.begin(), bytes.begin() + long(cut));
    return damaged;
}

// Notes and collections cut short anywhere, or with counts beyond the bytes left, fail with one error
// line each; a collection that failed keeps the notes and the next id it had, a note its name, ids and
// entries.
TEST(Note, DamagedNotesFail) {
    LogicWorld world;
    NoteCollection notes;
    FillNote(*notes.Find(notes.AddNote()));
    for (const Bytes& d : Damaged(logictest::Write(notes, "chapter.dlog"))) {
        NoteCollection read;
        read.AddNote();
        const uint64_t mark = ConsoleBase::Get().GetTotalLines();
        EXPECT_FALSE(logictest::Read(d, "chapter.dlog", read)) << d.size();
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), 1u) << d.size();
        EXPECT_EQ(read.mNotes.size(), 1u) << d.size();
        EXPECT_EQ(read.miNextUniqueID, 2) << d.size();
    }
    Note written;
    FillNote(written);
    for (const Bytes& d : Damaged(logictest::Write(written, "intro.note"))) {
        Note note;
        note.mName = String("kept");
        note.miUniqueID = 5;
        note.AddEntry().mText = String("kept");
        const uint64_t mark = ConsoleBase::Get().GetTotalLines();
        EXPECT_FALSE(logictest::Read(d, "kept.note", note)) << d.size();
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), 1u) << d.size();
        EXPECT_EQ(note.mName, String("kept")) << d.size();
        EXPECT_EQ(note.miUniqueID, 5) << d.size();
        EXPECT_EQ(note.miNextUniqueID, 2) << d.size();
        ASSERT_EQ(note.mEntries.GetSize(), 1) << d.size();
        EXPECT_EQ(note.mEntries[0]->mText, String("kept")) << d.size();
    }
}

} // namespace
