// The folder scripts name files relative to. The process never changes its working folder: a script's
// "change folder" moves this engine-held folder instead, which starts as the folder the game started in.
#pragma once
#include <string>

class String;

// The folder as an absolute POSIX path without a trailing '/'.
std::string GetScriptFolder();
// Makes the folder the script names current: resolved against the current one, it must exist and be a
// folder; false (and the folder unchanged) otherwise.
bool SetScriptFolder(const String& name);
// Puts the folder back to the one the game started in.
void ResetScriptFolder();
// A script's name as an absolute POSIX path: either separator, an absolute name as it is, a relative
// one below the script folder. Nothing is looked up on the disk.
std::string ScriptPathToOsPath(const String& name);
// The name resolved against the disk (links, "." and "..") when it lies inside one of the file system's
// mounted folders; empty when it does not exist or lies outside every one of them.
std::string ResolveInsideMountedFolders(const String& name);
