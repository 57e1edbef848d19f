// The user's preference file on disk: read into a property set, and written from one all at once.
#pragma once

class FileSys_Directory;
class PropertySet;
class String;

// Reads the ".prop" stream of that name, found through the mounted folders, into the empty set `set`.
// False, with the set left empty, when no folder holds the file or the file is damaged (a console line
// says which).
bool ReadPreferenceFile(const String& name, PropertySet& set);
// Writes `set` as a ".prop" stream over the file `name` of the folder `directory`. The bytes go to a
// temporary file beside it, which is flushed and renamed over it: a process that dies meanwhile leaves
// the previous file whole. False, with a console line, when the directory is not a folder on disk (an
// archive or a zip file), the set cannot be written, or the file cannot be replaced.
bool WritePreferenceFile(FileSys_Directory& directory, const String& name, PropertySet& set);
// Keeps a user file that could not be read: `name` of the folder `directory` is renamed to `name`
// followed by kDamagedPreferenceSuffix (an older copy of that name gives way), so the file written next
// does not destroy what the damaged one still holds. False, with a console line, when it cannot be moved.
inline constexpr const char* kDamagedPreferenceSuffix = ".damaged";
bool KeepDamagedPreferenceFile(FileSys_Directory& directory, const String& name);
