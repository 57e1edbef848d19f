// LanguageResourceProxy: the cached record, refreshed from the current legacy database, and its stream.
#include "lang/LanguageResourceProxy.h"

#include "lang/LanguageDatabase.h"
#include "object/MetaStream.h"

namespace {

// Null stands both for no current database and for an id that it lacks, so the callers treat the
// two alike.
Ptr<LanguageResource> FindInCurrent(int32_t id) {
    LanguageDatabase* const database = LanguageDatabase::GetCurrent().GetObject();
    return database ? database->FindResource(id) : nullptr;
}

} // namespace

const String& LanguageResourceProxy::GetText(bool refresh) {
    if (refresh)
        Refresh();
    return mText;
}

bool LanguageResourceProxy::HasResource() const {
    return mLangID != kNoResource && FindInCurrent(mLangID) != nullptr;
}

void LanguageResourceProxy::Refresh() {
    // A detached proxy has no id, so going on would take the clearing branch and lose the text it
    // has to keep.
    if (IsDetached())
        return;
    const Ptr<LanguageResource> line = mLangID == kNoResource ? nullptr : FindInCurrent(mLangID);
    if (line) {
        mPrefix = line->mPrefix;
        mText = line->mText;
        mhAnimation = line->mhAnimation;
        mhVoiceData = line->mhVoiceData;
    } else {
        mPrefix.clear();
        mText.clear();
        mhAnimation.Clear();
        mhVoiceData.Clear();
    }
}

void LanguageResourceProxy::Detach() {
    if (!HasResource())
        return;
    // Has to run while the id is still set: this last copy is what stays once the id is gone.
    Refresh();
    mLangID = kNoResource;
    mbDetached = true;
}

bool LanguageResourceProxy::Serialize(MetaStream& stream) {
    stream.Serialize(mLangID);
    bool detached = IsDetached();
    // When reading, this tests the id just read, so both directions take the same branch: nothing
    // follows id 42, the detached flag follows id -1.
    if (mLangID == kNoResource) {
        stream.SerializeBool(detached);
        if (detached) {
            stream.SerializeString(mPrefix);
            stream.SerializeString(mText);
        }
    }
    if (stream.IsRead())
        mbDetached = detached && mLangID == kNoResource;
    return !stream.HasError();
}
