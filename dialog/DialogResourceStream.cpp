// The ".dlg" form of a dialog resource: its members, the six element counts, and each kind's keys and
// elements, with the consistency pass on both sides; and the resource's type description.
#include <memory>
#include <vector>

#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "foundation/ByteOrder.h"
#include "foundation/Console.h"
#include "game/logic/Rule.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

constexpr int kKindCount = 6;
// Each stored element takes its key and at least one byte.
constexpr uint64_t kLeastBytesPerElement = 5;

// Raw 4-byte little-endian words, in either direction.
bool SerializeWord(MetaStream& stream, uint32_t& value) {
    uint8_t bytes[4];
    if (stream.IsWrite()) {
        StoreLE32(bytes, value);
        return stream.WriteData(bytes, sizeof bytes) == sizeof bytes;
    }
    if (stream.ReadData(bytes, sizeof bytes) != sizeof bytes)
        return false;
    value = LoadLE32(bytes);
    return true;
}

bool SerializeElement(MetaStream& stream, DialogBase& element) {
    return RunMetaOperation(element.GetMetaObject(), element.GetMetaClassDescription(), nullptr,
                            eMetaOp_Serialize, &stream) != eMetaOp_Fail &&
           !stream.HasError();
}

template <class T> bool WriteKind(MetaStream& stream, Map<int, Ptr<T>>& map) {
    for (auto& [id, element] : map) {
        uint32_t key = uint32_t(id);
        if (!SerializeWord(stream, key))
            return false;
    }
    for (auto& [id, element] : map)
        if (!SerializeElement(stream, *element))
            return false;
    return true;
}

// Reads `count` keys and elements into the map; a key read twice deletes the element it replaces. On a
// failure nothing more is stored and the element being read is deleted. An element that says it is of
// another kind than its map's belongs to a damaged file.
template <class T>
bool ReadKind(MetaStream& stream, DialogResource& resource, Map<int, Ptr<T>>& map, uint32_t count,
              int32_t kind) {
    std::vector<int> keys;
    keys.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key = 0;
        if (!SerializeWord(stream, key))
            return false;
        keys.push_back(int(key));
    }
    for (const int key : keys) {
        auto element = std::make_unique<T>();
        element->mpResource = &resource;
        if (!SerializeElement(stream, *element) || element->mDialogElemType != kind)
            return false;
        Ptr<T>& slot = map[key];
        delete slot.get();
        slot = element.release();
    }
    return true;
}

int ResourceSerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    return static_cast<DialogResource*>(obj)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed
                                                                                       : eMetaOp_Fail;
}

int ResourceSetObjectName(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    static_cast<DialogResource*>(obj)->mName = *static_cast<const String*>(ud);
    return eMetaOp_Succeed;
}

// The operation the resource answers with success and nothing done.
constexpr int32_t kMetaOpResourceMarker = 16;

// Made, constructed and ended by reflection. A copy takes nothing of its source (the resource owns its
// elements and is not copied), but is an empty resource all the same: whoever copies one ends it later.
using ResourceFunctions = MetaClassObjectFunctions<DialogResource>;
void CopyAsEmpty(void* storage, const void*) {
    ResourceFunctions::Construct(storage);
}
constexpr MetaObjectFunctionTable kResourceFunctions{ResourceFunctions::New,       ResourceFunctions::Delete,
                                                     ResourceFunctions::Construct, CopyAsEmpty,
                                                     ResourceFunctions::Destroy,   nullptr};

} // namespace

template <> struct MetaTypeTable<DialogResource> {
    static constexpr const char* kName = "class DialogResource";
    static constexpr const char* kExtension = DialogResource::kExtension;
    static constexpr const MetaObjectFunctionTable* kFunctions = &kResourceFunctions;
    static constexpr MetaOperationEntry kOperations[] = {
        {kMetaOpResourceMarker, MetaOperationAnswerDone},
        {eMetaOp_Serialize, ResourceSerialize},
        {eMetaOp_SetObjectName, ResourceSetObjectName},
    };
    // The six element maps are written by operation 20 after these.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DialogResource::miNextDialogID>("miNextDialogID"),
        MetaMember<&DialogResource::miNextBranchID>("miNextBranchID"),
        MetaMember<&DialogResource::miNextItemID>("miNextItemID"),
        MetaMember<&DialogResource::miNextExchangeID>("miNextExchangeID"),
        MetaMember<&DialogResource::miNextLineID>("miNextLineID"),
        MetaMember<&DialogResource::miNextTextID>("miNextTextID"),
        MetaMember<&DialogResource::miNextChoreID>("miNextChoreID"),
        MetaMember<&DialogResource::mDialogs>("mDialogs"),
        MetaMember<&DialogResource::mSoloItems>("mSoloItems"),
        MetaMember<&DialogResource::mTexts>("mTexts"),
        MetaMember<&DialogResource::mProjectID>("mProjectID"),
        MetaMember<&DialogResource::mResourcePath>("mResourcePath"),
        MetaMember<&DialogResource::mTaskID>("mTaskID"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<DialogResource>() {
    return MetaClassDescriptionFromTable<DialogResource>();
}

bool DialogResource::Serialize(MetaStream& stream) {
    const bool writing = stream.IsWrite();
    if (writing) {
        RemoveUnreferenced();
        // A line keeps no conditions or actions in a file; its then empty rule is dropped by its own write.
        for (auto& [id, line] : mResLines)
            if (line && (line->mFlags.mFlags & DialogBase::kFlagHasRule)) {
                line->GetRule()->mConditions.Clear();
                line->GetRule()->mActions.Clear();
            }
    }
    mName = String(stream.GetFileName()).GetFileName();
    bool ok = DefaultMetaOperation_Serialize(this, ::GetMetaClassDescription<DialogResource>(), nullptr,
                                             &stream) != eMetaOp_Fail;
    uint32_t counts[kKindCount] = {uint32_t(mResDialogs.size()), uint32_t(mResBranches.size()),
                                   uint32_t(mResItems.size()),   uint32_t(mResExchanges.size()),
                                   uint32_t(mResLines.size()),   uint32_t(mResTexts.size())};
    uint64_t total = 0;
    for (uint32_t& count : counts) {
        ok = ok && SerializeWord(stream, count);
        total += count;
    }
    if (writing) {
        ok = ok && WriteKind(stream, mResDialogs) && WriteKind(stream, mResBranches) &&
             WriteKind(stream, mResItems) && WriteKind(stream, mResExchanges) &&
             WriteKind(stream, mResLines) && WriteKind(stream, mResTexts);
        return ok && !stream.HasError();
    }
    // Counts past what the stream still holds belong to a damaged file.
    ok = ok && total * kLeastBytesPerElement <= stream.GetRemaining();
    ok = ok && ReadKind(stream, *this, mResDialogs, counts[0], DialogBase::eElemDialog) &&
         ReadKind(stream, *this, mResBranches, counts[1], DialogBase::eElemBranch) &&
         ReadKind(stream, *this, mResItems, counts[2], DialogBase::eElemItem) &&
         ReadKind(stream, *this, mResExchanges, counts[3], DialogBase::eElemExchange) &&
         ReadKind(stream, *this, mResLines, counts[4], DialogBase::eElemLine) &&
         ReadKind(stream, *this, mResTexts, counts[5], DialogBase::eElemText);
    if (!ok || stream.HasError()) {
        stream.SetError();
        Clear();
        ConsoleLine(eConsoleError, kChannel)
            << "The dialog resource " << mName << " cannot be read: the file is damaged";
        return false;
    }
    RemoveUnreferenced();
    ReportMissingIDs();
    SetChildParentIDs();
    UpdateRuleNames();
    return true;
}
