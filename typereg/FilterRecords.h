// The two filter records property sets store: FilterArea (audio's record of one text) and StringFilter,
// a set of texts. Both are built at start-up.
#pragma once
#include "foundation/Set.h"
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

struct FilterArea;

// A filter of texts: the strings it lets through, none when made.
struct StringFilter {
    Set<String> mFilterStrings;
};

// "class FilterArea": the member "mText" (String); no flags, no operations.
template <> MetaClassDescription* GetMetaClassDescription<FilterArea>();
// "class StringFilter": the member "mFilterStrings" (Set<String>); no flags, no operations.
template <> MetaClassDescription* GetMetaClassDescription<StringFilter>();
