// The default property sets of agent modules: the folder they live in and their one writer.
#pragma once

class PropertySet;

// The folder of the module property sets, below the pack folder (location 2 of the file system).
inline constexpr const char* kModulePropsFolder = "Properties\\Modules\\";

// Writes `defaults` as the module file `fileName` in the pack folder's module folder (made when
// missing): the file is made writable first and read-only again afterwards. False, with a console line
// when the file cannot be opened, when there is no file system or nothing could be written.
bool WriteModulePropertyFile(const char* fileName, PropertySet& defaults);
