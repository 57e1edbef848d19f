// StyleGuide: the ".style" resource, acting palette classes (each with its groups) an agent's acting
// draws on, and StyleGuideRef, a reference to one class by its id.
#pragma once
#include <cstdint>

#include "anim/AnimOrChore.h"
#include "foundation/DArray.h"
#include "foundation/DCArray.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "foundation/UID.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class MetaStream;

// Properties an acting owner lets palettes override; nothing of its own yet.
class ActingOverridablePropOwner {};

// A group of a palette class; its id is its UID::Owner id, numbered by its class.
class ActingPaletteGroup : public PtrCountedOwning, public UID::Owner {
public:
    String mName;
    // What an agent idles with while the group is chosen (stored by name).
    AnimOrChore mIdle;
    // What the agent's mouth plays for a mumbled line while the group is chosen (stored by name; empty
    // in files of layout 1).
    AnimOrChore mMumbleMouthAnimation;
};

// A palette class; its id is its UID::Owner id, numbered by its guide, and it numbers its own groups.
class ActingPaletteClass : public PtrCountedOwning, public UID::Owner, public UID::Generator {
public:
    // The acting service's record of one agent's style idle in a slot, and the updater that retires
    // finished ones (chore/StyleIdles.h).
    class PaletteClassStatus;
    class PaletteClassMonitor;

    String mName;
    DCArray<String> mAlternateNames;
    int32_t mDefaultGroupID = UID::Owner::kNoID;
    DCArray<Ptr<ActingPaletteGroup>> mGroups;

    // A new group of that name with the next id of this class.
    ActingPaletteGroup* AddPaletteGroup(const String& name);
    // The group of that name (case ignored); null when none.
    ActingPaletteGroup* FindPaletteGroup(const String& name) const;
    // The group whose id is mDefaultGroupID, else the first group; null without groups.
    ActingPaletteGroup* GetDefaultPaletteGroup() const;
};

// Numbers its palette classes.
class StyleGuide : public UID::Generator {
public:
    static constexpr const char* kExtension = "style";
    // Layout 2 added each group's mumble-mouth animation after its idle; layout 1 files still read.
    static constexpr int32_t kCurrentVersion = 2;
    static constexpr int32_t kFirstVersion = 1;

    StyleGuide() = default;
    StyleGuide(const StyleGuide&) = delete;
    StyleGuide& operator=(const StyleGuide&) = delete;

    // A new class of that name with the next id of this guide.
    ActingPaletteClass* AddPaletteClass(const String& name);
    // The class with that name (case ignored); when none has it, the first with it among its alternates.
    ActingPaletteClass* FindPaletteClass(const String& name) const;
    // The class with that id; null when none.
    ActingPaletteClass* FindPaletteClassByID(int32_t id) const;

    // Writing stores the current layout; a damaged file (a count past the bytes left, a bad version)
    // fails the stream with one console error and leaves the guide without classes.
    bool Serialize(MetaStream& stream);

    String mName;
    int32_t mVersion = 0;
    DCArray<Ptr<ActingPaletteClass>> mPaletteClasses;
};

// A palette class of a style guide, named by its id. Files of older writers stored a class index instead
// (not -1): reading the reference turns it into that class's id.
class StyleGuideRef {
public:
    static constexpr int32_t kNoIndex = -1;

    // Takes the id of the class at mPaletteClassIndex (when the guide has one there) and clears the index.
    void FixUpIndex(const StyleGuide& guide);
    // The referenced class in mhStyleGuide's guide; null when either is missing.
    ActingPaletteClass* GetPaletteClass() const;

    Handle<StyleGuide> mhStyleGuide;
    int32_t mPaletteClassUID = UID::Owner::kNoID;
    int32_t mPaletteClassGroupUID = UID::Owner::kNoID;
    bool mOverridden = false;
    int32_t mPaletteClassIndex = kNoIndex;
    DArray<bool> mPalettesUsed;
};

// "class StyleGuide" (extension "style", operation 20); "class StyleGuideRef" (the members "mhStyleGuide",
// "mPaletteClassUID", "mPaletteClassGroupUID", "mOverridden", "mPaletteClassIndex", "mPalettesUsed";
// operation 4, which does nothing, and 20: the members, then on reading the index fix-up against the
// referenced guide); the empty "class ActingOverridablePropOwner".
template <> MetaClassDescription* GetMetaClassDescription<StyleGuide>();
template <> MetaClassDescription* GetMetaClassDescription<StyleGuideRef>();
template <> MetaClassDescription* GetMetaClassDescription<ActingOverridablePropOwner>();
// "class ActingPaletteClass" (its UID::Owner and UID::Generator bases, mName, mAlternateNames,
// mDefaultGroupID, mGroups) and "class ActingPaletteGroup" (its UID::Owner base, mName, mIdle,
// mMumbleMouthAnimation), with their
// pointers (never serialised: the guide writes its classes and groups itself).
template <> MetaClassDescription* GetMetaClassDescription<ActingPaletteClass>();
template <> MetaClassDescription* GetMetaClassDescription<ActingPaletteGroup>();
template <> MetaClassDescription* GetMetaClassDescription<Ptr<ActingPaletteClass>>();
template <> MetaClassDescription* GetMetaClassDescription<Ptr<ActingPaletteGroup>>();
