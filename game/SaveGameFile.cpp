// The ".save" stream: the record, the sets it names and the filler, written whole in memory, and read back
// into scratch objects or over the live sets.
#include "game/SaveGameFile.h"

#include <memory>

#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "game/SaveGame.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RuntimePropertySets.h"
#include "script/ScriptManager.h"

namespace {

MetaClassDescription* SetType() {
    return GetMetaClassDescription<PropertySet>();
}

bool Fail(bool quiet, const String& fileName, const char* why) {
    return quiet ? false : save_file::RefuseLoad(fileName, why);
}

// The set without its parents: they are moved aside for the write and put back unchanged.
bool WriteSet(MetaStream& stream, const String& name) {
    const Handle<PropertySet> handle(name);
    PropertySet* const set = handle.GetObject();
    if (!set) {
        ConsoleLine(eConsoleError, kSaveGameChannel) << "The set " << name << " of the save is gone";
        stream.SetError();
        return false;
    }
    List<Handle<PropertySet>> parents;
    set->SwapParentList(parents);
    const bool written = PerformMetaSerialize(stream, set, SetType());
    set->SwapParentList(parents);
    return written;
}

// One stored set into `scratch`, which never joins parents; false when it does not read whole or names
// parents (a save stores its sets without them, and parents read over a live set would join it unchecked).
bool ReadScratchSet(MetaStream& stream, PropertySet& scratch) {
    PropertySet::BeginLoadBatch();
    const bool read = PerformMetaSerialize(stream, &scratch, SetType());
    PropertySet::RemoveFromPendingList(&scratch);
    PropertySet::EndLoadBatch();
    return read && scratch.GetParentList().empty();
}

// A run-time set: read over the live set of its name, which loses its keys first. A live set that is
// never serialised would read nothing and leave the stream behind: its keys come through a scratch set.
bool ReadRuntimeSet(MetaStream& stream, const String& name, save_file::ReadTarget target) {
    PropertySet* live = nullptr;
    Handle<PropertySet> handle;
    if (target == save_file::ReadTarget::eLive) {
        handle = GetOrCreatePropertySet(name);
        live = handle.GetObject();
        if (live)
            live->ClearKeys(false);
    }
    if (live && !(live->GetPropertyFlags() & PropertySet::ePropFlag_NeverSerialized))
        return PerformMetaSerialize(stream, live, SetType());
    PropertySet scratch;
    if (!ReadScratchSet(stream, scratch))
        return false;
    if (live)
        live->ImportKeys(scratch, false, false, HandleBase());
    return true;
}

// A further set: its keys go into the named set when that one can be had, else they are dropped.
bool ReadAdditionalSet(MetaStream& stream, const String& name, save_file::ReadTarget target) {
    PropertySet scratch;
    if (!ReadScratchSet(stream, scratch))
        return false;
    if (target == save_file::ReadTarget::eLive) {
        const Handle<PropertySet> named(name);
        if (PropertySet* const set = named.GetObject())
            set->ImportKeys(scratch, false, false, HandleBase());
    }
    return true;
}

// Where one stored set of a live read goes. The check refused every name no set could take, but a set
// read over the live ones before this one may have bound a resource of another kind under this name: the
// world is torn down by then, so the load goes on and only this set's keys are dropped, said in one line.
save_file::ReadTarget TargetOfSet(const String& name, const String& fileName, save_file::ReadTarget target) {
    if (target == save_file::ReadTarget::eScratch || save_file::IsStorableSetName(name))
        return target;
    ConsoleLine(eConsoleError, kSaveGameChannel)
        << "The save " << fileName << " gives back no keys of the set " << name
        << ": a resource of another kind took its name while the save loaded";
    return save_file::ReadTarget::eScratch;
}

} // namespace

bool save_file::Write(SaveGame& record, const String& fileName, std::vector<uint8_t>& bytes) {
    bytes.clear();
    MetaStream stream;
    if (!stream.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(fileName.StdString(), &bytes),
                              MetaStream::eMetaStream_Write, 0, true))
        return false;
    bool written = PerformMetaSerialize(stream, &record, GetMetaClassDescription<SaveGame>());
    for (const String& name : record.mRuntimePropNames)
        written = written && WriteSet(stream, name);
    for (const String& name : record.mAdditionalPropNames)
        written = written && WriteSet(stream, name);
    const uint8_t filler[SaveGame::kFillerBytes] = {};
    stream.WriteData(filler, sizeof filler);
    written = stream.Close() && written;
    if (!written)
        bytes.clear();
    return written;
}

bool save_file::RefuseLoad(const String& fileName, const char* why) {
    ConsoleLine(eConsoleError, kSaveGameChannel) << "The save " << fileName << " cannot be loaded: " << why;
    return false;
}

bool save_file::IsStorableSetName(const String& name) {
    if (name.empty())
        return false;
    if (MetaClassDescription* const type = MetaClassDescription::FindByExtension(name.GetExtension());
        type && type != SetType())
        return false;
    ObjCacheManager* const cache = ObjCacheManager::Get();
    HandleObjectInfo* const record = cache ? cache->FindObject(name) : nullptr;
    return !record || !record->HasFlags(HandleObjectInfo::eObjInfo_InCache) ||
           record->mpObjDescription == SetType();
}

const char* save_file::WhyScriptCannotRestart(const String& script) {
    if (script.empty())
        return "it names no script to start the game again from";
    if (!ScriptManager::ScriptFileExists(script))
        return "its script to start the game again from is not in the game's folders";
    return nullptr;
}

bool save_file::Read(std::vector<uint8_t>& bytes, const String& fileName, SaveGame& record, ReadTarget target,
                     bool quiet) {
    MetaStream stream;
    // What a save may inflate to is what a save file may hold; a check binds nothing it reads.
    stream.SetMaxBodyBytes(kMaxFileBytes);
    stream.SetScratchRead(target == ReadTarget::eScratch);
    // A file that is no stream at all is reported by the stream itself, with its name.
    if (!stream.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(fileName.StdString(), &bytes),
                              MetaStream::eMetaStream_Read))
        return false;
    if (!PerformMetaSerialize(stream, &record, GetMetaClassDescription<SaveGame>()))
        return Fail(quiet, fileName, "its record is damaged");
    for (const String& name : record.mRuntimePropNames) {
        if (target == ReadTarget::eScratch && !save_file::IsStorableSetName(name))
            return Fail(quiet, fileName, "it names a set that cannot be one");
        const ReadTarget setTarget = TargetOfSet(name, fileName, target);
        stream.SetScratchRead(setTarget == ReadTarget::eScratch);
        if (!ReadRuntimeSet(stream, name, setTarget))
            return Fail(quiet, fileName, "a run-time set is damaged");
    }
    for (const String& name : record.mAdditionalPropNames) {
        if (target == ReadTarget::eScratch && !save_file::IsStorableSetName(name))
            return Fail(quiet, fileName, "it names a set that cannot be one");
        const ReadTarget setTarget = TargetOfSet(name, fileName, target);
        stream.SetScratchRead(setTarget == ReadTarget::eScratch);
        if (!ReadAdditionalSet(stream, name, setTarget))
            return Fail(quiet, fileName, "a further set is damaged");
    }
    stream.Close();
    return true;
}

bool save_file::ReadFileBytes(const String& fileName, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FileSysBase* const fs = FileSysBase::Get();
    const String bare = pathname::FileName(fileName.View());
    FileInterface* const file = fs ? fs->OpenFile(bare, eFileRead, FileSysBase::eSource_Any) : nullptr;
    if (!file)
        return Fail(false, bare, "there is no such file");
    const int32_t size = file->GetSize();
    bool read = size >= 0 && uint64_t(size) <= kMaxFileBytes;
    if (read) {
        bytes.resize(size_t(size));
        read = file->Read(bytes.data(), size) == size;
    }
    fs->CloseFile(file);
    if (!read) {
        bytes.clear();
        return Fail(false, bare,
                    size < 0 || uint64_t(size) > kMaxFileBytes ? "it is too large" : "it cannot be read");
    }
    return true;
}
