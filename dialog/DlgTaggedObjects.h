// The stored form of polymorphic Dlg objects inside their sets (children, conditions): the Symbol of the
// object's most-derived type name, then the object by that type's own serialisation. Reading checks every
// count, tag and object, failing the stream with one console error.
#pragma once
#include <cstdint>

class DlgObjIDOwner;
class MetaClassDescription;
class MetaStream;

// Writes the object's class tag, then the object; false when the stream failed.
bool DlgWriteTagged(MetaStream& s, DlgObjIDOwner& object);
// Reads a count of tagged objects; refuses (what: "child", "condition") a count whose objects cannot fit
// in the bytes left.
bool DlgReadTaggedCount(MetaStream& s, uint32_t& count, const char* what);
// Reads a tag, makes an object of the registered type it names and reads it; answers the object's part of
// `wantedBase`, owned by the caller. Null when the tag names no type, the type lacks that part, or the
// object cannot be read.
void* DlgReadTagged(MetaStream& s, MetaClassDescription* wantedBase, const char* what);
