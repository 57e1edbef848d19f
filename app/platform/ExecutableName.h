// The running executable's name as the platform rules use it: the installer's settings section and
// the "autorun" special case take the file name without its extension.
#pragma once

class String;

// The file name of a path without its folder and extension ("/opt/game/Harbor.x86_64" -> "Harbor").
String GetExecutableBaseName(const String& executablePath);
// An executable named "autorun" (exactly, case included) keeps its saves in the install folder and
// has no remote-sync folders and no user preference file.
bool IsAutorunExecutable(const String& executablePath);
// The executable of this process (GetExecutablePath): for the preference loader and the start-up.
bool IsAutorunExecutable();
