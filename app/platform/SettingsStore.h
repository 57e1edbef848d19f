// The platform's named settings: a text value per (section, key), one file per section in the
// settings folder. Section and key names match without regard to ASCII case. A write replaces its
// section's file at once (temporary file, flush, rename), holding the folder's lock file so that
// writers in other processes (the maker's other games share the folder) take turns. Values keep the
// limits of the buffers the engine has always used for them: what does not fit is refused, never cut.
#pragma once
#include <cstddef>

#include "foundation/CriticalSection.h"
#include "foundation/String.h"

class SettingsStore {
public:
    // A written value goes through a buffer of this many bytes, terminating zero included.
    static constexpr size_t kWriteValueBytes = 260;
    // A read value comes back through a buffer of this many bytes, terminating zero included.
    static constexpr size_t kReadValueBytes = 1024;
    // A section's file name: the section with '/', '\', '%', control bytes and a leading '.' written
    // as "%XX", and this extension. Longer names than the system's file names allow are refused.
    static constexpr const char* kSectionFileExtension = ".conf";
    static constexpr size_t kMaxFileNameBytes = 255;
    // A section file holds a handful of short values; a far larger file is not ours to read, and a
    // write that would make one is refused.
    static constexpr size_t kMaxSectionFileBytes = 1024 * 1024;
    // The lock file of the folder ("<name>.lock"): hidden, and no section's file name ends like it.
    static constexpr const char* kLockName = ".settings";

    // folder: absolute; made (with its parents) by the first write.
    explicit SettingsStore(const String& folder);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const String& GetFolder() const { return mFolder; }

    // Stores the text up to its first zero byte. False, with a console line, for a value of
    // kWriteValueBytes or more bytes, a section whose file name cannot be made, a folder that cannot
    // be made, a section file that cannot be read or replaced, or one that would grow past
    // kMaxSectionFileBytes.
    bool Write(const String& section, const String& key, const String& value);
    // True and the value when it is stored and shorter than kReadValueBytes; false with value
    // untouched otherwise.
    bool Read(const String& section, const String& key, String& value) const;

    // The file that holds a section (the spelling on disk when one exists); false when the section
    // cannot have one.
    bool GetSectionPath(const String& section, String& path) const;

private:
    // False when the file exists and cannot be read; an absent file gives empty text.
    bool ReadSectionText(const String& path, String& text) const;

    String mFolder;
    // Writes read, change and replace a whole file: one at a time (the lock file orders them between
    // processes, this lock between the threads of this store).
    mutable CriticalSection mLock;
};
