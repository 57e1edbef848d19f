// The user's preference file on disk.
#include "app/PreferenceFile.h"

#include "filesys/DirectoryWin32.h"
#include "foundation/Console.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/PropertySet.h"
#include "platform/FileSystem.h"
#include "platform/WholeFile.h"

#include <string_view>

namespace {
const char* const kChannel = "Preferences";
} // namespace

bool ReadPreferenceFile(const String& name, PropertySet& set) {
    MetaStream stream;
    if (!stream.Open(name, MetaStream::eMetaStream_Read))
        return false;
    const bool read =
        PerformMetaSerialize(stream, &set, GetMetaClassDescription<PropertySet>()) && !stream.HasError();
    stream.Close();
    if (read)
        return true;
    // Half a damaged file is no preference: the defaults apply instead.
    set.Clear();
    ConsoleLine(eConsoleError, kChannel) << "The preference file " << name << " is damaged; it is not used";
    return false;
}

namespace {
// The folder's file of that name on disk; false, with a console line, for an archive or a zip file.
bool OsPathOf(FileSys_Directory& directory, const String& name, std::string& osPath) {
    DirectoryWin32* const folder = dynamic_cast<DirectoryWin32*>(&directory);
    if (folder && folder->MakeOsPath(name, osPath))
        return true;
    ConsoleLine(eConsoleError, kChannel)
        << "Cannot write " << name << " in " << directory.GetPath() << ": not a folder on disk";
    return false;
}
} // namespace

bool KeepDamagedPreferenceFile(FileSys_Directory& directory, const String& name) {
    std::string osPath;
    if (!OsPathOf(directory, name, osPath))
        return false;
    const std::string kept = osPath + kDamagedPreferenceSuffix;
    if (!platform::ReplaceFile(osPath, kept)) {
        ConsoleLine(eConsoleError, kChannel) << "Cannot keep the damaged preference file " << osPath << " as "
                                             << kept << ": " << platform::LastErrorText();
        return false;
    }
    ConsoleLine(eConsoleNotice, kChannel) << "The damaged preference file is kept as " << kept;
    return true;
}

bool WritePreferenceFile(FileSys_Directory& directory, const String& name, PropertySet& set) {
    std::string osPath;
    if (!OsPathOf(directory, name, osPath))
        return false;
    // The whole stream is made in memory first, so the file is replaced in one step.
    MetaStreamMemoryFile bytes(osPath);
    MetaStream stream;
    bool written = stream.OpenFromFile(&bytes, MetaStream::eMetaStream_Write) &&
                   PerformMetaSerialize(stream, &set, GetMetaClassDescription<PropertySet>());
    written = stream.Close() && written;
    const std::vector<uint8_t>& data = bytes.Bytes();
    if (!written || !platform::ReplaceWholeFile(
                        osPath, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))) {
        ConsoleLine(eConsoleError, kChannel) << "Cannot write the preference file " << osPath;
        return false;
    }
    return true;
}
