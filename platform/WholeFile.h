// Whole files: one read with a size limit, and one replaced at once through a temporary file that is
// flushed and renamed over it, so that no reader ever meets a half-written file.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class ReadWholeFileResult {
    eRead,     // out holds the file
    eMissing,  // no such file
    eTooLarge, // the file holds more than the limit allows; out is empty
    eFailed,   // anything else (a folder, no permission, a read error); out is empty
};

// Writes every byte to the descriptor, through short writes and interruptions; on failure errno tells why.
bool WriteAll(int fd, std::string_view bytes);

// Reads to the end of the file, whatever size the system reports (files under /proc report 0).
ReadWholeFileResult ReadWholeFile(const std::string& path, size_t maxBytes, std::string& out);

// Writes the bytes to a new file beside path, flushes it to the disk and renames it over path, the
// folder's entry flushed too. A replaced file keeps its mode; a new one gets 0666 under the umask. On
// failure path keeps what it held and no temporary file stays; a writer killed half-way leaves its
// temporary file, which the next replacement of the same path removes (".replace-" files).
bool ReplaceWholeFile(const std::string& path, std::string_view bytes);

// The same with the new file's bytes written by fill(descriptor), which answers whether all went well.
// On failure errno tells why.
bool ReplaceFileFrom(const std::string& path, const std::function<bool(int)>& fill);

} // namespace platform
