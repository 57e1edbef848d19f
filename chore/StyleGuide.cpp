// StyleGuide: finding palette classes and groups, fixing up class references, and the ".style" file as
// this engine writes it (the guide's members, a count and each class with its names and groups, each group
// with its idle and, from layout 2 on, its mumble-mouth animation by name).
#include "chore/StyleGuide.h"
#include "chore/StoredCount.h"

#include "foundation/Console.h"
#include "object/MetaStream.h"

namespace {

// The fewest bytes a stored class, alternate name and group take: a count past what is left is damage.
constexpr uint64_t kMinClassBytes = 24;
constexpr uint64_t kMinNameBytes = 4;
// Name 4, ID 4 and idle animation name 4 make 12; the mumble-mouth name brings a layout 2 group to
// 16.
constexpr uint64_t kMinGroupBytes = 12; // layout 1; layout 2 adds a name

bool RefuseStyleGuide(MetaStream& stream, const char* what) {
    return chore_file::Refuse(stream, "StyleGuide", "style guide", what);
}

bool SerializeCount(MetaStream& stream, uint32_t& count, uint64_t minItemBytes) {
    return chore_file::SerializeCount(stream, count, minItemBytes, "StyleGuide", "style guide",
                                      "a count passes the end");
}

// An animation-or-chore field stored by its name.
void SerializeByName(MetaStream& stream, AnimOrChore& value) {
    // The name travels through a local copy, and the field is set only after the string arrived
    // without an error, so a failed read leaves the value as it was.
    String name = stream.IsRead() ? String() : value.GetName();
    stream.SerializeString(name);
    if (stream.IsRead() && !stream.HasError())
        value.SetName(name);
}

bool SerializeClass(MetaStream& stream, ActingPaletteClass& c, int32_t version) {
    stream.SerializeString(c.mName);
    stream.Serialize(c.miUniqueID);
    stream.Serialize(c.miNextUniqueID);
    stream.Serialize(c.mDefaultGroupID);
    uint32_t names = uint32_t(c.mAlternateNames.GetSize());
    if (!SerializeCount(stream, names, kMinNameBytes))
        return false;
    // The stream is tested on each pass because a name may be longer than the minimum the count
    // check assumed, so the bytes can still run out midway.
    for (uint32_t i = 0; i < names && !stream.HasError(); ++i)
        stream.SerializeString(stream.IsRead() ? c.mAlternateNames.PushBackDefault()
                                               : c.mAlternateNames[int(i)]);
    uint32_t groups = uint32_t(c.mGroups.GetSize());
    // The minimum follows the file's layout: 10 groups need at least 120 bytes in layout 1 and 160
    // in layout 2. This test and the one in the loop both take kCurrentVersion as the first layout
    // with the mumble-mouth name, so raising that constant moves both limits.
    const uint64_t groupBytes =
        version >= StyleGuide::kCurrentVersion ? kMinGroupBytes + kMinNameBytes : kMinGroupBytes;
    if (!SerializeCount(stream, groups, groupBytes))
        return false;
    for (uint32_t i = 0; i < groups && !stream.HasError(); ++i) {
        if (stream.IsRead())
            c.mGroups.PushBack(Ptr<ActingPaletteGroup>(new ActingPaletteGroup()));
        stream.SerializeString(c.mGroups[int(i)]->mName);
        stream.Serialize(c.mGroups[int(i)]->miUniqueID);
        SerializeByName(stream, c.mGroups[int(i)]->mIdle);
        if (version >= StyleGuide::kCurrentVersion)
            SerializeByName(stream, c.mGroups[int(i)]->mMumbleMouthAnimation);
    }
    return !stream.HasError();
}

} // namespace

// The list's counted reference keeps the group alive after the local one goes, so the plain
// pointer returned is good only while the group is held. Names are not compared with those
// present; a second group of the same name gets its own ID.
ActingPaletteGroup* ActingPaletteClass::AddPaletteGroup(const String& name) {
    Ptr<ActingPaletteGroup> group(new ActingPaletteGroup());
    group->mName = name;
    group->miUniqueID = GetNextUniqueID(true);
    mGroups.PushBack(group);
    return group.get();
}

ActingPaletteGroup* ActingPaletteClass::FindPaletteGroup(const String& name) const {
    for (int32_t i = 0; i < mGroups.GetSize(); ++i)
        if (mGroups[i]->mName.EqualsIgnoreCase(name))
            return mGroups[i].get();
    return nullptr;
}

// When no group carries the default ID, the first group stands in; null comes back only for a
// class without groups.
ActingPaletteGroup* ActingPaletteClass::GetDefaultPaletteGroup() const {
    for (int32_t i = 0; i < mGroups.GetSize(); ++i)
        if (mGroups[i]->miUniqueID == mDefaultGroupID)
            return mGroups[i].get();
    return mGroups.GetSize() > 0 ? mGroups[0].get() : nullptr;
}

ActingPaletteClass* StyleGuide::AddPaletteClass(const String& name) {
    Ptr<ActingPaletteClass> c(new ActingPaletteClass());
    c->mName = name;
    c->miUniqueID = GetNextUniqueID(true);
    mPaletteClasses.PushBack(c);
    return c.get();
}

// Two passes make a class's own name win over an alternate name, whatever the list order. If class
// 0 has the alternate "sad" and class 1 is named "Sad", a search for "sad" returns class 1. Within
// a pass the first match wins.
ActingPaletteClass* StyleGuide::FindPaletteClass(const String& name) const {
    for (int32_t i = 0; i < mPaletteClasses.GetSize(); ++i)
        if (mPaletteClasses[i]->mName.EqualsIgnoreCase(name))
            return mPaletteClasses[i].get();
    for (int32_t i = 0; i < mPaletteClasses.GetSize(); ++i) {
        const DCArray<String>& alternates = mPaletteClasses[i]->mAlternateNames;
        for (int32_t a = 0; a < alternates.GetSize(); ++a)
            if (alternates[a].EqualsIgnoreCase(name))
                return mPaletteClasses[i].get();
    }
    return nullptr;
}

ActingPaletteClass* StyleGuide::FindPaletteClassByID(int32_t id) const {
    for (int32_t i = 0; i < mPaletteClasses.GetSize(); ++i)
        if (mPaletteClasses[i]->miUniqueID == id)
            return mPaletteClasses[i].get();
    return nullptr;
}

bool StyleGuide::Serialize(MetaStream& stream) {
    const uint64_t linesBefore = ConsoleBase::Get().GetTotalLines();
    if (stream.IsWrite())
        mVersion = kCurrentVersion;
    else
        mPaletteClasses.Clear();
    stream.SerializeString(mName);
    stream.Serialize(mVersion);
    stream.Serialize(miNextUniqueID);
    bool ok = !stream.HasError();
    // Checked before the classes, because SerializeClass picks the group layout by this number.
    // Older layouts from kFirstVersion on are read, while writing has already set the current one.
    if (ok && stream.IsRead() && (mVersion < kFirstVersion || mVersion > kCurrentVersion))
        ok = RefuseStyleGuide(stream, "an unknown layout version");
    uint32_t classes = uint32_t(mPaletteClasses.GetSize());
    ok = ok && SerializeCount(stream, classes, kMinClassBytes);
    for (uint32_t i = 0; ok && i < classes; ++i) {
        if (stream.IsRead())
            mPaletteClasses.PushBack(Ptr<ActingPaletteClass>(new ActingPaletteClass()));
        ok = SerializeClass(stream, *mPaletteClasses[int(i)], mVersion);
    }
    if (ok)
        return true;
    // A part that failed quietly (the bytes ran out) still gets its one line.
    if (ConsoleBase::Get().GetTotalLines() == linesBefore)
        RefuseStyleGuide(stream, "the file ends early");
    stream.SetError();
    mPaletteClasses.Clear();
    return false;
}

// Turns a position in the guide's class list into that class's ID. With index 2 and a third class
// of ID 17, the UID becomes 17 and the index kNoIndex, so a second call changes nothing. An index
// out of range is dropped too, but the UID then keeps its value.
void StyleGuideRef::FixUpIndex(const StyleGuide& guide) {
    if (mPaletteClassIndex == kNoIndex)
        return;
    if (mPaletteClassIndex >= 0 && mPaletteClassIndex < guide.mPaletteClasses.GetSize())
        mPaletteClassUID = guide.mPaletteClasses[mPaletteClassIndex]->miUniqueID;
    mPaletteClassIndex = kNoIndex;
}

// Looks the class up by ID on each call, so reordering the guide's classes does not change the
// answer. FixUpIndex has to run first on a reference that still holds an index, since the index is
// not consulted here.
ActingPaletteClass* StyleGuideRef::GetPaletteClass() const {
    const StyleGuide* const guide = mhStyleGuide.GetObject();
    return guide ? guide->FindPaletteClassByID(mPaletteClassUID) : nullptr;
}
