// The writer of the default property sets of the agent modules and the preferences.
#include "object/ModulePropertyFile.h"

#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/PropertySet.h"

namespace {
// SetFilePermissions: writable while the file is written, read-only afterwards.
constexpr int kFileWritable = 1;
constexpr int kFileReadOnly = 2;
} // namespace

bool WriteModulePropertyFile(const char* fileName, PropertySet& defaults) {
    return WriteDefaultPropertyFile(kModulePropsFolder, fileName, defaults);
}

bool WriteDefaultPropertyFile(const char* subFolder, const char* fileName, PropertySet& defaults) {
    return WritePropertyFileAt(FileSysBase::eLocation_Pack, subFolder, fileName, defaults);
}

bool WritePropertyFileAt(int location, const char* subFolder, const char* fileName, PropertySet& defaults) {
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs)
        return false;
    // The parts are joined as they stand, so `subFolder` must end with its own separator, as the
    // two folder constants do.
    const String folder = fs->GetLocationPath(location) + subFolder;
    fs->CreateDirectoryPath(folder);
    const String name = folder + fileName;
    // An earlier run leaves the file read-only, so the permission has to change before Open tries
    // to write it.
    fs->SetFilePermissions(name, kFileWritable);
    MetaStream stream;
    if (!stream.Open(name, MetaStream::eMetaStream_Write)) {
        ConsoleLine(eConsoleError, "") << "Cannot write \"" << name << "\"";
        return false;
    }
    const bool written = PerformMetaSerialize(stream, &defaults, GetMetaClassDescription<PropertySet>());
    // Close runs even when the serialise step failed, and before the file turns read-only. Its
    // result counts too: a set that serialised but did not close well is reported as not written.
    const bool closed = stream.Close();
    fs->SetFilePermissions(name, kFileReadOnly);
    return written && closed;
}
