// Helpers shared by cvpack's commands: scripts and text read within the loader's limits, files and
// described objects written, counts said, text lines trimmed and split, and their numbers read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class MetaClassDescription;
struct PackToolOutput;

// A script file whole; false with the reason in the output when it cannot be read or is too large for
// the engine's loader, which reads a script into one buffer of 32-bit size.
bool ReadScriptFile(const std::string& path, std::string& bytes, PackToolOutput& output);
// True when the file exists and holds exactly these bytes.
bool FileHoldsBytes(const std::string& path, std::string_view bytes);
// Creates or empties the file and writes the bytes; false with the reason in the output. With the
// output's mbLeaveSameFiles, a file already holding the bytes is left as it is.
bool WriteWholeFile(const std::string& path, std::string_view bytes, PackToolOutput& output);
// The count and the noun for it: CountText(1, "entry", "entries") is "1 entry".
std::string CountText(size_t count, const char* one, const char* many);
// The object written through its description as the engine's meta stream file `target`; false with the
// reason (naming `source`) in the output.
bool WriteMetaFile(const std::string& source, const std::string& target, void* object,
                   MetaClassDescription* description, PackToolOutput& output);

// The text without blanks (spaces, tabs, carriage returns) at either end.
std::string TrimmedText(const std::string& text);
// A whole decimal number within 32 bits; false for anything else.
bool ParseInt32(const std::string& text, int32_t& out);
// A finite number; false for anything else.
bool ParseFloat(const std::string& text, float& out);
// Numbers apart by blanks, exactly `count` of them, each finite.
bool ParseFloats(const std::string& text, float* out, size_t count);
// The words of a line, apart by blanks.
std::vector<std::string> LineWords(const std::string& text);
// The words of a line, apart by blanks; a word in double quotes may hold blanks (property keys such as
// "Walk Speed", paths). False for a quote left open.
bool QuotedWords(const std::string& line, std::vector<std::string>& words);
// Hands every line of a text description to `take`, trimmed, except blank lines and comment lines
// (starting with '#'). When `take` refuses a line (false with the reason), the output gets
// "<source>:<line number>: <reason>" and the walk stops with false.
bool ForEachDescriptionLine(const std::string& source, const std::string& text, PackToolOutput& output,
                            const std::function<bool(const std::string& line, std::string& reason)>& take);
