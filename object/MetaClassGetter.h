// The getter family of type descriptions: GetMetaClassDescription<T>() answers T's description.
#pragma once

class MetaClassDescription;

// Fills T's description from its table (MetaClassTable.h) on first use and answers it.
template <class T> MetaClassDescription* MetaClassDescriptionFromTable();

// One getter per described type, built once on first use; a member record stores the getter of its
// type. Template types (containers, handles) keep their tables in headers and use this definition. Any
// other type keeps its table in its own source file and declares its getter in its header:
//     template <> MetaClassDescription* GetMetaClassDescription<Color>();
// so that every caller reaches the one description its source file builds.
template <class T> MetaClassDescription* GetMetaClassDescription() {
    return MetaClassDescriptionFromTable<T>();
}
