// The texts that describe the machine the engine runs on: the operating system, the processor and
// the video adapter. The start-up keeps them with the usage preferences, the HTTP layer sends the
// operating-system text, and scripts read it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

class String;

// The operating-system text holds at most this many characters (a 256-byte buffer).
inline constexpr size_t kOsDescriptionChars = 255;
// The processor text holds at most this many characters.
inline constexpr size_t kProcessorNameChars = 512;
// The size the video adapter text is formatted with; it then holds at most size - 1 characters.
inline constexpr size_t kVideoAdapterTextSize = 1023;

// The system's own description, "<name> (kernel <release>)" with ", 64-bit" or ", 32-bit" for the
// x86 family: the name is os-release's PRETTY_NAME, else its NAME and VERSION, else "Linux".
String GetOsDescriptionText();
// The processor's brand text; false with the text untouched when the system gives none.
bool GetProcessorNameText(String& text);
// The graphics layer's adapter as "<name> <n>MB (<d>MB dedidcated)"; false with the text untouched
// when there is no graphics layer or it knows no adapter.
bool GetVideoAdapterText(String& text, size_t size);

// The parts above that work on text alone.
String BuildOsDescription(std::string_view osRelease, std::string_view kernelRelease,
                          std::string_view machine);
// The value of the first "model name" line of a /proc/cpuinfo text, as written after ": ".
bool ParseProcessorName(std::string_view cpuInfo, String& name);
// The adapter text; memory sizes in bytes, shown in whole MB (truncated).
String FormatVideoAdapterText(const String& adapter, uint32_t videoMemoryBytes, uint32_t dedicatedBytes,
                              size_t size);
