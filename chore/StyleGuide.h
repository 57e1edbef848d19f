// StyleGuide: the ".style" resource, acting palette classes (each with its groups) an agent's acting
// draws on, and StyleGuideRef, a reference to one class by its id.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

class MetaStream;

// Properties an acting owner lets palettes override; nothing of its own yet.
class ActingOverridablePropOwner {};

class ActingPaletteGroup : public PtrCountedOwning {
public:
    String mName;
    int32_t mGroupID = 0;
};

class ActingPaletteClass : public PtrCountedOwning {
public:
    String mName;
    DCArray<String> mAlternateNames;
    int32_t mClassID = 0;
    int32_t mDefaultGroupIndex = -1;
    DCArray<Ptr<ActingPaletteGroup>> mGroups;

    // The group of that name (case ignored); null when none.
    ActingPaletteGroup* FindPaletteGroup(const String& name) const;
    // The group mDefaultGroupIndex names; null when it names none.
    ActingPaletteGroup* GetDefaultPaletteGroup() const;
};

class StyleGuide {
public:
    static constexpr const char* kExtension = "style";
    static constexpr int32_t kCurrentVersion = 1;

    StyleGuide() = default;
    StyleGuide(const StyleGuide&) = delete;
    StyleGuide& operator=(const StyleGuide&) = delete;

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

// A palette class named by its id; files of older writers stored a class index instead (not -1), which
// the first resolve against the guide turns into the id.
class StyleGuideRef {
public:
    static constexpr int32_t kNoIndex = -1;

    // Takes the id of the class at mPaletteClassIndex (when it names one) and clears the index.
    void FixUpIndex(const StyleGuide& guide);
    ActingPaletteClass* GetPaletteClass(const StyleGuide& guide);
    bool Serialize(MetaStream& stream);

    int32_t mPaletteClassIndex = kNoIndex;
    int32_t mPaletteClassID = 0;
};

// "class StyleGuide" (extension "style", operation 20), "class StyleGuideRef" (operation 20) and the
// empty "class ActingOverridablePropOwner".
template <> MetaClassDescription* GetMetaClassDescription<StyleGuide>();
template <> MetaClassDescription* GetMetaClassDescription<StyleGuideRef>();
template <> MetaClassDescription* GetMetaClassDescription<ActingOverridablePropOwner>();
