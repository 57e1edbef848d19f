// The settings store over section files: names, limits, reading and atomic replacement.
#include "app/platform/SettingsStore.h"

#include "app/platform/SettingsFile.h"
#include "foundation/Console.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/WholeFile.h"

namespace {
const char* const kChannel = "Platform";

bool NeedsEscape(unsigned char c, bool first) {
    return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '%' || (first && c == '.');
}

// The text before its first zero byte: what the engine's C strings have always carried.
String UpToZero(const String& text) {
    return String(text.c_str());
}
} // namespace

SettingsStore::SettingsStore(const String& folder) : mFolder(folder) {
    while (mFolder.size() > 1 && mFolder.back() == '/')
        mFolder.pop_back();
}

bool SettingsStore::GetSectionPath(const String& section, String& path) const {
    static const char kHex[] = "0123456789ABCDEF";
    // Without a folder of its own (no home to put one in) the store keeps nothing.
    if (mFolder.empty() || mFolder[0] != '/')
        return false;
    String name;
    const String text = UpToZero(section);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (NeedsEscape(c, i == 0)) {
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 0xF];
        } else {
            name += static_cast<char>(c);
        }
    }
    name += kSectionFileExtension;
    if (name.size() > kMaxFileNameBytes)
        return false;
    path = String(platform::ResolvePathCase((mFolder + '/' + name).StdString()));
    return true;
}

bool SettingsStore::ReadSectionText(const String& path, String& text) const {
    std::string bytes;
    switch (platform::ReadWholeFile(path.StdString(), kMaxSectionFileBytes, bytes)) {
    case platform::ReadWholeFileResult::eRead:
        text = String(bytes);
        return true;
    case platform::ReadWholeFileResult::eMissing:
        text.clear();
        return true;
    case platform::ReadWholeFileResult::eTooLarge:
        ConsoleLine(eConsoleError, kChannel)
            << "Settings file " << path << " is larger than " << static_cast<uint64_t>(kMaxSectionFileBytes)
            << " bytes; not read";
        return false;
    case platform::ReadWholeFileResult::eFailed:
        break;
    }
    ConsoleLine(eConsoleError, kChannel) << "Cannot read settings file " << path;
    return false;
}

bool SettingsStore::Write(const String& section, const String& key, const String& value) {
    const String text = UpToZero(value);
    if (text.size() + 1 > kWriteValueBytes) {
        ConsoleLine(eConsoleError, kChannel)
            << "Setting " << section << "/" << key << " refused: its value of "
            << static_cast<uint64_t>(text.size()) << " bytes is longer than "
            << static_cast<uint64_t>(kWriteValueBytes - 1);
        return false;
    }
    CriticalSectionLock lock(&mLock);
    String path;
    if (!GetSectionPath(section, path)) {
        ConsoleLine(eConsoleError, kChannel)
            << "Setting section \"" << section << "\" refused: no settings folder, or the name is too long";
        return false;
    }
    if (!platform::MakeFolderPath(mFolder.StdString())) {
        ConsoleLine(eConsoleError, kChannel)
            << "Cannot make the settings folder " << mFolder << ": " << platform::LastErrorText();
        return false;
    }
    // Held until the replaced file is in place: another writer must read this write's result.
    platform::InstanceLock writers;
    if (writers.Acquire(mFolder.StdString(), kLockName, true) != platform::InstanceLockResult::eAcquired)
        // A file system without locks still keeps settings; only simultaneous writers could clash.
        ConsoleLine(eConsoleNotice, kChannel) << "Settings folder " << mFolder << " cannot be locked";
    // Its spelling on disk again, now that no other writer can be making the file.
    GetSectionPath(section, path);
    String contents;
    if (!ReadSectionText(path, contents))
        return false;
    SettingsFile file;
    file.Parse(contents.View());
    file.Set(UpToZero(key), text);
    const String formatted = file.Format();
    if (formatted.size() > kMaxSectionFileBytes) {
        ConsoleLine(eConsoleError, kChannel)
            << "Setting " << section << " refused: its file would grow past "
            << static_cast<uint64_t>(kMaxSectionFileBytes) << " bytes and could no longer be read";
        return false;
    }
    if (!platform::ReplaceWholeFile(path.StdString(), formatted.View())) {
        ConsoleLine(eConsoleError, kChannel) << "Cannot write settings file " << path;
        return false;
    }
    return true;
}

bool SettingsStore::Read(const String& section, const String& key, String& value) const {
    CriticalSectionLock lock(&mLock);
    String path;
    String contents;
    if (!GetSectionPath(section, path) || !ReadSectionText(path, contents))
        return false;
    SettingsFile file;
    file.Parse(contents.View());
    if (file.GetDamagedLineCount() > 0)
        ConsoleLine(eConsoleNotice, kChannel)
            << "Settings file " << path << ": " << file.GetDamagedLineCount() << " damaged lines ignored";
    String found;
    if (!file.Find(UpToZero(key), found))
        return false;
    if (found.size() + 1 > kReadValueBytes) {
        ConsoleLine(eConsoleNotice, kChannel)
            << "Setting " << section << "/" << key << " not read: longer than "
            << static_cast<uint64_t>(kReadValueBytes - 1) << " bytes";
        return false;
    }
    // A value is text up to its first zero, as it has always been read.
    value = UpToZero(found);
    return true;
}
