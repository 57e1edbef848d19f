// Helpers shared by cvpack's commands: scripts read within the loader's limits, files written, counts said.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

struct PackToolOutput;

// A script file whole; false with the reason in the output when it cannot be read or is too large for
// the engine's loader, which reads a script into one buffer of 32-bit size.
bool ReadScriptFile(const std::string& path, std::string& bytes, PackToolOutput& output);
// Creates or empties the file and writes the bytes; false with the reason in the output.
bool WriteWholeFile(const std::string& path, std::string_view bytes, PackToolOutput& output);
// The count and the noun for it: CountText(1, "entry", "entries") is "1 entry".
std::string CountText(size_t count, const char* one, const char* many);
