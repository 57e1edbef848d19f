// The default property sets the authoring steps write below the pack folder: the folders of the agent
// modules' sets and of the preference defaults, and their one writer.
#pragma once

class PropertySet;

// The folder of the module property sets, below the pack folder (location 2 of the file system).
inline constexpr const char* kModulePropsFolder = "Properties\\Modules\\";
// The folder of the preference defaults ("prefs_*.prop"), below the pack folder.
inline constexpr const char* kPreferencePropsFolder = "Properties\\Preferences\\";

// Writes `defaults` as the module file `fileName` in the pack folder's module folder (made when
// missing): the file is made writable first and read-only again afterwards. False, with a console line
// when the file cannot be opened, when there is no file system or nothing could be written.
bool WriteModulePropertyFile(const char* fileName, PropertySet& defaults);
// The same into another folder below the pack folder (kPreferencePropsFolder).
bool WriteDefaultPropertyFile(const char* subFolder, const char* fileName, PropertySet& defaults);
// The same below the folder of another location slot of the file system (FileSysBase::Location).
bool WritePropertyFileAt(int location, const char* subFolder, const char* fileName, PropertySet& defaults);
