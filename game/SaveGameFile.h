// The ".save" stream in memory: written whole from a record and the sets it names, read back either into
// scratch objects (to check a file before a load acts on it) or over the live sets.
#pragma once
#include <cstdint>
#include <vector>

class SaveGame;
class String;

// The console channel of save files' reports (they are files like any other).
inline constexpr const char* kSaveGameChannel = "FileSystem";

namespace save_file {

// Far above any save the engine writes (the platform's save size is a few megabytes): a larger file is
// no save, and is not read into memory.
inline constexpr uint64_t kMaxFileBytes = 64ull << 20;

// The record, each set it names (looked up by name; every one must be present), then the filler, as one
// enciphered, compressed stream in `bytes`. Sets are written without their parents. False when a part
// cannot be written; `bytes` then holds no file.
bool Write(SaveGame& record, const String& fileName, std::vector<uint8_t>& bytes);

enum class ReadTarget {
    eScratch, // every set read into a scratch set and dropped: nothing outside changes
    eLive,    // the run-time sets read over the live ones, the additional ones merged into theirs
};
// Reads the record into `record` (which should be empty) and the sets after it. A stored set that names
// parents, or a set name that is empty, taken by another kind of resource or has another kind's
// extension, fails the read: the engine never writes one. A live read (after such a check) goes on past a
// set whose name a set read before it bound to another kind of resource, dropping only that set's keys. False
// when anything fails; one console error says what (a file that is no stream says it even when `quiet`).
bool Read(std::vector<uint8_t>& bytes, const String& fileName, SaveGame& record, ReadTarget target,
          bool quiet = false);

// Whether a run-time set of this name can be stored in a save and given back by its load: a name
// GetOrCreatePropertySet can give a set of, whose extension names no other kind of resource (a set made
// under such a name would keep that resource from loading). A save refuses a set the load would refuse.
bool IsStorableSetName(const String& name);

// Null when the scripts can start again from `script` (a script of the game's own folders); else what
// is wrong with it. A save refuses to record such a script, and a load refuses to tear the world down
// for one.
const char* WhyScriptCannotRestart(const String& script);

// The console error of a load that is refused, saying why; false.
bool RefuseLoad(const String& fileName, const char* why);

// The file's bytes, found by its file name in the file system's folders (never by a path): false, with a
// console error, when it cannot be opened or read, or is larger than kMaxFileBytes.
bool ReadFileBytes(const String& fileName, std::vector<uint8_t>& bytes);

} // namespace save_file
